#pragma once
// Whether an OBS step the model proposed may stand in a plan, and the step it
// compiles to: only changing requests, no struck-out values, settings only
// from each kind's list, local paths only, and scene and source names matched
// against the ones OBS has (or earlier steps create). Nothing is sent to OBS
// here.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agente/plan/validar.hpp"

namespace agente::plan {

// Nothing when the request's data may be sent; the refusal otherwise. Also
// used on the data of the agent's read requests.
std::optional<std::string> revisar_datos(std::string_view peticion, const nlohmann::json& datos);

// The 13 requests that address one scene item.
bool es_peticion_de_elemento(std::string_view peticion);

// The known name `nombre` stands for, or "no hay ninguna <clase> «…». Las que
// hay: «…», «…»" (the first 30).
lib::Resultado<std::string> resolver_nombre_obs(std::string_view nombre, const std::vector<std::string>& conocidos,
                                                std::string_view clase);

// The card of a step that switches OBS to, or creates, the profile or scene
// collection OBS names `nombre`: what it is and what goes with it (a
// profile's stream server and key and its recording folder), in Spanish or
// in English. Nothing for any other request.
std::optional<std::string> tarjeta_perfil(std::string_view peticion, std::string_view nombre, bool ingles = false);

// The compiler of `obs` steps for the plan validation.
lib::Resultado<Paso> compilar_obs(const PasoCrudo& crudo, std::size_t n, Trabajo& trabajo, const Contexto& contexto);

// Every OBS request a plan step may send, checked again: the class (a change,
// never a forbidden or unknown request) and the data. For steps that come
// back from a journal, where the file may have been edited.
std::optional<std::string> revisar_peticion_guardada(std::string_view peticion, const nlohmann::json& datos);

}  // namespace agente::plan
