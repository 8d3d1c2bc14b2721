#pragma once
// The plan «Activar clips» offers when OBS has the replay buffer switched off
// in its settings: OBS reads that setting only when it starts, so turning it
// on from outside takes the profile setting, a restart and the start of the
// buffer. Offered as a plan card: nothing runs until the streamer approves it.

#include "agente/plan/registros.hpp"
#include "lib/base/resultado.hpp"

namespace agente::plan {

// The buffer in the simple output mode's profile with 30 s, a restart of OBS
// (refused while streaming or recording), then the buffer switched on.
// Refused when OBS is not connected.
lib::Resultado<Plan> plan_activar_clips(bool obs_conectado);

}  // namespace agente::plan
