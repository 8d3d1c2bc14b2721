#pragma once
// The agent's reads of Windows: a fixed table of looks, each answered as
// text for the model. Nothing here changes the PC. Blocking: the turn runs
// each read on the pool for blocking work.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace agente::pc {

// The reads that need no permission, in the order offered to the model.
inline constexpr std::array<std::string_view, 11> LECTURAS_LIBRES = {
    "resumen", "juego", "energia", "inicio", "ajustes_juego", "procesos",
    "disco",   "crasheos", "audio", "programas", "buscar_programa"};

struct Lectura {
    std::string texto;
    std::vector<std::string> ids;  // winget package ids a `buscar_programa` read found, in table order
};

// One free read. Never fails: every problem is the answer's text. `consulta`
// is what to look for in winget (empty when the model gave none).
Lectura mirar(std::string_view que, std::string_view consulta);

// One read the streamer has allowed.
std::string mirar_con_permiso(std::string_view que);

// The "juego" read alone (the turn's context opens with it).
std::string mirar_juego();

}  // namespace agente::pc
