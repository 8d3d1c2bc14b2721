#pragma once
// Switching programs that start with Windows on or off: Run values (also the
// machine's 32-bit ones) and Startup folder items. Only the approval record
// Windows keeps for each under StartupApproved is written, never the Run
// value or the item itself: the program stays in Windows' list and can be
// switched back. A program of the current user is switched in the user's
// registry; one of the machine (or of all users' Startup folder) through
// reg.exe with Windows' permission prompt.
//
// Blocking: run on the pool for blocking work.

#include <nlohmann/json.hpp>

#include "agente/pc/acciones.hpp"
#include "lib/base/resultado.hpp"

namespace agente::pc {

// `programa` or `programas` (1 to 20 names, each resolved against the start-up
// programs' names; with `origen`, as nombre_origen names it, only among the
// programs from there), all set to `activar`. Succeeds when at least one changed;
// the names not found or not changed are told after "; ". The undo puts back
// exactly the programs changed.
lib::Resultado<ResultadoPc> cambiar_inicio(const nlohmann::json& argumentos, bool activar);

// The undo of several: `cambios` [{"programa", "activar", "origen"?}, …],
// each back to its own state. No undo of its own.
lib::Resultado<ResultadoPc> volver_inicio(const nlohmann::json& argumentos);

}  // namespace agente::pc
