#pragma once
// The follower listener: one EventSub WebSocket session subscribed to the
// signed-in channel's `channel.follow`, each new follower handed on as an
// alert, kept alive by itself until it is stopped: Twitch's keepalive
// promise; its reconnect requests (the old socket is read until the new
// one's welcome); its close codes, each with its own words (a session closed
// unused, or a reconnect not followed in time, starts again at once with the
// token checked first; the others after a growing wait, which starts again
// from 5 s after a healthy spell). It stops, saying why, when waiting cannot
// help: Twitch revoked the subscription, refused a reconnect, or refused the
// session's renewal for good.

#include <QCoroTask>

#include <functional>
#include <memory>
#include <string>

#include "obs/parada.hpp"
#include "plataforma/reloj.hpp"
#include "twitch_cuenta/direcciones.hpp"
#include "twitch_cuenta/sesion.hpp"

namespace twitch_cuenta {

inline constexpr const char* kDetalleSeguidor = "¡Gracias por seguir!";
inline constexpr const char* kPrefijoCaido = "seguidores: ";
inline constexpr const char* kCuentaDesconectada = "se desconectó la cuenta de Twitch.";

// Where the listener's results go. Each call is made on the back-end thread
// and must not wait.
struct SalidaSeguidores {
    // One new follower (the display name, else the login): offers the alert
    // `seguidor` {quien, "¡Gracias por seguir!"} without waiting; false when
    // it was dropped (queue full or closed).
    std::function<bool(const std::string& quien)> seguidor;
    // True once the alert queue is closed: the listener then ends quietly.
    std::function<bool()> cerrada;
    // A failed attempt, with the text for the streamer ("seguidores: …").
    std::function<void(const std::string& motivo)> caido;
};

// Runs until `parada` is asked to stop (or its slot lets it go) or the queue
// is closed. `sesion` is the session as the engine checked or renewed it; a
// later refresh (hourly check, or Helix answering 401) is stored at once under
// the session lock.
QCoro::Task<void> escuchar_seguidores(SalidaSeguidores salida, BasesTwitch bases, SesionTwitch sesion,
                                      obs::Escucha parada);

// The same on a clock of the caller's (the tests' fake clock drives the
// waits, the silence limits and the hourly check).
QCoro::Task<void> escuchar_seguidores_con(SalidaSeguidores salida, BasesTwitch bases, SesionTwitch sesion,
                                          obs::Escucha parada, std::shared_ptr<plataforma::Reloj> reloj);

}  // namespace twitch_cuenta
