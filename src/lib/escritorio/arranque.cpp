// Process start-up: assembles the desktop shell in a fixed order and hands the
// main thread to its event loop. The process ends inside `run`.

#include <QApplication>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <QCoroTimer>

#include "agente/plan/arranque.hpp"
#include "lib/base/pila_senales.hpp"
#include "lib/despacho.hpp"
#include "lib/escritorio/colocable.hpp"
#include "lib/escritorio/aplicacion.hpp"
#include "lib/escritorio/esquema.hpp"
#include "lib/escritorio/eventos_ventana.hpp"
#include "lib/escritorio/fondo.hpp"
#include "lib/escritorio/iconos.hpp"
#include "lib/escritorio/instancia.hpp"
#include "lib/escritorio/puente.hpp"
#include "lib/escritorio/ventana.hpp"
#include "lib/eventos.hpp"
#include "lib/panico.hpp"
#include "lib/red.hpp"
#include "programa/programa.hpp"
#include "shell_commands/comandos.hpp"
#include "shell_commands/salida.hpp"

namespace lib {
namespace {

QString leer_recurso(const QString& ruta) {
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) panico("falta el recurso " + ruta.toStdString());
    return QString::fromUtf8(f.readAll());
}

// The scripts injected into the main page before any of its own code runs.
// The web channel lives in a script world of its own (ApplicationWorld), where
// Qt's channel client and the door script talk to the bridge; the page's world
// gets only window.__APPSHELL__ and its modules, which reach the door through
// a private message port. So the page never holds the raw channel object.
void inyectar_api(QWebEnginePage* pagina) {
    const QString puerta = "(function () {\n" + leer_recurso(":/qtwebchannel/qwebchannel.js") + "\n" +
                           leer_recurso(":/puente/puerta.js") + "\n})();\n";
    const QString nucleo = "(function () {\n" + leer_recurso(":/puente/nucleo.js") + "\n})();\n";
    const std::tuple<const char*, QString, QWebEngineScript::ScriptWorldId> guiones[] = {
        {"appshell-puerta", puerta, QWebEngineScript::ApplicationWorld},
        {"appshell-nucleo", nucleo, QWebEngineScript::MainWorld},
        {"appshell-notificacion", leer_recurso(":/puente/notificacion.js"), QWebEngineScript::MainWorld},
        {"appshell-abridor", leer_recurso(":/puente/abridor.js"), QWebEngineScript::MainWorld},
        {"appshell-proceso", leer_recurso(":/puente/proceso.js"), QWebEngineScript::MainWorld},
        {"appshell-actualizador", leer_recurso(":/puente/actualizador.js"), QWebEngineScript::MainWorld},
    };
    for (const auto& [nombre, fuente, mundo] : guiones) {
        QWebEngineScript g;
        g.setName(nombre);
        g.setSourceCode(fuente);
        g.setInjectionPoint(QWebEngineScript::DocumentCreation);
        g.setWorldId(mundo);
        g.setRunsOnSubFrames(false);
        pagina->scripts().insert(g);
    }
}

// Builds the application context on a thread of its own with an 8 MiB stack;
// the main thread waits for it.
Contexto construir_contexto(contexto::TablaArchivos tabla) {
    std::optional<Contexto> resultado;
    std::unique_ptr<QThread> hilo(QThread::create([&] {
        preparar_pila_senales();
        resultado = contexto_generado(tabla);
    }));
    hilo->setObjectName("contexto generado");
    hilo->setStackSize(8u * 1024u * 1024u);
    hilo->start();
    if (!hilo->wait() || !resultado) panico("unable to create thread with 8MiB stack: el hilo no llegó a correr");
    return std::move(*resultado);
}

// How long after the first page load the freed start-up memory is returned.
constexpr auto kDevolverMemoria = std::chrono::seconds(5);

void devolver_memoria_libre() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

QCoro::Task<void> esperar_y_seguir(std::chrono::milliseconds espera, std::function<void()> luego) {
    co_await QCoro::sleepFor(espera);
    luego();
}

// The exit routine's hands in this shell: the event to the page, the wait on the
// back-end thread, and the end of the event loop.
void configurar_salida() {
    shell_commands::salida_del_proceso().configurar({
        .emitir_saliendo = [] { emitir(shell_commands::kEventoSaliendo, nullptr); },
        .esperar =
            [](std::chrono::milliseconds espera, std::function<void()> luego) {
#ifdef DAVID_INTERRUPTORES_PRUEBA
                // A test whose page answers the exit notice sets a longer wait,
                // so a busy machine does not end the program before the page's
                // answers are out. Builds with tests only.
                bool leida = false;
                const int ms = qEnvironmentVariableIntValue("DAVID_ESPERA_SALIDA_MS", &leida);
                if (leida && ms > 0 && ms <= 600'000) espera = std::chrono::milliseconds(ms);
#endif
                en_fondo([espera, luego = std::move(luego)]() mutable { lanzar(esperar_y_seguir(espera, std::move(luego))); });
            },
        .pedir_fin =
            [](int codigo) {
                auto* app = QCoreApplication::instance();
                return app && QMetaObject::invokeMethod(app, [codigo] { QCoreApplication::exit(codigo); },
                                                        Qt::QueuedConnection);
            },
        .terminar_ya = [](int codigo) { std::_Exit(codigo); },
    });
}

void ajustar_entorno() {
    // The web engine refuses to run as root with its sandbox on. Only then, and
    // saying so, it runs without it; as a normal user the sandbox stays on.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        std::fprintf(stderr, "david: se ejecuta como root: el navegador interno va sin su aislamiento\n");
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
}

}  // namespace

Aplicacion& aplicacion() {
    static Aplicacion a;
    return a;
}

void mostrar_ventana(Aplicacion& app) {
    if (!app.ventana) return;
    app.ventana->show();
    if (app.ventana->isMinimized()) app.ventana->showNormal();
    app.ventana->raise();
    app.ventana->activateWindow();
    if (app.contexto) aplicar_iconos_ventana(app.ventana, *app.contexto, app.iconos);
}

void al_segundo_arranque(Aplicacion& app) { mostrar_ventana(app); }

void run(int argc, char** argv) {
    // 1. Panics are recorded from here on; OpenSSL is told, before its first
    // use, that the exit below must not free what threads still ending hold.
    instalar_gancho_panico();
    tls_sin_limpieza_al_salir();

    // 2. The application.
    ajustar_entorno();
    registrar_esquema();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication::setApplicationName(NOMBRE_PRODUCTO);
    QApplication::setQuitOnLastWindowClosed(false);  // closing hides; only the exit routine ends us
    // The program has no command line: its arguments are dropped here, before the
    // web engine could read browser switches from them (a remote-debugging port,
    // web security off, …). Only the program's own name goes on, and one switch
    // of ours: the script engine's collector callable, so the page's door can
    // collect its garbage (see puerta.js).
    static int argc_app = 3;
    static char* argv_app[] = {argc > 0 ? argv[0] : const_cast<char*>(NOMBRE_PRODUCTO),
                               const_cast<char*>("--webEngineArgs"), const_cast<char*>("--js-flags=--expose-gc"),
                               nullptr};
    auto* app = new QApplication(argc_app, argv_app);
    Aplicacion& a = aplicacion();
    a.app = app;

    // 3. Facilities: single instance first. A second copy ends here, with no window.
    auto* instancia = new Instancia(app);
    if (!instancia->adquirir([] { al_segundo_arranque(aplicacion()); })) std::exit(0);

    // 4. Managed states, each empty, for the whole process.
    a.estados = new Estados();

    // The back-end thread: owns network objects and runs asynchronous commands.
    auto* fondo = new HiloFondo("fondo");
    // The serial lane for synchronous commands that may block for long.
    auto* carril = new HiloFondo("carril");
    fijar_fondo([fondo](std::function<void()> trabajo) { fondo->ejecutar(std::move(trabajo)); });
    // What a run killed half way left (its temporary files, its tags, the
    // history lines of its plans) is tidied first, on the back-end thread:
    // the window opens meanwhile, and no command runs before it is over.
    // Work on the back-end thread comes after it in its queue, the serial
    // lane waits for it, and the bridge holds the page's calls until then.
    agente::plan::empezar_orden([fondo](std::function<void()> trabajo) { fondo->ejecutar(std::move(trabajo)); });
    carril->ejecutar([] { agente::plan::esperar_orden(); });

    // 5. Handlers: window events of every window (closing hides; a new scale
    // reloads the main window's icons), the command table, the exit routine
    // and the event route to the page.
    vigilar_ventanas([](QWidget* ventana) {
        Aplicacion& a = aplicacion();
        if (a.contexto) aplicar_iconos_ventana(ventana, *a.contexto, a.iconos);
    });
    configurar_salida();
    static Tabla tabla;
    programa::registrar_todos(tabla, *a.estados);
    registrar_comandos_escritorio(tabla);

    // 6. The application context, built on its own thread.
    static const Contexto contexto = construir_contexto(contexto::tabla_incrustada());
    a.contexto = &contexto;

    // 7. Build: the profile serving our origin, the main window, the bridge.
    auto* perfil = new QWebEngineProfile(QString::fromLatin1(NOMBRE_PRODUCTO), app);
    perfil->installUrlSchemeHandler(ESQUEMA, new ManejadorEsquema(contexto.archivos, perfil));
    auto* ventana = new VentanaPrincipal(contexto.ventana, perfil);
    a.ventana = ventana;
    a.colocable = new VentanaColocableQt(ventana);
    shell_commands::fijar_ventana([] { return aplicacion().colocable; });
    auto* pagina = ventana->pagina();
    pagina->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    pagina->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    pagina->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    pagina->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);

    auto* puente = new Puente(ventana, contexto, tabla, *a.estados,
                              [fondo](std::function<void()> t) { fondo->ejecutar(std::move(t)); },
                              [carril](std::function<void()> t) { carril->ejecutar(std::move(t)); }, instancia, ventana);
    puente->setObjectName("puente");
    puente->retener();
    fondo->ejecutar([puente] { QMetaObject::invokeMethod(puente, [puente] { puente->abrir(); }, Qt::QueuedConnection); });
    a.puente = puente;
    // The channel goes to the main page alone, and there to the door's world
    // only: no other page or window, nor the page's own scripts, hold it.
    auto* canal = new QWebChannel(pagina);
    canal->registerObject(QStringLiteral("puente"), puente);
    pagina->setWebChannel(canal, QWebEngineScript::ApplicationWorld);
    inyectar_api(pagina);
    fijar_receptor_eventos([puente](std::string evento, nlohmann::json carga) {
        QMetaObject::invokeMethod(
            puente, [puente, evento = std::move(evento), carga = std::move(carga)] { puente->emitir_a_pagina(evento, carga); },
            Qt::QueuedConnection);
    });

    // Start-up leaves much freed memory in the allocator (the context's build,
    // the first page's answers, the engine's own start); once the page is up
    // and has settled it goes back to the system, so a program at rest beside
    // a game holds only what it uses. Once: later work frees as it goes.
    QObject::connect(pagina, &QWebEnginePage::loadFinished, app, [] {
        static bool hecho = false;
        if (std::exchange(hecho, true)) return;
        QTimer::singleShot(kDevolverMemoria, aplicacion().app, [] { devolver_memoria_libre(); });
    });
    pagina->load(QUrl(QStringLiteral("%1://%2/%3").arg(ESQUEMA, HOST, QString::fromStdString(contexto.ventana.pagina))));
    if (contexto.ventana.visible) ventana->show();

    // 8. Run: the setup hook once the loop is up, then the loop until the exit routine.
    // A setup hook that fails leaves a program without its tray: it ends here.
    QTimer::singleShot(0, app, [] {
        auto listo = preparar(aplicacion());
        if (!listo) panico("Failed to setup app: error encountered during setup hook: " + listo.error());
    });
    const int codigo = app->exec();

    // The back-end thread stops first, so no late answer reaches a bridge that is gone.
    fijar_receptor_eventos({});
    fondo->detener(2000);
    carril->detener(2000);
    delete ventana;
    delete perfil;
    std::exit(codigo);
}

}  // namespace lib
