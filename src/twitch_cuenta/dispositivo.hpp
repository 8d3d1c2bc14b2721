#pragma once
// Signing in to Twitch with a device code: the streamer approves a short code
// in a browser, never in the program. `conectar` asks Twitch for the code and
// answers it with its address; a detached task then polls Twitch until the
// code is approved, checks the token, stores the session and tells the front
// end with the event david://twitch.
//
// Also here: the token check against Twitch and the reader of Twitch's token
// answers, which the refresh uses too.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/base/resultado.hpp"
#include "twitch_cuenta/direcciones.hpp"
#include "twitch_cuenta/sesion.hpp"

namespace twitch_cuenta {

inline constexpr const char* kEventoTwitch = "david://twitch";
inline constexpr const char* kFaltaClientId = "Falta el Client ID de la app de Twitch";
inline constexpr const char* kCodigoCaducado = "El código caducó sin que se autorizara. Pide otro.";
inline constexpr const char* kCancelada = "Se canceló la autorización en Twitch.";
inline constexpr const char* kNoDioToken = "Twitch no dio el token: ";
inline constexpr const char* kTokenNoVale = "Twitch dio un token que no vale";
inline constexpr const char* kSinPermiso =
    "Ese token no tiene permiso para ver seguidores: vuelve a conectar la cuenta.";
inline constexpr const char* kDesconectadaEntretanto =
    "Se desconectó la cuenta de Twitch mientras esperaba la autorización. Pide otro código.";
inline constexpr const char* kDireccionAjena = "la dirección para autorizar no es de Twitch";

struct RespuestaDispositivo {
    static constexpr std::string_view nombre_json = "RespuestaDispositivo";
    std::string device_code;
    std::string user_code;
    std::string verification_uri;
    std::uint64_t expires_in = 0;
    std::uint64_t interval = 0;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("device_code", r.device_code);
        v.requerido("user_code", r.user_code);
        v.requerido("verification_uri", r.verification_uri);
        v.requerido("expires_in", r.expires_in);
        v.requerido("interval", r.interval);
    }
};

struct RespuestaToken {
    static constexpr std::string_view nombre_json = "RespuestaToken";
    std::optional<std::string> access_token;
    std::optional<std::string> refresh_token;
    std::optional<std::string> message;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.nulo_o("access_token", r.access_token);
        v.nulo_o("refresh_token", r.refresh_token);
        v.nulo_o("message", r.message);
    }
};

struct RespuestaValidar {
    static constexpr std::string_view nombre_json = "RespuestaValidar";
    std::optional<std::string> user_id;
    std::optional<std::string> login;
    std::optional<std::vector<std::string>> scopes;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.nulo_o("user_id", r.user_id);
        v.nulo_o("login", r.login);
        v.nulo_o("scopes", r.scopes);
    }
};

// A token answer's body, whatever its HTTP status; the error is the words
// that follow kAlgoRaro.
lib::Resultado<RespuestaToken> leer_respuesta_token(std::string_view cuerpo);

// Asks Twitch who owns `access_token`: the account; nothing when Twitch
// refuses the token (401) or names no login or user id; or the text for the
// streamer (no answer, an odd answer, a token without the follower permission).
QCoro::Task<lib::Resultado<std::optional<Cuenta>>> validar_token(BasesTwitch bases, std::string access_token);

// The body of twitch_conectar: {"codigoUsuario","url","caducaEnS"}, or the
// error text. Starts the polling task.
QCoro::Task<lib::Resultado<nlohmann::ordered_json>> conectar();

// The polling task (started by conectar): emits exactly one david://twitch
// event, {"tipo":"conectada","login"} or {"tipo":"fallo","motivo"}, and ends.
// `generacion_inicial` is the sign-out counter when the sign-in began: a
// sign-out meanwhile ends the task without storing anything.
QCoro::Task<void> esperar_autorizacion(BasesTwitch bases, std::string client_id, RespuestaDispositivo dispositivo,
                                       std::uint64_t generacion_inicial);

}  // namespace twitch_cuenta
