/*
 * Asks the release feed for an offer, downloads its package into memory and writes it to disk only
 * once its signature has verified. consultar fetches the manifest and leer_manifiesto turns it
 * into an Oferta; the caller gives that offer's url to descargar, then passes offer and bytes to
 * instalar or guardar_verificado. The offer carries the signature text and the running version
 * along, because guardar_verificado checks both again with the package bytes at hand. Failures
 * come back as Resultado texts.
 */
#include "shell_updater/actualizar.hpp"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <mutex>

#include "contexto/actualizaciones.hpp"
#include "json/analizador.hpp"
#include "lib/base/archivos.hpp"
#include "lib/http.hpp"
#include "lib/url_base_api.hpp"
#include "nube/http.hpp"
#include "plataforma/datos.hpp"
#include "plataforma/shell.hpp"
#include "shell_updater/firma.hpp"
#include "shell_updater/version.hpp"

namespace shell_updater {

namespace {

#ifdef DAVID_DIRECCIONES_PRUEBA
std::mutex g_m;
std::optional<std::string> g_clave_pruebas;
#endif

std::string texto_fallo_feed(lib::http::Fallo f) {
    switch (f) {
        case lib::http::Fallo::DireccionInvalida:
            return lib::kConfiguracionHttps;
        case lib::http::Fallo::SinRespuesta:
            return "No pude conectar con el servidor de actualizaciones. ¿Hay internet?";
        case lib::http::Fallo::Vencido:
            return "El servidor de actualizaciones tardó demasiado en contestar.";
        case lib::http::Fallo::Grande:
        case lib::http::Fallo::Cortado:
            return "La respuesta del servidor de actualizaciones llegó incompleta.";
    }
    return "No pude consultar las actualizaciones.";
}

constexpr const char* kManifiestoRaro = "El servidor de actualizaciones devolvió una respuesta que no entiendo.";

}  // namespace

std::string clave_publica() {
#ifdef DAVID_DIRECCIONES_PRUEBA
    std::lock_guard g(g_m);
    if (g_clave_pruebas) return *g_clave_pruebas;
#endif
    return std::string(contexto::CLAVE_PUBLICA_ACTUALIZACIONES);
}

#ifdef DAVID_DIRECCIONES_PRUEBA
void fijar_clave_publica_pruebas(std::optional<std::string> clave) {
    std::lock_guard g(g_m);
    g_clave_pruebas = std::move(clave);
}
#endif

std::string_view objetivo() {
#ifdef _WIN32
    return "windows";
#else
    return "linux";
#endif
}

std::string_view arquitectura() {
#if defined(__aarch64__) || defined(_M_ARM64)
    return "aarch64";
#else
    return "x86_64";
#endif
}

// Each placeholder is replaced at its first occurrence only, and one that the route lacks is
// skipped; on Linux x86_64 a route "/{{target}}/{{arch}}" becomes "/linux/x86_64" before the base
// is put in front.
std::string direccion_feed(std::string_view base) {
    std::string ruta(contexto::RUTA_FEED_ACTUALIZACIONES);
    const std::pair<std::string_view, std::string_view> huecos[] = {
        {"{{target}}", objetivo()}, {"{{arch}}", arquitectura()}, {"{{current_version}}", DAVID_VERSION}};
    for (const auto& [hueco, valor] : huecos)
        if (auto i = ruta.find(hueco); i != std::string::npos) ruta.replace(i, hueco.size(), valor);
    return std::string(base) + ruta;
}

// Three outcomes: an Oferta, an empty optional when nothing newer is announced, or a refusal. The
// version is judged first, so a manifest for the running version or an older one answers none even
// if its platforms are missing or malformed.
lib::Resultado<std::optional<Oferta>> leer_manifiesto(const nlohmann::json& m, std::string_view actual) {
    if (!m.is_object()) return lib::falla(kManifiestoRaro);
    auto version = m.find("version");
    if (version == m.end() || !version->is_string()) return lib::falla(kManifiestoRaro);
    std::string ofrecida = version->get<std::string>();
    // "v1.4.0" becomes "1.4.0" here. The prefix has to go before version_de_firma, which compares
    // this text character by character with the signed one.
    if (!ofrecida.empty() && (ofrecida[0] == 'v' || ofrecida[0] == 'V')) ofrecida.erase(0, 1);
    const auto v_ofrecida = leer_version(ofrecida);
    const auto v_actual = leer_version(actual);
    if (!v_ofrecida || !v_actual) return lib::falla(kManifiestoRaro);
    if (comparar(*v_ofrecida, *v_actual) <= 0) return std::optional<Oferta>();

    Oferta o;
    o.version_actual = std::string(actual);
    if (auto n = m.find("notes"); n != m.end() && n->is_string()) o.notas = n->get<std::string>();
    if (auto r = m.find("required"); r != m.end() && r->is_boolean()) o.requerida = r->get<bool>();
    auto plataformas = m.find("platforms");
    const std::string clave = std::string(objetivo()) + "-" + std::string(arquitectura());
    if (plataformas == m.end() || !plataformas->is_object() || !plataformas->contains(clave))
        return lib::falla("Esta actualización no trae paquete para este equipo.");
    const auto& p = plataformas->at(clave);
    if (!p.is_object() || !p.contains("url") || !p.at("url").is_string() || !p.contains("signature") ||
        !p.at("signature").is_string())
        return lib::falla(kManifiestoRaro);
    o.url = p.at("url").get<std::string>();
    o.firma = p.at("signature").get<std::string>();
    if (!lib::http::direccion_permitida(o.url))
        return lib::falla("La actualización se descargaría de una dirección que no es segura, así que no la descargo.");
    // The feed's own fields are not signed: the version told and installed is
    // the one the signature's trusted comment names, so an older signed
    // package served under a newer number is never offered.
    auto firmada = version_de_firma(o.firma, ofrecida, *v_actual);
    if (!firmada) return lib::falla(firmada.error());
    o.version = std::move(*firmada);
    return std::optional<Oferta>(std::move(o));
}

// The comment's own signature is checked before its version field is read. Running 1.4.0, an
// announced 1.5.0 with a signed 1.5.0 passes; a signed 1.3.0 under that announcement fails the
// match, and announced and signed 1.3.0 together fail the last test.
lib::Resultado<std::string> version_de_firma(std::string_view firma, std::string_view anunciada,
                                             const Version& actual) {
    auto clave = leer_clave_publica(clave_publica());
    if (!clave) return lib::falla(clave.error());
    auto comentario = comentario_confiable(*clave, firma);
    if (!comentario) return lib::falla(comentario.error());
    const auto texto = version_firmada(*comentario);
    const auto firmada = texto ? leer_version(*texto) : std::nullopt;
    if (!firmada) return lib::falla(kSinVersionFirmada);
    const auto v_anunciada = leer_version(anunciada);
    if (!v_anunciada || *texto != anunciada || comparar(*firmada, *v_anunciada) != 0)
        return lib::falla("El servidor anuncia la versión " + std::string(anunciada) +
                          ", pero la firma es de la versión " + *texto + ", así que no la instalo.");
    if (comparar(*firmada, actual) <= 0)
        return lib::falla("La actualización firmada (versión " + *texto +
                          ") no es más nueva que esta, así que no la instalo.");
    return *texto;
}

QCoro::Task<lib::Resultado<std::optional<Oferta>>> consultar() {
    auto base = lib::url_base_api();
    if (!base) co_return lib::falla(base.error());
    auto cliente = lib::http::cliente(kLimiteFeed, kMaximoManifiesto);
    if (!cliente) co_return lib::falla("No hay TLS para consultar las actualizaciones.");
    lib::http::Peticion p;
    p.url = direccion_feed(*base);
    auto r = co_await lib::http::enviar(*cliente, std::move(p));
    if (auto* f = std::get_if<lib::http::Fallo>(&r)) co_return lib::falla(texto_fallo_feed(*f));
    const auto& respuesta = std::get<lib::http::Respuesta>(r);
    // 204 also lies in the 2xx range, so it is answered here, before the body is parsed: it has
    // none to read.
    if (respuesta.estado == 204) co_return std::optional<Oferta>();
    if (respuesta.estado < 200 || respuesta.estado > 299)
        co_return lib::falla("El servidor de actualizaciones contestó con un error (" +
                             nube::estado_con_frase(respuesta.estado) + ").");
    auto valor = json::interpretar(respuesta.cuerpo);
    if (!valor) co_return lib::falla(kManifiestoRaro);
    co_return leer_manifiesto(*valor, DAVID_VERSION);
}

nlohmann::ordered_json info_actualizacion(const Oferta& o) {
    nlohmann::ordered_json j;
    j["version"] = o.version;
    j["current_version"] = o.version_actual;
    j["notes"] = o.notas ? nlohmann::ordered_json(*o.notas) : nlohmann::ordered_json(nullptr);
    j["required"] = o.requerida;
    return j;
}

std::optional<nlohmann::json> Progreso::trozo(std::uint64_t largo, std::optional<std::uint64_t> total,
                                              Reloj::time_point ahora) {
    // Saturates instead of wrapping: with 10 bytes of room left below UINT64_MAX, a chunk of 11
    // sets the counter to UINT64_MAX.
    recibidos_ = largo > UINT64_MAX - recibidos_ ? UINT64_MAX : recibidos_ + largo;
    const auto pasado = ahora > ultimo_ ? ahora - ultimo_ : Reloj::duration::zero();
    const bool completo = total && recibidos_ == *total;
    // With a total of 1000 and the last event at 0 ms, 400 bytes at 100 ms give no event, while
    // the remaining 600 at 150 ms do because the total is reached. The bytes of a silent chunk are
    // already in recibidos_, so the next event includes them.
    if (pasado < std::chrono::milliseconds(250) && !completo) return std::nullopt;
    // Moves only when an event goes out, so the 250 ms run from the last event and not the last
    // chunk. The constructor sets it one second back, which lets the first chunk report at once.
    ultimo_ = ahora;
    nlohmann::json e = nlohmann::json::object();
    e["downloaded"] = recibidos_;
    e["total"] = total ? nlohmann::json(*total) : nlohmann::json(nullptr);
    e["phase"] = "downloading";
    return e;
}

nlohmann::json Progreso::instalando() {
    return nlohmann::json{{"downloaded", 0}, {"total", nullptr}, {"phase", "installing"}};
}

// The body is handed over only after it has arrived whole and passed the checks at the end. The
// slots below run while the coroutine waits for finished; they note in Estado why a transfer was
// stopped, and the text is chosen after the wait.
QCoro::Task<lib::Resultado<std::string>> descargar(std::string url, AlTrozo al_trozo) {
    if (!lib::http::direccion_permitida(url))
        co_return lib::falla("La actualización se descargaría de una dirección que no es segura, así que no la descargo.");
    QNetworkAccessManager red;
    // Redirects are followed, but not from https down to http.
    red.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkRequest peticion(QUrl(QString::fromStdString(url), QUrl::StrictMode));
    peticion.setHeader(QNetworkRequest::UserAgentHeader, QByteArray("david/" DAVID_VERSION));
    QNetworkReply* respuesta = red.get(peticion);
    // The slots use silencio, a local of this coroutine, and deleteLater frees the reply only
    // later, in the event loop. Disconnecting first keeps a late signal from reaching a slot whose
    // timer is gone.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> dueno(respuesta, [](QNetworkReply* r) {
        r->disconnect();
        r->deleteLater();
    });

    struct Estado {
        std::string cuerpo;
        bool grande = false, vencido = false, callado = false;
        std::optional<std::uint64_t> total;
    };
    auto e = std::make_shared<Estado>();
    QTimer limite, silencio;
    limite.setSingleShot(true);
    silencio.setSingleShot(true);
    // The flag is set before abort because abort emits finished, which can resume the waiting
    // coroutine, and that reads the flags.
    QObject::connect(&limite, &QTimer::timeout, respuesta, [respuesta, e] {
        e->vencido = true;
        respuesta->abort();
    });
    QObject::connect(&silencio, &QTimer::timeout, respuesta, [respuesta, e] {
        e->callado = true;
        respuesta->abort();
    });
    QObject::connect(respuesta, &QNetworkReply::readyRead, respuesta, [respuesta, e, &silencio, al_trozo] {
        // Arriving data restarts the silence limit, so a slow but steady transfer is bounded in
        // time by limite alone, which is started once and not renewed.
        silencio.start(kLimiteSilencio);
        const int estado = respuesta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Read before the checks so that the body of an error answer, or what still arrives after
        // the cap, is drained and dropped.
        const QByteArray trozo = respuesta->readAll();
        if (e->grande || estado < 200 || estado > 299) return;
        if (!e->total) {
            const QVariant largo = respuesta->header(QNetworkRequest::ContentLengthHeader);
            if (largo.isValid()) e->total = largo.toULongLong();
        }
        // Tested before appending, so cuerpo stays within kMaximoPaquete; a body of exactly that
        // size passes and one more byte is refused.
        if (e->cuerpo.size() + static_cast<std::size_t>(trozo.size()) > kMaximoPaquete) {
            e->grande = true;
            e->cuerpo.clear();
            // Queued so that abort, and the finished it emits, runs after this slot has returned
            // and not inside readyRead.
            QMetaObject::invokeMethod(respuesta, &QNetworkReply::abort, Qt::QueuedConnection);
            return;
        }
        e->cuerpo.append(trozo.constData(), static_cast<std::size_t>(trozo.size()));
        if (al_trozo) al_trozo(static_cast<std::uint64_t>(trozo.size()), e->total);
    });
    limite.start(kLimiteDescarga);
    silencio.start(kLimiteSilencio);
    // A reply that has already finished would not emit the signal again, and the wait would not
    // end.
    if (!respuesta->isFinished()) co_await qCoro(respuesta, &QNetworkReply::finished);
    limite.stop();
    silencio.stop();

    const QVariant codigo = respuesta->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The local flags come first: a transfer stopped by a timer or the cap may already have status
    // 200, and its cause would be lost in the general text for a cut download.
    if (e->vencido) co_return lib::falla("La descarga de la actualización tardó demasiado; no instalo nada.");
    if (e->callado) co_return lib::falla("La descarga de la actualización se quedó parada; no instalo nada.");
    if (e->grande) co_return lib::falla("La actualización pesa más de lo que puede pesar; no la descargo.");
    // Tested before error(), because Qt also reports statuses such as 404 as errors, which would
    // hide the number.
    if (codigo.isValid() && (codigo.toInt() < 200 || codigo.toInt() > 299))
        co_return lib::falla("`Download request failed with status: " + nube::estado_con_frase(codigo.toInt()) + "`");
    if (!codigo.isValid()) co_return lib::falla("No pude descargar la actualización. ¿Hay internet?");
    if (respuesta->error() != QNetworkReply::NoError)
        co_return lib::falla("La descarga de la actualización se cortó; no instalo nada.");
    const QVariant largo = respuesta->header(QNetworkRequest::ContentLengthHeader);
    if (largo.isValid() && largo.toULongLong() != e->cuerpo.size())
        co_return lib::falla("La descarga de la actualización se cortó; no instalo nada.");
    co_return std::move(e->cuerpo);
}

lib::Resultado<std::filesystem::path> carpeta_actualizaciones() {
    auto carpeta = plataforma::preparar_datos("actualizaciones");
    if (!carpeta) return lib::falla(carpeta.error());
    if (auto hecho = lib::crear_carpetas(*carpeta); !hecho) return lib::falla(hecho.error());
    return *carpeta;
}

// Both checks come before the folder is touched, so a refused package leaves no file.
// verificar_firma covers the package bytes and version_de_firma the version; neither replaces the
// other.
lib::Resultado<std::filesystem::path> guardar_verificado(const Oferta& oferta, const std::string& paquete) {
    auto clave = leer_clave_publica(clave_publica());
    if (!clave) return lib::falla(clave.error());
    auto comentario = verificar_firma(*clave, paquete, oferta.firma);
    if (!comentario) return lib::falla(comentario.error());
    // What is kept and run is the version the signature names, newer than
    // this one (never an older package: no rollback).
    const auto actual = leer_version(oferta.version_actual);
    if (!actual) return lib::falla(kManifiestoRaro);
    auto firmada = version_de_firma(oferta.firma, oferta.version, *actual);
    if (!firmada) return lib::falla(firmada.error());
    // The version came through leer_version, so it holds only digits,
    // letters, dots, "-" and "+": safe in a file name.
    std::string nombre = "david-" + *firmada;
    // "1.5.0+7" ends as "david-1.5.0_7.paquete" on Linux.
    for (char& c : nombre)
        if (c == '+') c = '_';
    auto carpeta = carpeta_actualizaciones();
    if (!carpeta) return lib::falla(carpeta.error());
#ifdef _WIN32
    nombre += "-instalador.exe";
#else
    nombre += ".paquete";
#endif
    const auto ruta = *carpeta / nombre;
    // Written atomically, so a failed write does not leave a partial package under the final name.
    if (auto escrito = lib::escribir_archivo_atomico(ruta, paquete); !escrito) return lib::falla(escrito.error());
    return ruta;
}

std::string texto_guardado(const Oferta& oferta, const std::filesystem::path& ruta) {
    return "La versión " + oferta.version + " está descargada y su firma es buena. Está en " + ruta.string() +
           "; instálala con el gestor de paquetes de tu sistema cuando cierres david.";
}

lib::Resultado<std::string> instalar(const Oferta& oferta, const std::string& paquete) {
    auto ruta = guardar_verificado(oferta, paquete);
    if (!ruta) return lib::falla(ruta.error());
#ifdef _WIN32
    // Results up to 32 mean failure, the convention of ShellExecute.
    if (plataforma::abrir_con_shell(ruta->string(), std::nullopt) <= 32)
        return lib::falla("No pude abrir el instalador de la actualización.");
    // exit only asks the event loop to end, so this function still returns its text to the caller.
    QCoreApplication::exit(0);
    return std::string("Instalando la versión " + oferta.version + "…");
#else
    return texto_guardado(oferta, *ruta);
#endif
}

}  // namespace shell_updater
