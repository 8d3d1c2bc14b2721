#include "estudio/captura/escritorio/ventanas_foto.hpp"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <cmath>
#include <map>

namespace estudio::captura::escritorio {

namespace {

// The page's own file and what it embeds; nothing else leaves the view.
class SoloLaPagina : public QWebEngineUrlRequestInterceptor {
public:
    explicit SoloLaPagina(QUrl pagina, QObject* padre)
        : QWebEngineUrlRequestInterceptor(padre), pagina_(pagina.adjusted(QUrl::RemoveFragment)) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        const QString esquema = url.scheme();
        if (esquema == QLatin1String("data") || esquema == QLatin1String("blob") || esquema == QLatin1String("about")) return;
        if (url.adjusted(QUrl::RemoveFragment) == pagina_) return;
        info.block(true);
    }

private:
    QUrl pagina_;
};

// Run in the page's isolated world: true once the page's fonts are in and a
// frame painted after them has reached the view. Style and layout are forced
// first, so the fonts the page uses have started loading when their promise
// is asked for. Two animation frames are not enough: they only say that the
// page has painted, and the frame may still be on its way to the view, which
// then shows an older one (blank, or the text still hidden while its font
// loads). So a transparent mark is added once the fonts are in, and the
// page's element timing reports it only when the frame holding it has been
// presented, which the view does once the frame is in its own scene. The mark
// is large enough to be painted at any zoom (text under a device pixel is
// not, and then never reported).
const QString kListo = QStringLiteral(
    "(() => { const w = window, d = document;"
    " if (w.__davidFoto === undefined) { w.__davidFoto = false;"
    "  if (d.body) d.body.getBoundingClientRect();"
    "  const marcar = () => { const m = d.createElement('span');"
    "   m.setAttribute('elementtiming', 'david-foto'); m.textContent = '.';"
    "   m.style.cssText = 'all:initial;position:fixed;left:0;top:0;z-index:2147483647;color:transparent;"
    "font:32px/1 serif;visibility:visible;pointer-events:none';"
    "   new PerformanceObserver((lista, o) => { if (lista.getEntries().some((e) => e.identifier === 'david-foto')) {"
    " o.disconnect(); w.__davidFoto = true; } }).observe({type: 'element', buffered: true});"
    "   d.documentElement.appendChild(m); };"
    "  const fuentes = () => d.fonts.ready.then(() => d.fonts.status === 'loaded' ? marcar() : fuentes());"
    "  fuentes();"
    " } return w.__davidFoto === true; })()");

// Destroyed view first (it does not own its page), then the page, then
// its profile: a profile must outlive its pages.
struct Ventana {
    QPointer<QWebEngineView> vista;
    QWebEnginePage* pagina = nullptr;
    QWebEngineProfile* perfil = nullptr;
    std::shared_ptr<Buzon<bool>> cargada;
};

QSize tam_de(double ancho, double alto, double escala) {
    const double e = std::isfinite(escala) && escala > 0 ? escala : 1.0;
    return QSize(std::max(1, static_cast<int>(std::lround(ancho * e))), std::max(1, static_cast<int>(std::lround(alto * e))));
}

std::optional<Monitor> monitor_principal() {
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return std::nullopt;
    const double r = s->devicePixelRatio();
    return Monitor{s->geometry().width() * r, s->geometry().height() * r, r};
}

// Asks `pregunta` every few milliseconds until `bien` accepts its answer; gives
// up silently when the page goes (the capture's own limit then answers).
void sondear(QPointer<QWebEngineView> vista, QString pregunta, std::function<bool(const QVariant&)> bien,
             std::function<void()> hecho) {
    if (!vista) return;
    vista->page()->runJavaScript(pregunta, QWebEngineScript::ApplicationWorld,
                                 [vista, pregunta, bien, hecho](const QVariant& v) {
                                     if (!vista) return;
                                     if (bien(v)) {
                                         hecho();
                                         return;
                                     }
                                     QTimer::singleShot(10, vista, [vista, pregunta, bien, hecho] {
                                         sondear(vista, pregunta, bien, hecho);
                                     });
                                 });
}

lib::Resultado<std::string> jpeg_de(QImage imagen, QSize tam, int calidad) {
    if (imagen.isNull()) return lib::falla("la vista no dio ninguna imagen");
    // A screen scaled above 100 % grabs more pixels than the design asks for.
    if (imagen.size() != tam) imagen = imagen.scaled(tam, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    imagen = imagen.convertToFormat(QImage::Format_RGB888);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter escritor(&buffer, "jpeg");
    escritor.setQuality(calidad);
    if (!escritor.write(imagen)) return lib::falla("no se pudo hacer el JPEG: " + escritor.errorString().toStdString());
    return std::string("{\"data\":\"") + bytes.toBase64().toStdString() + "\"}";
}

class VentanasQt final : public Ventanas, public std::enable_shared_from_this<VentanasQt> {
public:
    explicit VentanasQt(QObject* ancla) : ancla_(ancla) {}

    void crear(AjustesVentana a, std::shared_ptr<Buzon<Creada>> creada, std::shared_ptr<Buzon<bool>> cargada) override {
        std::weak_ptr<VentanasQt> yo = shared_from_this();
        QMetaObject::invokeMethod(ancla_, [yo, a = std::move(a), creada, cargada] {
            auto v = yo.lock();
            if (!v) return creada->soltar();
            v->crear_aqui(a, creada, cargada);
        }, Qt::QueuedConnection);
    }

    lib::Resultado<void> devtools(std::uint64_t id, std::string metodo, std::string parametros,
                                  std::shared_ptr<Buzon<Contestada>> respuesta) override {
        std::weak_ptr<VentanasQt> yo = shared_from_this();
        const bool cola = ancla_ && QMetaObject::invokeMethod(ancla_, [yo, id, metodo, parametros, respuesta] {
            auto v = yo.lock();
            if (!v) return respuesta->soltar();
            v->metodo_aqui(id, metodo, parametros, respuesta);
        }, Qt::QueuedConnection);
        if (!cola) return lib::falla("la aplicación ya se está cerrando");
        return {};
    }

    void destruir(std::uint64_t id) override {
        std::weak_ptr<VentanasQt> yo = shared_from_this();
        QMetaObject::invokeMethod(ancla_, [yo, id] {
            if (auto v = yo.lock()) v->destruir_aqui(id);
        }, Qt::QueuedConnection);
    }

private:
    void crear_aqui(const AjustesVentana& a, const std::shared_ptr<Buzon<Creada>>& creada,
                    const std::shared_ptr<Buzon<bool>>& cargada) {
        const QUrl url(QString::fromStdString(a.url), QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile()) {
            creada->entregar(lib::falla("la dirección no es la de un archivo del equipo"));
            return;
        }
        auto* vista = new QWebEngineView();
        // Off the record: its cache, cookies and storage die with it.
        auto* perfil = new QWebEngineProfile();
        perfil->setUrlRequestInterceptor(new SoloLaPagina(url, perfil));
        auto* pagina = new QWebEnginePage(perfil);
        auto* s = pagina->settings();
        s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        s->setAttribute(QWebEngineSettings::ShowScrollBars, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
        vista->setPage(pagina);
        vista->setObjectName(QString::fromStdString(a.etiqueta));
        vista->setWindowTitle(QStringLiteral("david"));
        vista->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
        vista->setAttribute(Qt::WA_ShowWithoutActivating, true);
        vista->setFocusPolicy(Qt::NoFocus);
        const Posicion p = posicion_ventana(a.en_pantalla, monitor_principal());
        if (!a.en_pantalla) vista->setAttribute(Qt::WA_DontShowOnScreen, true);
        vista->move(p.x, p.y);
        vista->setFixedSize(tam_de(a.ancho, a.alto, a.escala));
        pagina->setZoomFactor(a.escala);

        const std::uint64_t id = ++siguiente_;
        ventanas_[id] = Ventana{vista, pagina, perfil, cargada};
        QObject::connect(pagina, &QWebEnginePage::loadFinished, vista, [cargada, pagina, escala = a.escala](bool ok) {
            // The zoom of a file page is set again once it is in: a new
            // document may start from the profile's default.
            if (pagina->zoomFactor() != escala) pagina->setZoomFactor(escala);
            cargada->entregar(ok);
        });
        vista->show();
        pagina->load(url);
        // A capture that gave up waiting for the window does not get it.
        if (!creada->entregar(id)) destruir_aqui(id);
    }

    void metodo_aqui(std::uint64_t id, const std::string& metodo, const std::string& parametros,
                     const std::shared_ptr<Buzon<Contestada>>& respuesta) {
        auto it = ventanas_.find(id);
        if (it == ventanas_.end() || !it->second.vista) return respuesta->soltar();
        QPointer<QWebEngineView> vista = it->second.vista;
        const auto p = nlohmann::json::parse(parametros, nullptr, false);
        if (metodo == kMetodoViewport && p.is_object()) {
            const double ancho = p.value("width", 0.0), alto = p.value("height", 0.0);
            const double escala = p.contains("deviceScaleFactor") && p["deviceScaleFactor"].is_number()
                                      ? p["deviceScaleFactor"].get<double>() : 1.0;
            vista->setFixedSize(tam_de(ancho, alto, escala));
            vista->page()->setZoomFactor(escala);
            const QString pregunta = QStringLiteral("[window.innerWidth, window.innerHeight]");
            sondear(vista, pregunta, [ancho, alto](const QVariant& v) {
                const QVariantList l = v.toList();
                return l.size() == 2 && std::abs(l[0].toDouble() - ancho) <= 1 && std::abs(l[1].toDouble() - alto) <= 1;
            }, [respuesta] { respuesta->entregar(std::string("{}")); });
            return;
        }
        if (metodo == kMetodoFoto && p.is_object()) {
            const int calidad = p.value("quality", kCalidadJpeg);
            // The frame the page reported is already in the view's scene,
            // so the grab shows it (or a newer one).
            sondear(vista, kListo, [](const QVariant& v) { return v.toBool(); }, [vista, calidad, respuesta] {
                if (!vista) return respuesta->soltar();
                const QSize tam = vista->size();
                respuesta->entregar(jpeg_de(vista->grab().toImage(), tam, calidad));
            });
            return;
        }
        respuesta->entregar(lib::falla("método desconocido: " + metodo));
    }

    void destruir_aqui(std::uint64_t id) {
        auto it = ventanas_.find(id);
        if (it == ventanas_.end()) return;
        Ventana v = std::move(it->second);
        ventanas_.erase(it);
        v.cargada->soltar();
        delete v.vista.data();
        delete v.pagina;
        delete v.perfil;
    }

    QPointer<QObject> ancla_;
    std::uint64_t siguiente_ = 0;
    std::map<std::uint64_t, Ventana> ventanas_;
};

}  // namespace

std::shared_ptr<Ventanas> crear_ventanas(QObject* ancla) { return std::make_shared<VentanasQt>(ancla); }

void instalar(QObject* ancla) { instalar_ventanas(crear_ventanas(ancla)); }

}  // namespace estudio::captura::escritorio
