#pragma once
// Whether a game watched by anti-cheat software, or its anti-cheat service,
// runs right now, and the refusal the streamer reads when an action would
// touch it.

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace guardas {

struct JuegoDetectado {
    std::string nombre;
    bool antitrampas = false;
    bool operator==(const JuegoDetectado&) const = default;
};

// What one user of the check remembers: the last result for 3 seconds.
struct CacheJuego {
    std::mutex cerrojo;
    std::optional<std::chrono::steady_clock::time_point> cuando;
    std::optional<JuegoDetectado> resultado;
    bool lista_leida = true;  // the last check could read the process list
};

// The image names of the running processes from the system's tasklist tool;
// nothing when the list cannot be had (tool missing, failed, too slow).
std::optional<std::vector<std::string>> lista_tasklist();

// The check. Blocking. A process list that cannot be read counts as nothing
// running here; callers that must not act blind ask `juego_o_ciego`.
std::optional<JuegoDetectado> juego_protegido(CacheJuego& cache);

// For an action that needs the game closed: the game found, nothing, or the
// refusal text when the process list could not be read (fails closed).
struct Veredicto {
    std::optional<JuegoDetectado> juego;
    bool ciego = false;  // the list could not be read
};
Veredicto juego_o_ciego(CacheJuego& cache);

std::string negativa(const JuegoDetectado& juego, std::string_view cosa);

}  // namespace guardas
