/*
 * Keeps the Twitch Client ID and the signed-in session on disk, plus an in-memory copy of a
 * session whose save failed. Reading turns file text into a record step by step, and a failure at
 * any step gives an empty optional, while the saving functions return an error text. A failed
 * guardar_sesion_en_uso parks the session behind en_memoria, and the next sesion_en_uso tries to
 * write it again. The mutex there covers short copies and updates of that state, not file work;
 * taking cerrojo_sesion is left to the callers.
 */
#include "twitch_cuenta/sesion.hpp"

#include <cerrno>
#include <mutex>

#include "json/campos.hpp"
#include "json/escritor.hpp"
#include "json/lector.hpp"
#include "lib/base/archivos.hpp"
#include "lib/base/utf8.hpp"
#include "lib/redactor.hpp"
#include "nube/secreto.hpp"
#include "plataforma/datos.hpp"

namespace twitch_cuenta {

namespace {

// A session is a few hundred bytes; the app file a few dozen.
constexpr std::size_t kTopeArchivo = 64 * 1024;

// The same campos serves json::leer and json::a_ordenado, so reading and writing cannot disagree
// on the key.
struct ArchivoApp {
    static constexpr std::string_view nombre_json = "ArchivoApp";
    std::string clientId;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("clientId", r.clientId);
    }
};

// A failed read and text that is not valid UTF-8 give the same empty result, so callers cannot
// tell a missing file from a damaged one.
std::optional<std::string> leer_texto(const std::filesystem::path& ruta) {
    auto t = lib::leer_archivo(ruta, kTopeArchivo);
    if (!t.ok() || !lib::utf8::valido(*t)) return std::nullopt;
    return std::move(t).valor();
}

}  // namespace

std::optional<std::string> normalizar_client_id(std::string_view texto) {
    const std::string_view t = lib::utf8::recortar(texto);
    // Counted after trimming, with both ends included: 20 and 40 pass, 19 and 41 do not.
    if (t.size() < 20 || t.size() > 40) return std::nullopt;
    std::string r;
    r.reserve(t.size());
    for (char c : t) {
        const bool digito = c >= '0' && c <= '9';
        const bool letra = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!digito && !letra) return std::nullopt;
        // Only A to Z is shifted: 'Q' is 81, and 81 - 65 + 97 gives 113, 'q'.
        r.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return r;
}

std::filesystem::path ruta_app() { return plataforma::ruta_datos("twitch-app.json"); }
std::filesystem::path ruta_sesion() { return plataforma::ruta_datos("twitch.json"); }

std::optional<std::string> leer_client_id() {
    auto texto = leer_texto(ruta_app());
    if (!texto) return std::nullopt;
    auto a = json::leer<ArchivoApp>(*texto);
    if (!a.ok()) return std::nullopt;
    // Checked again on reading, because the file may have been edited since it was saved.
    return normalizar_client_id(a->clientId);
}

lib::Resultado<std::string> guardar_client_id(std::string_view texto) {
    auto id = normalizar_client_id(texto);
    if (!id) return lib::falla(kClientIdNoValido);
    auto ruta = plataforma::preparar_datos("twitch-app.json");
    if (!ruta.ok()) return lib::falla(ruta.error());
    // Stores the normalized form, the same one returned to the caller, not the text as typed.
    auto escrito = lib::escribir_archivo_atomico(*ruta, json::compacto(json::a_ordenado(ArchivoApp{*id})));
    if (!escrito.ok()) return lib::falla(escrito.error());
    return *id;
}

lib::Resultado<void> quitar_client_id() {
    std::error_code ec;
    std::filesystem::remove(ruta_app(), ec);
    // Removing a file that does not exist leaves ec clear, so that case counts as success.
    if (ec) return lib::falla(std::string("No se pudo quitar el Client ID guardado: su archivo no se deja borrar."));
    return {};
}

std::string sesion_a_json(const SesionTwitch& s) { return json::compacto(json::a_ordenado(s)); }

std::optional<SesionTwitch> sesion_de_json(std::string_view texto) {
    auto s = json::leer<SesionTwitch>(texto);
    if (!s.ok()) return std::nullopt;
    return std::move(s).valor();
}

namespace {

// Twitch's tokens have no shape of their own to be told by: they are hidden
// because they are known, for as long as the session holds them.
void fijar_tokens(const SesionTwitch& s) {
    lib::fijar_secreto("twitch.acceso", s.tokens.access_token);
    lib::fijar_secreto("twitch.renovacion", s.tokens.refresh_token);
}

}  // namespace

std::optional<SesionTwitch> leer_sesion(const std::filesystem::path& ruta) {
    auto texto = leer_texto(ruta);
    if (!texto) return std::nullopt;
    auto plano = nube::leer_secreto(*texto);
    if (!plano.ok()) return std::nullopt;
    auto s = sesion_de_json(*plano);
    // Registered before the session is handed out, so no caller holds tokens the redactor has not
    // been given.
    if (s) fijar_tokens(*s);
    return s;
}

namespace {

// The session in use when the disk did not take it, and the warning. The
// pair is touched only on the back-end thread under the session lock; the
// status is read on the main thread, hence the mutex.
struct EnMemoria {
    std::mutex m;
    std::optional<SesionTwitch> sesion;
    std::optional<std::string> aviso;
    // Forced write failures still to come; it stays 0 unless the test hook sets it.
    int fallos_pruebas = 0;
};

EnMemoria& en_memoria() {
    static EnMemoria e;
    return e;
}

}  // namespace

#ifdef DAVID_DIRECCIONES_PRUEBA
void fallar_escrituras_sesion_pruebas(int veces) {
    std::lock_guard g(en_memoria().m);
    en_memoria().fallos_pruebas = veces;
}
#endif

lib::Resultado<void> guardar_sesion(const std::filesystem::path& ruta, const SesionTwitch& s) {
    // In use from now on, whether the disk takes them or not.
    fijar_tokens(s);
    {
        // This locks the mutex itself, and std::mutex is not recursive: a caller already holding
        // it would deadlock. The block ends before the protecting and writing, so a status read
        // does not wait for the disk.
        std::lock_guard g(en_memoria().m);
        if (en_memoria().fallos_pruebas > 0) {
            --en_memoria().fallos_pruebas;
            return lib::falla(lib::texto_error_os(ENOSPC));
        }
    }
    auto protegido = nube::guardar_secreto(sesion_a_json(s));
    if (!protegido.ok()) return lib::falla(protegido.error());
    return lib::escribir_archivo_atomico(ruta, *protegido);
}

lib::CerrojoAsync& cerrojo_sesion() {
    static lib::CerrojoAsync c;
    return c;
}

namespace {
// Starts at 0 in each run and is not stored, so a value is only meaningful against one taken
// earlier in the same process.
std::uint64_t& contador_generacion() {
    static std::uint64_t g = 0;
    return g;
}
}  // namespace

std::uint64_t generacion() { return contador_generacion(); }
void nueva_generacion() { ++contador_generacion(); }

std::optional<SesionTwitch> sesion_en_uso() {
    std::optional<SesionTwitch> pendiente;
    {
        std::lock_guard g(en_memoria().m);
        pendiente = en_memoria().sesion;
    }
    if (!pendiente) return leer_sesion(ruta_sesion());
    // A failed retry changes nothing: the pair and its warning stay, and the pair is still
    // returned.
    if (guardar_sesion(ruta_sesion(), *pendiente).ok()) {
        std::lock_guard g(en_memoria().m);
        // The mutex was free during the write, so dropping the pair relies on cerrojo_sesion being
        // held; otherwise a newer pair saved meanwhile could be lost.
        en_memoria().sesion.reset();
        // rfind with position 0 is a prefix test: only the unsaved-session warning is cleared, and
        // one set for another reason survives.
        if (en_memoria().aviso && en_memoria().aviso->rfind(kParSinGuardar, 0) == 0) en_memoria().aviso.reset();
    }
    return pendiente;
}

lib::Resultado<void> guardar_sesion_en_uso(const SesionTwitch& s) {
    auto r = guardar_sesion(ruta_sesion(), s);
    // Locked only after guardar_sesion returns, since that function takes the same mutex.
    std::lock_guard g(en_memoria().m);
    if (r.ok()) {
        en_memoria().sesion.reset();
        if (en_memoria().aviso && en_memoria().aviso->rfind(kParSinGuardar, 0) == 0) en_memoria().aviso.reset();
        return r;
    }
    en_memoria().sesion = s;
    en_memoria().aviso = std::string(kParSinGuardar) + r.error();
    return r;
}

void olvidar_sesion_en_memoria() {
    std::lock_guard g(en_memoria().m);
    en_memoria().sesion.reset();
    // Clears whatever warning is set, unlike a successful save, which checks the prefix first.
    en_memoria().aviso.reset();
}

std::optional<std::string> aviso_sesion() {
    std::lock_guard g(en_memoria().m);
    return en_memoria().aviso;
}

void fijar_aviso_sesion(std::optional<std::string> aviso) {
    std::lock_guard g(en_memoria().m);
    en_memoria().aviso = std::move(aviso);
}

EstadoTwitch leer_estado() {
    EstadoTwitch e;
    e.clientId = leer_client_id();
    std::optional<SesionTwitch> pendiente;
    {
        std::lock_guard g(en_memoria().m);
        // Both are copied under one lock, so the account and the warning belong to the same
        // moment.
        pendiente = en_memoria().sesion;
        e.aviso = en_memoria().aviso;
    }
    // The pair in memory wins because the file may still hold the older one. No write is retried
    // here, unlike in sesion_en_uso.
    if (pendiente) e.cuenta = pendiente->cuenta.login;
    else if (auto s = leer_sesion(ruta_sesion())) e.cuenta = s->cuenta.login;
    return e;
}

nlohmann::ordered_json estado_a_json(const EstadoTwitch& e) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["clientId"] = json::o_nulo(e.clientId);
    j["clientIdDeFabrica"] = e.clientIdDeFabrica;
    j["cuenta"] = json::o_nulo(e.cuenta);
    j["aviso"] = json::o_nulo(e.aviso);
    return j;
}

}  // namespace twitch_cuenta
