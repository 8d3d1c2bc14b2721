#pragma once
// The streamer's Twitch identity on disk: the Client ID of the streamer's own
// Twitch application (`twitch-app.json`, plain JSON) and the signed-in session
// (`twitch.json`, one protected text that only this user account can open).
//
// Every read and write of `twitch.json` after start-up happens under one
// async lock (cerrojo_sesion), and every sign-out moves a counter on
// (generacion): a sign-in or a token refresh that began before a sign-out
// finds the counter moved when it comes to store its tokens, and stores
// nothing. The streamer's sign-out wins over anything still in flight.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "lib/base/cerrojo.hpp"
#include "lib/base/resultado.hpp"

namespace twitch_cuenta {

struct Tokens {
    static constexpr std::string_view nombre_json = "Tokens";
    std::string access_token;
    std::string refresh_token;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("access_token", r.access_token);
        v.requerido("refresh_token", r.refresh_token);
    }
    bool operator==(const Tokens&) const = default;
};

struct Cuenta {
    static constexpr std::string_view nombre_json = "Cuenta";
    std::string login;
    std::string userId;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("login", r.login);
        v.requerido("userId", r.userId);
    }
    bool operator==(const Cuenta&) const = default;
};

struct SesionTwitch {
    static constexpr std::string_view nombre_json = "SesionTwitch";
    std::string client_id;  // the one the tokens were obtained with
    Tokens tokens;
    Cuenta cuenta;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("client_id", r.client_id);
        v.requerido("tokens", r.tokens);
        v.requerido("cuenta", r.cuenta);
    }
    bool operator==(const SesionTwitch&) const = default;
};

// ---- the Client ID ----

inline constexpr const char* kClientIdNoValido = "Eso no parece un Client ID de Twitch (letras y números, 20–40)";

// Trimmed of white space, 20 to 40 ASCII letters and digits, lowered; else nothing.
std::optional<std::string> normalizar_client_id(std::string_view texto);

// <data folder>/twitch-app.json and <data folder>/twitch.json.
std::filesystem::path ruta_app();
std::filesystem::path ruta_sesion();

// The checked Client ID of twitch-app.json; nothing on any failure.
std::optional<std::string> leer_client_id();

// Checks and saves a Client ID (compact JSON, whole-file write). Errors: the
// check's text, or the system's words when the file cannot be written.
lib::Resultado<std::string> guardar_client_id(std::string_view texto);

// Forgets the saved Client ID (a missing file is already forgotten). A
// stored session keeps its own. Error: the system's words when the file
// stays.
lib::Resultado<void> quitar_client_id();

// ---- the session ----

// Compact JSON in the record's order, and its strict reader (every member
// required, none twice).
std::string sesion_a_json(const SesionTwitch& s);
std::optional<SesionTwitch> sesion_de_json(std::string_view texto);

// The session stored at `ruta`, or nothing (no file, unreadable, not
// protected, another account's, not a session). Never reports, never writes.
std::optional<SesionTwitch> leer_sesion(const std::filesystem::path& ruta);

// Protects the session and writes it as the whole file. The old file stays
// when protecting or writing fails; the error is that step's text.
lib::Resultado<void> guardar_sesion(const std::filesystem::path& ruta, const SesionTwitch& s);

// The one lock over twitch.json, and the sign-out counter (read and moved
// under that lock).
lib::CerrojoAsync& cerrojo_sesion();
std::uint64_t generacion();
void nueva_generacion();

// ---- the session in use ----
//
// Twitch's refresh tokens are single use: once a refresh has answered, only
// the new pair works, and spending the old refresh token again ends the whole
// sign-in at Twitch. So a refreshed pair that the disk did not take is not
// dropped: it stays in memory as the session in use, every later read of the
// session tries the write again, and the streamer is told (the status's
// `aviso`) until a write succeeds. Call these with cerrojo_sesion() held.

inline constexpr const char* kParSinGuardar =
    "Twitch renovó la sesión, pero este PC no pudo guardarla: david la conserva mientras siga abierto y "
    "vuelve a intentar guardarla. Si lo cierras antes, tendrás que conectar otra vez tu cuenta de Twitch. "
    "Motivo: ";

// The pair in memory (written again first, when the disk takes it now), or
// the stored session.
std::optional<SesionTwitch> sesion_en_uso();
// Writes `s` as the session; when the write fails, `s` stays in memory as
// the session in use, the warning is raised, and the error is returned.
lib::Resultado<void> guardar_sesion_en_uso(const SesionTwitch& s);
// Forgets a pair in memory (a sign-out, or a sign-in that replaced it).
void olvidar_sesion_en_memoria();

// A warning about the session for the streamer (a pair that could not be
// stored, an app Twitch will not renew): shown as the status's `aviso` until
// it is cleared. Safe from any thread.
std::optional<std::string> aviso_sesion();
void fijar_aviso_sesion(std::optional<std::string> aviso);

#ifdef DAVID_DIRECCIONES_PRUEBA
// Test builds only: the next `veces` writes of the session fail with the
// system's words for a full disk.
void fallar_escrituras_sesion_pruebas(int veces);
#endif

// ---- the status the front end shows ----

struct EstadoTwitch {
    std::optional<std::string> clientId;
    bool clientIdDeFabrica = false;  // there is no built-in Client ID
    std::optional<std::string> cuenta;
    // After a sign-out, where to end the app's access at Twitch; otherwise
    // a warning about the session (aviso_sesion).
    std::optional<std::string> aviso;
};

EstadoTwitch leer_estado();
// {"clientId":…,"clientIdDeFabrica":false,"cuenta":…,"aviso":…}
nlohmann::ordered_json estado_a_json(const EstadoTwitch& e);

}  // namespace twitch_cuenta
