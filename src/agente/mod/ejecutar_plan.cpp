/*
 * Takes a pending plan out of the agent's shared map, hands it to plan::correr_plan and settles
 * its fate from the answer: back into the map when `motivo` is set, otherwise cleared from the
 * chat's waiting slot.
 */
#include "agente/mod/ejecutar_plan.hpp"

#include <variant>

namespace agente::mod {

QCoro::Task<lib::Resultado<plan::ResultadoPlan>> ejecutar_plan(std::shared_ptr<obs::EstadoObs> estado,
                                                               std::shared_ptr<EstadoAgente> agente, std::string id,
                                                               std::optional<std::string> palabra,
                                                               plan::Entorno entorno) {
    if (!agente) co_return lib::falla(std::string(YA_NO_ESTA));
    std::optional<plan::Plan> tomado;
    {
        // The guard lives only in this block, so the map is free while the plan runs. Finding and
        // erasing under one hold means that of two calls with the same id just one gets the plan.
        auto g = co_await agente->cerrojo_planes.tomar();
        auto it = agente->planes.find(id);
        if (it != agente->planes.end()) {
            tomado = std::move(it->second);
            agente->planes.erase(it);
        }
    }
    if (!tomado) co_return lib::falla(std::string(YA_NO_ESTA));
    // Kept because the run consumes the original, while the give-back and the chat check below
    // still need it.
    const plan::Plan copia = *tomado;

    plan::ResultadoPlan r = co_await plan::correr_plan(std::move(estado), std::move(*tomado), std::move(palabra),
                                                       std::move(entorno));
    if (r.motivo) {
        // Refused before anything changed: the plan stays for another try.
        auto g = co_await agente->cerrojo_planes.tomar();
        agente->planes.emplace(copia.id, copia);
        co_return r;
    }
    // A plan shown in the chat channel and run from anywhere stops waiting there.
    auto g = co_await agente->cerrojo_pendiente_chat.tomar();
    if (agente->pendiente_chat) {
        if (const auto* p = std::get_if<plan::Plan>(&*agente->pendiente_chat); p && p->id == copia.id) {
            agente->pendiente_chat.reset();
        }
    }
    co_return r;
}

}  // namespace agente::mod
