#include "estudio/captura/captura.hpp"

#include <QByteArray>
#include <QDir>
#include <QUrl>

#include <atomic>
#include <cmath>

#include "json/escritor.hpp"
#include "lib/base/gancho.hpp"

namespace estudio::captura {

namespace {

lib::Gancho<std::shared_ptr<Ventanas>>& gancho() {
    static lib::Gancho<std::shared_ptr<Ventanas>> g;
    return g;
}

std::atomic<std::uint64_t> contador{0};

// The screenshot's answer: the image in its `data` text, standard Base64.
lib::Resultado<std::string> imagen_de(const nlohmann::json& respuesta) {
    if (!respuesta.is_object() || !respuesta.contains("data") || !respuesta["data"].is_string())
        return lib::falla(textos::kSinImagen);
    const auto& texto = respuesta["data"].get_ref<const std::string&>();
    auto d = QByteArray::fromBase64Encoding(QByteArray::fromRawData(texto.data(), static_cast<qsizetype>(texto.size())),
                                            QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!d) return lib::falla(textos::kRota);
    return std::string(d.decoded.constData(), static_cast<std::size_t>(d.decoded.size()));
}

// Everything after the window exists; the caller destroys it whatever this answers.
QCoro::Task<lib::Resultado<std::string>> fotografiar(std::shared_ptr<Ventanas> v, std::uint64_t id, Pedido p,
                                                     std::shared_ptr<Buzon<bool>> cargada) {
    // A load notice that went away without a word counts as loaded: the
    // screenshot then shows what there is.
    if (co_await cargada->esperar(kLimiteCarga) == Llegada::vencido) co_return lib::falla(textos::kNoCargo);

    // The view already has the design's size; the override makes sure of it
    // and answers once the page lays out at that size, so no fixed pause is
    // needed after it (the photo copies of the pages freeze their animations).
    nlohmann::json metricas = {{"width", p.ancho}, {"height", p.alto}, {"mobile", false}};
    metricas["deviceScaleFactor"] = std::isfinite(p.escala) ? nlohmann::json(p.escala) : nlohmann::json(nullptr);
    auto pedida_vista = llamar_devtools(v, id, kMetodoViewport, std::move(metricas), kLimiteViewport);
    auto vista = co_await std::move(pedida_vista);
    if (!vista.ok()) co_return lib::falla(vista.error());

    nlohmann::json formato = {{"format", "jpeg"}, {"quality", kCalidadJpeg}};
    auto pedida_foto = llamar_devtools(v, id, kMetodoFoto, std::move(formato), kLimiteFoto);
    auto foto = co_await std::move(pedida_foto);
    if (!foto.ok()) co_return lib::falla(foto.error() == textos::kTardo ? std::string(textos::kNoPinto) : foto.error());
    co_return imagen_de(*foto);
}

}  // namespace

Posicion posicion_ventana(bool en_pantalla, const std::optional<Monitor>& monitor) {
    if (!en_pantalla) return {-32000, -32000};
    if (!monitor || !(monitor->escala > 0)) return {40, 40};
    return {static_cast<int>(monitor->ancho / monitor->escala) - 500, static_cast<int>(monitor->alto / monitor->escala) - 340};
}

void instalar_ventanas(std::shared_ptr<Ventanas> ventanas) { gancho().fijar(std::move(ventanas)); }
std::shared_ptr<Ventanas> ventanas() { return gancho().leer(); }

std::string etiqueta_siguiente() { return "david-foto-" + std::to_string(contador.fetch_add(1)); }

QCoro::Task<lib::Resultado<nlohmann::json>> llamar_devtools(std::shared_ptr<Ventanas> ventanas, std::uint64_t ventana,
                                                            std::string metodo, nlohmann::json parametros,
                                                            std::chrono::milliseconds limite) {
    auto caja = std::make_shared<Buzon<Contestada>>();
    auto cola = ventanas->devtools(ventana, std::move(metodo), ::json::compacto(parametros), caja);
    if (!cola.ok()) co_return lib::falla(textos::kSinHablar + cola.error());
    switch (co_await caja->esperar(limite)) {
        case Llegada::vencido: co_return lib::falla(textos::kTardo);
        case Llegada::perdido: co_return lib::falla(textos::kPerdida);
        case Llegada::valor: break;
    }
    const Contestada& c = caja->valor();
    if (!c.ok()) co_return lib::falla(c.error());
    auto v = nlohmann::json::parse(*c, nullptr, false);
    if (v.is_discarded()) co_return lib::falla(textos::kNoEntiendo);
    co_return v;
}

QCoro::Task<lib::Resultado<std::string>> foto_de_pieza(Pedido pedido) {
    auto v = ventanas();
    if (!v) co_return lib::falla(std::string(textos::kSinVentana) + textos::kSinEscritorio);
    auto creada = std::make_shared<Buzon<Creada>>();
    auto cargada = std::make_shared<Buzon<bool>>();
    v->crear(AjustesVentana{etiqueta_siguiente(), pedido.url, pedido.ancho, pedido.alto, pedido.escala, pedido.en_pantalla},
             creada, cargada);
    // The shell answers as soon as its main thread gets to it; a main thread
    // that stays busy past the load limit counts as a window that did not open.
    switch (co_await creada->esperar(kLimiteCarga)) {
        case Llegada::vencido: co_return lib::falla(std::string(textos::kSinVentana) + "no se abrió a tiempo");
        case Llegada::perdido: co_return lib::falla(std::string(textos::kSinVentana) + "se cerró antes de abrirse");
        case Llegada::valor: break;
    }
    if (!creada->valor().ok()) co_return lib::falla(std::string(textos::kSinVentana) + creada->valor().error());
    const std::uint64_t id = *creada->valor();
    // Each task is started in a statement of its own and then awaited, here
    // and above: GCC 12 destroys some temporaries of an awaiting line twice.
    auto tarea = fotografiar(v, id, std::move(pedido), std::move(cargada));
    auto r = co_await std::move(tarea);
    v->destruir(id);
    co_return r;
}

std::optional<std::string> url_de_archivo(const std::filesystem::path& camino, const std::string& fragmento) {
    const QString ruta = QString::fromStdU16String(camino.u16string());
    if (ruta.isEmpty() || QDir::isRelativePath(ruta)) return std::nullopt;
    QUrl url = QUrl::fromLocalFile(ruta);
    if (!url.isValid()) return std::nullopt;
    if (!fragmento.empty()) url.setFragment(QString::fromStdString(fragmento));
    return url.toString(QUrl::FullyEncoded).toStdString();
}

}  // namespace estudio::captura
