#pragma once
// Whether a game watched by anti-cheat software, or its anti-cheat service,
// runs right now, and the refusal the streamer reads when an action would
// touch it.

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plataforma {
class Reloj;
}

namespace guardas {

struct JuegoDetectado {
    std::string nombre;
    bool antitrampas = false;
    bool operator==(const JuegoDetectado&) const = default;
};

// One row of the two tables: a process name in its compared form (lower case,
// no ".exe") and what the streamer calls it.
struct ProcesoVigilado {
    std::string_view proceso;
    std::string_view nombre;
};

// Games first, then the anti-cheat services: the first row of the first table
// that runs decides, whatever order the system lists the processes in.
extern const std::vector<ProcesoVigilado> kJuegos;
extern const std::vector<ProcesoVigilado> kAntitrampas;

// How long a check's answer is reused.
inline constexpr std::chrono::seconds kVidaCache{3};

// The names of the running processes, or nothing when they could not be read.
using ListaProcesos = std::function<std::optional<std::vector<std::string>>()>;

// What one user of the check remembers: the last result for 3 seconds. Each
// user (the action chat, the agent's read) owns one for the whole process.
struct CacheJuego {
    std::mutex cerrojo;
    std::optional<std::chrono::steady_clock::time_point> cuando;
    std::optional<JuegoDetectado> resultado;
    bool lista_leida = true;  // the last check could read the process list

    // The monotonic clock of the 3 seconds; none: the process clock.
    plataforma::Reloj* reloj = nullptr;
    // Where the names come from; empty: lista_tasklist.
    ListaProcesos listar;
};

// The image names of the running processes from the system's tasklist tool;
// nothing when the list cannot be had (tool missing, failed to start, too
// slow, ended with an error or wrote more than we keep).
std::optional<std::vector<std::string>> lista_tasklist();

// The first field of each line of tasklist's CSV output ("obs64.exe").
std::vector<std::string> leer_tasklist(std::string_view salida);

// A process name as the tables hold them: trimmed, lower case (full Unicode
// mapping), without the ".exe" ending however often it repeats.
std::string nombre_comparable(std::string_view proceso);

// The decision over a list of names, without cache.
std::optional<JuegoDetectado> detectar(const std::vector<std::string>& procesos);

// The check. Blocking. A process list that cannot be read counts as nothing
// running here; callers that must not act blind ask `juego_o_ciego`.
std::optional<JuegoDetectado> juego_protegido(CacheJuego& cache);

// For an action that needs the game closed: the game found, nothing, or that
// the process list could not be read, which such an action treats as a game
// running (it fails closed).
struct Veredicto {
    std::optional<JuegoDetectado> juego;
    bool ciego = false;  // the list could not be read
};
Veredicto juego_o_ciego(CacheJuego& cache);

std::string negativa(const JuegoDetectado& juego, std::string_view cosa);

// The refusal when the process list could not be read.
std::string negativa_ciega(std::string_view cosa);

// The refusal a verdict calls for, or nothing when the action may go ahead.
std::optional<std::string> negativa_de(const Veredicto& veredicto, std::string_view cosa);

}  // namespace guardas
