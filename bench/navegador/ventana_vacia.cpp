// The floor of the memory and start-up benchmark (bench_memoria): one bare web
// engine window built the way the desktop program builds its own (the same
// application attributes, a named on-disk profile, a frameless 1300×900 window
// holding one view with a 5-pixel border, the same page settings, the sandbox
// off only when run as root), loading an empty page. Once it is loaded it
// prints "listo" on its own line and stays open until it is killed.
//
// Not a benchmark by itself: bench_memoria starts it with a private home.

#include <QApplication>
#include <QColor>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWidget>

#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv) {
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication::setApplicationName("david");
    QApplication::setQuitOnLastWindowClosed(false);
    static int argc_app = 1;
    static char* argv_app[] = {argc > 0 ? argv[0] : const_cast<char*>("ventana_vacia"), nullptr};
    QApplication app(argc_app, argv_app);

    QWebEngineProfile perfil(QStringLiteral("david"));
    QWidget ventana(nullptr, Qt::Window | Qt::FramelessWindowHint);
    ventana.resize(1300, 900);
    auto* vista = new QWebEngineView(&ventana);
    auto* pagina = new QWebEnginePage(&perfil, vista);
    pagina->setBackgroundColor(QColor(0x0B, 0x0C, 0x0E));
    vista->setPage(pagina);
    auto* capa = new QVBoxLayout(&ventana);
    capa->setSpacing(0);
    capa->setContentsMargins(5, 5, 5, 5);
    capa->addWidget(vista);
    QWebEngineSettings* s = pagina->settings();
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);

    bool dicho = false;
    QObject::connect(pagina, &QWebEnginePage::loadFinished, pagina, [&dicho](bool ok) {
        if (!ok || dicho) return;
        dicho = true;
        std::puts("listo");
        std::fflush(stdout);
    });
    pagina->load(QUrl(QStringLiteral("about:blank")));
    ventana.show();
    const int codigo = app.exec();
    delete vista;  // the page goes before its profile
    return codigo;
}
