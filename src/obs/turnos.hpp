#pragma once
// A channel that holds the connection's lock only while a request is on its
// way: each batch, request or look at OBS's events takes a turn in the
// lock's queue and lets it go with the answer, and the waits between them
// (a pause, the wait for OBS's word) hold nothing. For the long waits of a
// clip (up to a minute for OBS's word, a minute more for the file): a scene
// change from the chat or a Stream Deck key goes through meanwhile instead
// of waiting behind it.

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "obs/canal.hpp"
#include "obs/estado.hpp"

namespace obs {

// One turn on the connection: the channel over what the lock guards, and how
// to let the lock go.
struct Turno {
    std::unique_ptr<Canal> canal;
    std::function<void()> soltar;
};
// Waits in the lock's queue for a turn; none when OBS is not connected (or
// no longer the session the channel started on), the lock let go already.
using TomarTurno = std::function<QCoro::Task<std::optional<Turno>>()>;
using Pausar = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

// How long a look at OBS's events holds the lock: long enough to take in
// what already arrived, short enough that no command notices.
inline constexpr std::chrono::milliseconds MIRADA_EVENTOS{10};

// The channel, after a first turn that reads what a channel says of itself
// (OBS's version, whether it runs here); none when OBS is not connected. A
// request whose turn finds OBS gone fails with textos::NO_CONECTADO.
QCoro::Task<std::unique_ptr<Canal>> canal_por_turnos(TomarTurno tomar, Pausar pausar);

// Over the shared live connection, on the process clock; the turns hold only
// the session that was there at the start.
QCoro::Task<std::unique_ptr<Canal>> canal_por_turnos(std::shared_ptr<ConexionCompartida> conexion);

}  // namespace obs
