#pragma once
// Plan steps on the PC: the action looked up in the PC action table, its
// arguments checked the way the action will read them, the card text, the
// risk and the flags. And, for the undo, which undo records each action can
// leave, so that an edited journal cannot run a different action.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

#include "agente/pc/acciones.hpp"
#include "agente/plan/validar.hpp"
#include "lib/base/resultado.hpp"

namespace agente::plan {

// The row of that exact name, internal rows included.
const pc::AccionPc* buscar_accion_pc(std::string_view nombre);

// The boolean `activar`, or "falta `activar` (true o false)".
lib::Resultado<bool> leer_activar(const nlohmann::json& argumentos);

// One `pc` step (the compiler of the plan validation's `pc` kind).
lib::Resultado<Paso> compilar_pc(const PasoCrudo& crudo, std::size_t n, Trabajo& trabajo, const Contexto& contexto);

// True when running `accion` can leave an undo record named `inverso`.
bool inverso_de_accion(std::string_view accion, std::string_view inverso);

// True when the step `paso` can leave the undo record `inverso` with those
// arguments: its name (inverso_de_accion), and where the arguments say what
// is touched, only what that step touches: the registry values of its own
// switch, and a power plan removed only after a change to Máximo rendimiento
// (the copy that change makes).
bool inverso_de_paso(const accion::Pc& paso, std::string_view inverso, const nlohmann::json& argumentos);

}  // namespace agente::plan
