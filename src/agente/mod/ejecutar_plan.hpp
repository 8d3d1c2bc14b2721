#pragma once
// The command side of a plan run: the plan is taken out of the pending ones
// for as long as it runs (so the same plan never runs twice at once), given
// back when the run was refused before its first step, and dropped from the
// chat channel's waiting item once it ran.

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "agente/estado.hpp"
#include "agente/plan/ejecutar.hpp"
#include "lib/base/resultado.hpp"
#include "obs/estado.hpp"

namespace agente::mod {

inline constexpr std::string_view YA_NO_ESTA = "Ese plan ya no está: pídemelo otra vez.";

// Fails only when `id` is not pending (never shown, run already, or running).
QCoro::Task<lib::Resultado<plan::ResultadoPlan>> ejecutar_plan(std::shared_ptr<obs::EstadoObs> estado,
                                                               std::shared_ptr<EstadoAgente> agente, std::string id,
                                                               std::optional<std::string> palabra,
                                                               plan::Entorno entorno = {});

}  // namespace agente::mod
