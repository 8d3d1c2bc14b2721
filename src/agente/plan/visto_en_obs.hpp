#pragma once
// What OBS shows of a request that a kill caught on its way, read before it
// is sent again: the plan's step in flight, and the undo's own request.

#include <QCoroTask>

#include <optional>

#include "agente/tipos/inverso.hpp"
#include "obs/canal.hpp"

namespace agente::plan {

// The read that tells whether a creation or a rename on its way got done:
// what its undo would act on is there. Nothing for an undo that writes a
// value back (sending it again is harmless either way).
std::optional<obs::Pedido> lectura_de_existencia(const PeticionGuardada& vuelta);

// Whether OBS already shows the undo's own request `g` done, for the one a
// kill caught on its way: a removal or a rename back whose object is gone,
// a filter put back that is there, an output in the state it asks. Nothing
// when OBS cannot tell (a value written back, which goes again harmlessly)
// or cannot be read (`leido` false).
QCoro::Task<std::optional<bool>> ya_en_obs(obs::Canal& canal, const PeticionGuardada& g, bool& leido);

}  // namespace agente::plan
