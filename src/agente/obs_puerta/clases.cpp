/*
 * Sorts a request name into prohibited, read, change or unknown by walking the fixed tables in
 * that order; the first table that holds the name decides.
 */
#include "agente/obs_puerta/clases.hpp"

namespace agente::obs_puerta {

const std::array<std::pair<std::string_view, Riesgo>, 7> CON_RIESGO = {{
    {"RemoveScene", Riesgo::borra},
    {"RemoveInput", Riesgo::borra},
    {"RemoveSceneItem", Riesgo::borra},
    {"RemoveSourceFilter", Riesgo::borra},
    {"StopStream", Riesgo::corta},
    {"StartStream", Riesgo::emite},
    {"ToggleStream", Riesgo::corta},
}};

ClasePeticion clasificar_peticion(std::string_view peticion) {
    using T = ClasePeticion::Tipo;
    for (const auto& p : PROHIBIDAS)
        if (p.peticion == peticion) return {T::prohibida, Riesgo::cambia, p.motivo};
    for (const auto& l : LECTURAS)
        if (l == peticion) return {T::lectura};
    // Comes before CAMBIOS, where a match gives the plain Riesgo::cambia: "StopStream" has to
    // match here to come back as Riesgo::corta.
    for (const auto& [nombre, riesgo] : CON_RIESGO)
        if (nombre == peticion) return {T::escritura, riesgo};
    for (const auto& c : CAMBIOS)
        if (c == peticion) return {T::escritura, Riesgo::cambia};
    return {T::desconocida};
}

}  // namespace agente::obs_puerta
