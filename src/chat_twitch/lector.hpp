#pragma once
// The alerts chat reader: reads the streamer's Twitch chat anonymously (IRC
// over a WebSocket), keeps the last messages for the agent's chat read, turns
// subscriptions, gifts, raids and cheers into alerts for the alerts queue,
// and reconnects by itself after a growing wait. It ends once the queue it
// feeds is closed; nothing else stops it.
//
// Twitch's own rules on the way: it counts as connected only once Twitch
// has answered the login and confirmed the channel; a refused login, a
// suspended channel and a JOIN Twitch never confirms (its PINGs keep such a
// connection alive for ever) end the connection with the reason; on Twitch's
// RECONNECT notice it opens the new connection at once and keeps reading the
// old one until the new one has joined (a message both deliver meanwhile is
// handled once). The waits after lost connections grow, and start again
// from the first after a healthy spell.

#include <QCoroTask>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "chat_twitch/cola_chat.hpp"
#include "chat_twitch/decodificar.hpp"
#include "obs/alertas/cola.hpp"
#include "obs/alertas/tipos.hpp"
#include "plataforma/reloj.hpp"

namespace chat_twitch {

inline constexpr std::string_view URL_CHAT = "wss://irc-ws.chat.twitch.tv:443";

// Loss reasons, as the page shows them.
inline constexpr std::string_view NO_CONTESTO = "Twitch no contestó";
inline constexpr std::string_view SIN_RESPUESTA = "el chat dejó de responder";
inline constexpr std::string_view CERRO = "Twitch cerró la conexión";
inline constexpr std::string_view LOGIN_RECHAZADO =
    "Twitch no dejó entrar al chat: rechazó el inicio de sesión anónimo";
// "Twitch no confirmó la entrada al chat de #ana en 15 s: ¿está bien escrito el canal?"
std::string sin_entrada(std::string_view canal, std::chrono::milliseconds limite);
// "Twitch dice que el canal #ana está suspendido: su chat no se puede leer"
std::string canal_suspendido(std::string_view canal);

struct AjustesLector {
    std::string url{URL_CHAT};
    std::chrono::milliseconds limite_conexion{10'000};
    std::chrono::milliseconds silencio{360'000};
    // The waits after the first, second and every later lost connection.
    std::array<std::chrono::milliseconds, 3> esperas{std::chrono::seconds(5), std::chrono::seconds(15),
                                                     std::chrono::seconds(60)};
    // How often a quiet reader looks whether its queue was closed.
    std::chrono::milliseconds revision{1000};
    // How long Twitch has to confirm the JOIN, from the connection's opening.
    std::chrono::milliseconds limite_entrada{15'000};
    // A connection that stayed joined this long forgets the losses before it.
    std::chrono::milliseconds racha_sana{std::chrono::minutes(5)};
    // The clock of every wait and limit (the tests' fake one drives them).
    std::shared_ptr<plataforma::Reloj> reloj = plataforma::reloj_sistema();
    // Where the reports go (`david://alerta` unless a test listens itself).
    std::function<void(obs::alertas::EventoAlerta)> informar = [](obs::alertas::EventoAlerta e) {
        obs::alertas::emitir(e);
    };
};

// The login lines, in order, each sent as a frame of its own.
std::array<std::string, 3> lineas_entrada(std::string_view canal, std::uint32_t numero);
// The anonymous login number for a given clock reading: 10000..99999.
std::uint32_t numero_anonimo(std::int64_t nanosegundos_unix);

// `canal` is already normalised. Runs until the queue closes.
QCoro::Task<void> leer_chat_alertas(std::string canal, obs::alertas::EmisorAlertas emisor, AjustesLector ajustes = {});

// The autoclip chat reader: the same connection, its messages offered to the
// watcher's chat queue (and kept for the agent's chat read), no alerts. Its
// reports go through `ajustes.informar` as Conectado and Caido, which the
// autoclip turns into its own events. Runs until the watcher closes the queue.
QCoro::Task<void> leer_chat_autoclip(std::string canal, EmisorChat chat, AjustesLector ajustes);

}  // namespace chat_twitch
