#pragma once
// PC actions on running programs rather than on settings: clearing the
// desktop (and bringing the windows back), restarting OBS, and OBS's
// Windows priority (and putting it back). Blocking: callers run them on the
// pool for blocking work; the restart may hold its thread for half a minute.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "agente/pc/acciones.hpp"
#include "lib/base/resultado.hpp"

namespace agente::pc {

// The actions of this file by name ("ordenar_ventanas", "restaurar_ventanas",
// "reiniciar_obs", "prioridad_obs", "prioridad_valor"); nothing for any other
// name, which the caller handles itself.
std::optional<lib::Resultado<ResultadoPc>> cambiar_ventanas_obs(std::string_view nombre,
                                                                const nlohmann::json& argumentos, bool activar);

// Minimises every window but those of OBS, this program, its web view and
// the Windows shell; the undo brings exactly those windows back.
lib::Resultado<ResultadoPc> ordenar_ventanas();
lib::Resultado<ResultadoPc> restaurar_ventanas(const nlohmann::json& argumentos);

// Closes OBS the way its close button does and opens the same program again.
// It closes nothing it could not open again, and only one OBS: with several
// running it cannot tell which one this program talks to, so it refuses.
lib::Resultado<ResultadoPc> reiniciar_obs();

// The Windows priority class of every obs64 process. `clase` is one that
// PowerShell names ("Normal", "AboveNormal"…); the answer names the class
// Windows really has afterwards, and the undo the one it had before.
lib::Resultado<ResultadoPc> poner_prioridad_obs(std::string_view clase);

// The class an action's arguments ask for: `prioridad` ("normal",
// "por_encima") of prioridad_obs, `valor` ("High", "AboveNormal",
// "BelowNormal", "Normal") of its undo. Nothing for anything else.
std::optional<std::string_view> clase_pedida(std::string_view nombre, const nlohmann::json& argumentos);

// The priority script for one of the accepted classes.
std::string guion_prioridad(std::string_view clase);

// The process image's file name, ASCII lower-cased ("obs64.exe").
std::string nombre_de_imagen(std::string_view ruta);

}  // namespace agente::pc
