#include "agente/mod/arreglo_rapido.hpp"

#include "agente/arreglo.hpp"

namespace agente::mod {

QCoro::Task<lib::Resultado<plan::ResultadoPlan>> arreglo_rapido(std::shared_ptr<obs::EstadoObs> estado,
                                                                std::string tipo, plan::Entorno entorno) {
    auto armado = armar_arreglo(estado, std::move(tipo), entorno.ahora);
    auto hecho = co_await std::move(armado);
    if (!hecho.ok()) co_return lib::falla(hecho.error());
    // No typed word: the catalogue action of a frames fix gets "si".
    auto corrida = plan::correr_plan(std::move(estado), std::move(hecho).valor(), std::nullopt, std::move(entorno));
    co_return co_await std::move(corrida);
}

}  // namespace agente::mod
