#pragma once
// The bot's running state, one for the process: the slot of the running
// update loop, the link code on offer, and the offset of the next poll.
// Each part has its own async lock; when a start takes both, the slot's first.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/base/cerrojo.hpp"
#include "obs/parada.hpp"

namespace telegram {

// A link code lives ten minutes and takes ten wrong tries; then a new one is
// drawn, so nobody who finds the bot can try the million codes.
inline constexpr std::uint64_t kVidaCodigo = 600;  // seconds
inline constexpr unsigned kFallosPorCodigo = 10;
// A chat that sent this many wrong codes is not heard again in the run.
inline constexpr unsigned kFallosPorChat = 3;

// The last messages of the linked chat kept for the status.
inline constexpr std::size_t kUltimosMensajes = 20;

struct CodigoEnlace {
    std::string texto;        // six digits
    std::uint64_t vence = 0;  // Unix seconds
    unsigned fallos = 0;      // wrong tries against this code
};

struct EstadoTelegram {
    obs::Ranura<> tarea;

    lib::CerrojoAsync cerrojo_codigo;
    std::optional<CodigoEnlace> codigo;

    // The next poll's offset (the last update taken on + 1), kept across runs
    // of the loop; the file beside the settings keeps it across program starts.
    lib::CerrojoAsync cerrojo_offset;
    std::optional<std::int64_t> offset;

    // The last messages in and out of the linked chat, oldest first, for the
    // status. Touched only on the back-end thread and never across a wait.
    std::vector<std::pair<std::string, std::string>> ultimos;  // {de, texto}
};

// A fresh code from the system's random source, valid from `ahora`.
CodigoEnlace nuevo_codigo(std::uint64_t ahora);

}  // namespace telegram
