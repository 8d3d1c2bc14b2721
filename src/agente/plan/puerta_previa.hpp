#pragma once
// A plan's OBS steps before its card is shown, put to the last gate as the
// click will put them, reads included and nothing sent: the whole plan is
// played over one model of what OBS holds, in order, so a step the gate
// would keep home half way through the click is never offered with
// «Hacerlo». A step that names what an earlier step makes or changes has its
// settings judged at the click (what it makes OBS hold is weighed here), as
// is a verdict OBS could not be read for. A switch of profile is weighed on
// the profile's own file when OBS runs on this PC; a switch that cannot be
// weighed (a scene collection, a new profile, a profile of an OBS elsewhere)
// is said so on its step's card, and every step after it is left to the
// click, which judges it on what the new one holds.

#include <QCoroTask>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agente/plan/registros.hpp"
#include "obs/puerta_unica.hpp"

namespace obs {
struct EstadoObs;
}

namespace agente::plan {

struct Previa {
    // The first step the gate would refuse, as "paso <n>: <why>".
    std::optional<std::string> rechazo;
    // The steps whose switch is not weighed before the click, and what they switch.
    std::vector<std::pair<std::size_t, obs::puerta_unica::Cambio>> sin_pesar;
};

// Nothing refused and nothing said when OBS is not connected.
QCoro::Task<Previa> previa_en_la_puerta(Plan plan, obs::EstadoObs& estado);

// What a step's card adds when its switch is not weighed.
std::string sin_pesar(obs::puerta_unica::Cambio cambio, bool ingles = false);

}  // namespace agente::plan
