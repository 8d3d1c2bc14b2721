/*
 * Asks OBS for a source's filter list in one request and reduces the answer to the filter names. A
 * failed request hands its error on, so an empty list means an answer without readable names.
 */
#include "obs/audio/filtros.hpp"

#include "obs/leer.hpp"

namespace obs::audio {

std::vector<std::string> leer_filtros(const nlohmann::json& respuesta) {
    std::vector<std::string> nombres;
    for (const auto& f : leer::lista(respuesta, "filters"))
        if (auto n = leer::texto(f, "filterName")) nombres.push_back(std::move(*n));
    return nombres;
}

QCoro::Task<ResultadoObs<std::vector<std::string>>> filtros_de_fuente(Canal& canal, std::string fuente) {
    Pedido peticion_20 = pedido("GetSourceFilterList", {{"sourceName", fuente}});
    auto r = co_await canal.una(std::move(peticion_20));
    if (!r.ok()) co_return lib::falla(r.error());
    co_return leer_filtros(*r);
}

}  // namespace obs::audio
