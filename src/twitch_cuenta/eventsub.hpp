#pragma once
// EventSub over WebSocket as far as the follower listener reads it: the
// messages Twitch sends, the subscription request's body and the listener's
// fixed timings. Plain data and rules; the listener (seguidores.cpp) moves the
// bytes. The loopback fake in the tests builds its messages from the same
// field names.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace twitch_cuenta::eventsub {

enum class Tipo { Bienvenida, Keepalive, Notificacion, Reconexion, Revocacion, Otro };

struct Mensaje {
    Tipo tipo = Tipo::Otro;
    std::string id;                          // metadata.message_id (Twitch may send one twice)
    std::string tipo_suscripcion;            // metadata.subscription_type
    std::string sesion;                      // welcome: payload.session.id ("" when missing)
    std::optional<std::int64_t> keepalive;   // welcome: keepalive_timeout_seconds, a whole number
    std::optional<std::string> reconexion;   // reconnect: payload.session.reconnect_url
    std::optional<std::string> seguidor;     // channel.follow: user_name, else user_login
    std::string estado;                      // revocation: payload.subscription.status
};

// Nothing for a text that is not a JSON object.
std::optional<Mensaje> leer(std::string_view texto);

// The subscription request's body for `channel.follow` version 2.
std::string cuerpo_suscripcion(std::string_view user_id, std::string_view sesion);

// Before a welcome, and after it: the keepalive promise plus 10 s (20 s when
// the promise is missing, negative or not a whole number).
inline constexpr std::chrono::seconds kSilencioInicial{30};
std::chrono::milliseconds silencio_tras_bienvenida(std::optional<std::int64_t> keepalive);

inline constexpr std::chrono::seconds kLimiteConexion{10};
// Twitch closes a session that has no subscription 10 s after its welcome.
inline constexpr std::chrono::seconds kLimiteSuscripcion{10};
// The wait after the n-th failure in a row (0-based): 5, 15, then 60 s.
std::chrono::seconds espera_tras_fallo(std::uint64_t fallos);
// Twitch asks apps that hold a sign-in to check its token every hour.
inline constexpr std::chrono::hours kCadaValidacion{1};
// Twitch gives a reconnect request 30 s before it closes the old socket
// (with 4004 when the client has not moved by then).
inline constexpr std::chrono::seconds kPlazoReconexion{30};
// A session that stayed subscribed this long forgets the failures before it:
// its loss waits 5 s again, not a minute.
inline constexpr std::chrono::minutes kRachaSana{5};

// Twitch's own close codes of an EventSub socket, and what the listener does
// about each: try again after the growing wait, try again at once (the
// session was left unused, or a reconnect request was not followed in time:
// a new session fixes both), or stop (a failed reconnect would fail again).
enum class TrasCierre { Reintentar, YaMismo, Parar };
struct Cierre {
    std::uint16_t codigo;
    std::string_view motivo;  // Twitch's close reason, as it sends it
    std::string_view texto;   // for the streamer
    TrasCierre tras;
};
// Nothing for a code Twitch does not document.
const Cierre* cierre(std::uint16_t codigo);

// What a revocation's status means for the streamer (every revocation stops
// the listener: asking again would be refused the same way).
std::string_view texto_revocacion(std::string_view estado);

}  // namespace twitch_cuenta::eventsub
