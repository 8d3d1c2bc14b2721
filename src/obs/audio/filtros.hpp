#pragma once
// The names of an input's filters, in OBS's order.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "obs/canal.hpp"
#include "obs/error.hpp"

namespace obs::audio {

// One "GetSourceFilterList" for `fuente`.
QCoro::Task<ResultadoObs<std::vector<std::string>>> filtros_de_fuente(Canal& canal, std::string fuente);
// The same from an answer in hand: the text "filterName" of each object of
// "filters"; other entries are skipped, a missing list is empty.
std::vector<std::string> leer_filtros(const nlohmann::json& respuesta);

}  // namespace obs::audio
