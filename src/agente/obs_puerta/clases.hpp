#pragma once
// The gate in front of every obs-websocket request the model names: a read,
// a change with its risk, a request that is never sent (with the reason the
// model is told), or a name the program does not use. Fixed tables, exact
// names: case counts, nothing is trimmed, so "getversion" or " GetVersion"
// is unknown and an unknown name is never sent as a change.

#include <array>
#include <string_view>
#include <utility>

#include "agente/tipos/riesgo.hpp"
#include "obs/politica_peticiones.hpp"

namespace agente::obs_puerta {

struct ClasePeticion {
    enum class Tipo { lectura, escritura, prohibida, desconocida };
    Tipo tipo = Tipo::desconocida;
    Riesgo riesgo = Riesgo::cambia;  // for escritura
    std::string_view motivo;         // for prohibida: static text
    bool operator==(const ClasePeticion&) const = default;
};

// The lists are the last gate's own (obs/politica_peticiones.hpp): what the
// model is told here is what the gate would do with the request.
using Prohibida = obs::politica_peticiones::Prohibida;
inline constexpr const auto& PROHIBIDAS = obs::politica_peticiones::PROHIBIDAS;
inline constexpr const auto& LECTURAS = obs::politica_peticiones::LECTURAS;
inline constexpr const auto& CAMBIOS = obs::politica_peticiones::CAMBIOS;
// The gate's changes with a risk of their own, and that risk.
extern const std::array<std::pair<std::string_view, Riesgo>, 7> CON_RIESGO;

ClasePeticion clasificar_peticion(std::string_view peticion);

}  // namespace agente::obs_puerta
