#pragma once
// The program's own connection to the harness's real OBS, and the channel
// over it that every request of the program takes (its last gate included),
// for the real-OBS tests that send through the program as it runs.

#include <memory>
#include <optional>

#include "obs/canal.hpp"
#include "obs/cliente.hpp"
#include "soporte/obs_real.hpp"

namespace prueba {

struct CanalReal {
    std::optional<obs::ClienteObs> cliente;
    std::unique_ptr<obs::Canal> canal;

    // Connects to `real` within a minute; a failure fails the calling test
    // and leaves `canal` empty.
    bool conectar(const ObsReal& real);
};

}  // namespace prueba
