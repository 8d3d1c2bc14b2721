/*
 * Connects a test to the harness's OBS, storing the client before building the channel from it; a
 * failed connection is recorded and returns false.
 */
#include "soporte/canal_real.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "soporte/tarea.hpp"

namespace prueba {

bool CanalReal::conectar(const ObsReal& real) {
    using namespace std::chrono_literals;
    auto c = correr(obs::cliente::conectar(real.url, real.contrasena), 60s);
    if (!c.ok()) {
        ADD_FAILURE() << c.error().mensaje;
        return false;
    }
    cliente.emplace(std::move(c).valor());
    canal = obs::canal_de(*cliente);
    return true;
}

}  // namespace prueba
