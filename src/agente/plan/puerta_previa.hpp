#pragma once
// A plan's OBS steps before its card is shown, put to the last gate as the
// click will put them, reads included and nothing sent: a step the gate
// would keep home is never offered with «Hacerlo». A step on a source or
// scene an earlier step makes, every step after one that switches profile or
// scene collection, a profile switch after a step that starts or stops the
// replay buffer, or a verdict OBS could not be read for, is left to the
// click, which judges it again.

#include <QCoroTask>

#include <optional>
#include <string>

#include "agente/plan/registros.hpp"

namespace obs {
struct EstadoObs;
}

namespace agente::plan {

// The first step the gate would refuse, as "paso <n>: <why>"; nothing when
// every step may go or OBS is not connected.
QCoro::Task<std::optional<std::string>> rechazo_en_la_puerta(Plan plan, obs::EstadoObs& estado);

}  // namespace agente::plan
