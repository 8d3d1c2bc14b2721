#pragma once
// A quick fix from the app: built from what OBS says now and run at once like
// an approved plan (snapshot for an OBS step, events, journal, history line),
// so it is undone like any plan. Nothing of it stays pending.

#include <QCoroTask>

#include <memory>
#include <string>

#include "agente/plan/ejecutar.hpp"
#include "lib/base/resultado.hpp"
#include "obs/estado.hpp"

namespace agente::mod {

// Fails with the builder's text, before anything is written or changed.
QCoro::Task<lib::Resultado<plan::ResultadoPlan>> arreglo_rapido(std::shared_ptr<obs::EstadoObs> estado,
                                                                std::string tipo, plan::Entorno entorno = {});

}  // namespace agente::mod
