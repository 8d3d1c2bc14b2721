#pragma once
// The gate in front of every obs-websocket request the model names: a read,
// a change with its risk, a request that is never sent (with the reason the
// model is told), or a name the program does not use. Fixed tables, exact
// names: case counts, nothing is trimmed, so "getversion" or " GetVersion"
// is unknown and an unknown name is never sent as a change.

#include <array>
#include <string_view>
#include <utility>

#include "agente/comun/riesgo.hpp"

namespace agente::obs_puerta {

struct ClasePeticion {
    enum class Tipo { lectura, escritura, prohibida, desconocida };
    Tipo tipo = Tipo::desconocida;
    Riesgo riesgo = Riesgo::cambia;  // for escritura
    std::string_view motivo;         // for prohibida: static text
    bool operator==(const ClasePeticion&) const = default;
};

struct Prohibida {
    std::string_view peticion;
    std::string_view motivo;
};

extern const std::array<Prohibida, 20> PROHIBIDAS;
extern const std::array<std::string_view, 49> LECTURAS;
extern const std::array<std::pair<std::string_view, Riesgo>, 7> CON_RIESGO;
extern const std::array<std::string_view, 49> CAMBIOS;

ClasePeticion clasificar_peticion(std::string_view peticion);

}  // namespace agente::obs_puerta
