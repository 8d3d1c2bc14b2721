#pragma once
// The streamer's answer to the agent's permission request: the reads asked
// for join the allowed ones (for as long as the program runs) when accepted;
// the request is gone after its first answer, right or wrong.

#include <QCoroTask>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "agente/plan/estado.hpp"
#include "lib/base/resultado.hpp"

namespace agente {

inline constexpr std::string_view PERMISO_NO_ACTIVO = "Esa petición de permiso ya no está activa.";

// Copies of the set's members, in ascending byte order.
std::vector<std::string> conjunto_ordenado(const std::set<std::string>& conjunto);

// Takes the pending request out (whatever `id` says); when its id is `id`,
// adds its reads to the allowed ones if `aceptar`, and answers every allowed
// read, sorted. Fails with "Esa petición de permiso ya no está activa." when
// there was no request or its id differs. Holds one lock at a time, never
// across a wait.
QCoro::Task<lib::Resultado<std::vector<std::string>>> responder_permiso(EstadoAgente& estado, std::string id,
                                                                        bool aceptar);

}  // namespace agente
