#pragma once
// The bot's running state, one for the process: the slot of the running
// update loop, the link code on offer, and the offset of the next poll.
// Each part has its own async lock; when a start takes both, the slot's first.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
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
// A chat that sent this many wrong codes is not heard again while the code it
// guessed at lives (restarts of the bot included).
inline constexpr unsigned kFallosPorChat = 3;
// Chats counted at once; past this a new chat is not counted (the limit per
// code still holds), so a flood of strangers cannot grow the state.
inline constexpr std::size_t kChatsConIntentos = 4096;

// The last messages of the linked chat kept for the status.
inline constexpr std::size_t kUltimosMensajes = 20;

struct CodigoEnlace {
    std::string texto;        // six digits
    std::uint64_t vence = 0;  // Unix seconds
    unsigned fallos = 0;      // wrong tries against this code
};

// Wrong codes of one chat, forgotten at `vence` (the end of the code's life
// it first guessed at).
struct IntentosChat {
    unsigned fallos = 0;
    std::uint64_t vence = 0;  // Unix seconds
};

struct EstadoTelegram {
    obs::Ranura<> tarea;

    lib::CerrojoAsync cerrojo_codigo;
    std::optional<CodigoEnlace> codigo;
    std::map<std::int64_t, IntentosChat> intentos;  // under cerrojo_codigo too

    // The next poll's offset (the last update taken on + 1), kept across runs
    // of the loop; the file beside the settings keeps it across program starts.
    lib::CerrojoAsync cerrojo_offset;
    std::optional<std::int64_t> offset;

    // The last messages in and out of the linked chat, oldest first, for the
    // status. Touched only on the back-end thread and never across a wait.
    std::vector<std::pair<std::string, std::string>> ultimos;  // {de, texto}

    // While Telegram makes the bot wait (flood control): until when, Unix
    // seconds. Back-end thread only.
    std::optional<std::uint64_t> espera;

    // Telegram refuses sendMessage until then (a flood wait it gave), for the
    // loop's answers and the live warnings alike: a call inside the wait
    // only earns another. Back-end thread only.
    std::chrono::steady_clock::time_point envio_libre{};
    std::uint64_t envio_libre_unix = 0;
};

// A fresh code from the system's random source, valid from `ahora`.
CodigoEnlace nuevo_codigo(std::uint64_t ahora);

}  // namespace telegram
