#include "lib/escritorio/ventana.hpp"

#include <QAction>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineContextMenuRequest>
#include <QWindow>

#include <chrono>
#include <cstdio>

#include "contexto/permisos.hpp"
#include "lib/escritorio/aplicacion.hpp"
#include "lib/eventos.hpp"

namespace lib {
namespace {

// Width of the border from which the frameless window is resized.
constexpr int BORDE = 5;

// How long a window the page asked for may wait for its first address. An
// address the page opens arrives at once; a window opened on nothing
// ("about:blank") never asks for one, and must not stay alive unseen.
constexpr auto VIDA_EMERGENTE = std::chrono::seconds(2);

// A window the page asked for (a link to "_blank", window.open): it never shows.
// Its first address goes to the system's handler when the opener's scope allows
// it, and the page is dropped; one that asks for none is dropped all the same.
class PaginaEmergente : public QWebEnginePage {
public:
    PaginaEmergente(QWebEngineProfile* perfil, QObject* padre) : QWebEnginePage(perfil, padre) {
        QTimer::singleShot(VIDA_EMERGENTE, this, [this] { deleteLater(); });
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        if (!usada_) {
            usada_ = true;
            const std::string texto = url.toString(QUrl::FullyEncoded).toStdString();
            if (contexto::admitir_url(texto)) QDesktopServices::openUrl(url);
            deleteLater();
        }
        return false;
    }

private:
    bool usada_ = false;
};

}  // namespace

bool es_origen_propio(const QUrl& url) {
    return url.scheme() == QLatin1String(ESQUEMA) && url.host() == QLatin1String(HOST) && url.port() == -1 &&
           url.userInfo().isEmpty();
}

PaginaPrincipal::PaginaPrincipal(QWebEngineProfile* perfil, QObject* padre) : QWebEnginePage(perfil, padre) {
    // Notifications from our own page show; every other device or feature is refused.
    connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl& origen, Feature f) {
        const bool concedida = f == Notifications && es_origen_propio(origen);
        setFeaturePermission(origen, f, concedida ? PermissionGrantedByUser : PermissionDeniedByUser);
    });
}

bool PaginaPrincipal::acceptNavigationRequest(const QUrl& url, NavigationType, bool) {
    // The view never leaves our origin: not for a link, a form, a dropped file or
    // a script. Links meant for the browser go through the opener instead.
    return es_origen_propio(url) || url.scheme() == QLatin1String("about") || url.scheme() == QLatin1String("data");
}

QWebEnginePage* PaginaPrincipal::createWindow(WebWindowType) { return new PaginaEmergente(profile(), this); }

void PaginaPrincipal::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel nivel, const QString& mensaje, int linea,
                                               const QString& origen) {
    // Off by default: the page's console is for developers (DAVID_CONSOLA=1).
    static const bool activa = qEnvironmentVariableIntValue("DAVID_CONSOLA") == 1;
    if (!activa) return;
    static const char* niveles[] = {"info", "aviso", "error"};
    std::fprintf(stderr, "consola %s: %s (%s:%d)\n", niveles[nivel], qUtf8Printable(mensaje), qUtf8Printable(origen),
                 linea);
}

void VistaPrincipal::contextMenuEvent(QContextMenuEvent* evento) {
    // Only editing actions: no "back", "reload" or "view source" in our window.
    QMenu* menu = createStandardContextMenu();
    const QList<QWebEnginePage::WebAction> edicion = {QWebEnginePage::Undo, QWebEnginePage::Redo,
                                                     QWebEnginePage::Cut,  QWebEnginePage::Copy,
                                                     QWebEnginePage::Paste, QWebEnginePage::SelectAll};
    QList<QAction*> permitidas;
    for (auto a : edicion) permitidas << page()->action(a);
    for (QAction* a : menu->actions()) {
        if (!permitidas.contains(a)) menu->removeAction(a);
    }
    const QWebEngineContextMenuRequest* pedido = lastContextMenuRequest();
    const bool util = pedido && (pedido->isContentEditable() || !pedido->selectedText().isEmpty());
    if (!util || menu->actions().isEmpty()) {
        delete menu;
        return;
    }
    menu->setAttribute(Qt::WA_DeleteOnClose, true);
    menu->popup(evento->globalPos());
}

VentanaPrincipal::VentanaPrincipal(const VentanaConfig& config, QWebEngineProfile* perfil)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), etiqueta_(QString::fromStdString(config.etiqueta)) {
    setObjectName(etiqueta_);
    setWindowTitle(QString::fromStdString(config.titulo));
    setMinimumSize(config.ancho_minimo, config.alto_minimo);
    resize(config.ancho, config.alto);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMouseTracking(true);
    QPalette fondo = palette();
    fondo.setColor(QPalette::Window, QColor(0x0B, 0x0C, 0x0E));
    setPalette(fondo);
    setAutoFillBackground(true);

    vista_ = new VistaPrincipal(this);
    pagina_ = new PaginaPrincipal(perfil, vista_);
    pagina_->setBackgroundColor(QColor(0x0B, 0x0C, 0x0E));
    vista_->setPage(pagina_);
    vista_->setAcceptDrops(config.admite_soltar_archivos);

    auto* capa = new QVBoxLayout(this);
    capa->setSpacing(0);
    capa->addWidget(vista_);
    ajustar_margenes();
}

void VentanaPrincipal::ajustar_margenes() {
    const int m = (isMaximized() || isFullScreen()) ? 0 : BORDE;
    layout()->setContentsMargins(m, m, m, m);
}

void VentanaPrincipal::alternar_maximizar() {
    if (isMaximized()) showNormal();
    else showMaximized();
}

void VentanaPrincipal::arrastrar() {
    if (QWindow* w = windowHandle()) w->startSystemMove();
}

void VentanaPrincipal::alternar_herramientas() {
    if (!herramientas_) {
        auto* vista = new QWebEngineView();
        vista->setAttribute(Qt::WA_DeleteOnClose, false);
        vista->setWindowTitle("david · herramientas");
        vista->resize(1000, 700);
        pagina_->setDevToolsPage(vista->page());
        herramientas_ = vista;
        connect(this, &QObject::destroyed, vista, &QObject::deleteLater);
    }
    herramientas_->setVisible(!herramientas_->isVisible());
}

void VentanaPrincipal::changeEvent(QEvent* evento) {
    QWidget::changeEvent(evento);
    if (evento->type() == QEvent::WindowStateChange) {
        ajustar_margenes();
        emitir("appshell://window-state",
               {{"maximized", isMaximized()}, {"minimized", isMinimized()}, {"fullscreen", isFullScreen()}});
    }
}

Qt::Edges VentanaPrincipal::bordes_en(const QPoint& p) const {
    Qt::Edges e;
    if (isMaximized() || isFullScreen()) return e;
    if (p.x() < BORDE) e |= Qt::LeftEdge;
    if (p.x() >= width() - BORDE) e |= Qt::RightEdge;
    if (p.y() < BORDE) e |= Qt::TopEdge;
    if (p.y() >= height() - BORDE) e |= Qt::BottomEdge;
    return e;
}

void VentanaPrincipal::mouseMoveEvent(QMouseEvent* evento) {
    const Qt::Edges e = bordes_en(evento->position().toPoint());
    Qt::CursorShape forma = Qt::ArrowCursor;
    if (e == (Qt::LeftEdge | Qt::TopEdge) || e == (Qt::RightEdge | Qt::BottomEdge)) forma = Qt::SizeFDiagCursor;
    else if (e == (Qt::RightEdge | Qt::TopEdge) || e == (Qt::LeftEdge | Qt::BottomEdge)) forma = Qt::SizeBDiagCursor;
    else if (e & (Qt::LeftEdge | Qt::RightEdge)) forma = Qt::SizeHorCursor;
    else if (e & (Qt::TopEdge | Qt::BottomEdge)) forma = Qt::SizeVerCursor;
    setCursor(forma);
    QWidget::mouseMoveEvent(evento);
}

void VentanaPrincipal::mousePressEvent(QMouseEvent* evento) {
    const Qt::Edges e = bordes_en(evento->position().toPoint());
    if (evento->button() == Qt::LeftButton && e && windowHandle()) {
        // The window manager resizes; our minimum size still holds.
        windowHandle()->startSystemResize(e);
        return;
    }
    QWidget::mousePressEvent(evento);
}

}  // namespace lib
