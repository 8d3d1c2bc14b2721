/*
 * Settles the one pending permission request. It leaves the shared state under its own lock, and
 * then its reads join the allowed set under a second lock, so of two answers arriving together
 * only one can find the request.
 */
#include "agente/permiso.hpp"

namespace agente {

std::vector<std::string> conjunto_ordenado(const std::set<std::string>& conjunto) {
    // std::set<std::string> already keeps its members in byte order.
    return {conjunto.begin(), conjunto.end()};
}

QCoro::Task<lib::Resultado<std::vector<std::string>>> responder_permiso(EstadoAgente& estado, std::string id,
                                                                        bool aceptar) {
    std::optional<PeticionPermiso> pedida;
    {
        auto guardia = co_await estado.cerrojo_peticion_permiso.tomar();
        // A move alone would leave the optional engaged; exchanging it for nullopt is what empties
        // the shared slot.
        pedida = std::exchange(estado.peticion_permiso, std::nullopt);
    }
    if (!pedida || pedida->id != id) co_return lib::falla(std::string(PERMISO_NO_ACTIVO));
    auto guardia = co_await estado.cerrojo_permitidas.tomar();
    if (aceptar)
        for (const auto& l : pedida->lecturas) estado.permitidas.insert(l.id);
    // Copied while the second lock is still held; a refusal gets the set unchanged.
    co_return conjunto_ordenado(estado.permitidas);
}

}  // namespace agente
