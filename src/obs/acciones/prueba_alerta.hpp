#pragma once
// The receipt of a test alert shown on the alerts layer.

#include <cstdint>
#include <string_view>

#include "obs/acciones/ejecutar.hpp"
#include "obs/acciones/recibo.hpp"
#include "obs/error.hpp"

namespace obs::acciones {

// `tipo` is the alert kind's text ("raid", "donacion"…). A failure passes
// through unchanged.
ResultadoRecibo recibo_probar_alerta(const ResultadoObs<void>& resultado, std::string_view tipo, std::uint64_t cuando);

}  // namespace obs::acciones
