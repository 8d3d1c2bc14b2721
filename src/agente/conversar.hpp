#pragma once
// The body of david_conversar: one agent turn when the cloud AI can be
// reached, else the action chat's rule-based decision; and the one JSON
// object the front end reads either way.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "agente/plan/estado.hpp"
#include "agente/turno.hpp"
#include "lib/base/resultado.hpp"

namespace obs {
struct EstadoObs;
}

namespace agente {

// {"tipo": "agente", texto, plan, miradas, apuntado, modelo, consumo,
// tiempos, contexto, permiso, chequeo}, in this order, absent parts as null.
nlohmann::ordered_json respuesta_agente(const ResultadoTurno& r);

// The answer object, or the failed turn's text unchanged.
QCoro::Task<lib::Resultado<nlohmann::ordered_json>> conversar(std::shared_ptr<obs::EstadoObs> obs,
                                                             std::shared_ptr<EstadoAgente> agente,
                                                             std::vector<Vuelta> historial, std::string mensaje);

}  // namespace agente
