#pragma once
// Showing one alert on the alerts layer: OBS's browser-source plugin passes
// the event `david-alerta` to every browser source, and the alerts page shows
// it. The texts are cleaned and cut on the way (they may come from a viewer).

#include <QCoroTask>

#include <string>
#include <string_view>

#include "obs/alertas/tipos.hpp"
#include "obs/canal.hpp"
#include "obs/cliente.hpp"
#include "obs/error.hpp"

namespace obs::alertas {

inline constexpr std::size_t LARGO_QUIEN = 40;     // characters, not bytes
inline constexpr std::size_t LARGO_DETALLE = 120;

inline constexpr std::string_view SIN_OBS_BROWSER =
    "Este OBS no tiene el complemento de fuentes de navegador (obs-browser), y sin él las alertas de david no "
    "se pueden enseñar.";

// White space off both ends, control characters out, the first `n` left.
std::string limpiar_texto(std::string_view texto, std::size_t n);

// The requestData of the vendor request that shows `alerta`.
nlohmann::json peticion_mostrar(const Alerta& alerta);

// OBS's refusal of the vendor request, when it names the vendor, means the
// plugin is missing; every other error stays as it came.
ErrorObs error_de_mostrar(ErrorObs error);

// Sends the alert to the layer on `cliente` (used alone for the call).
QCoro::Task<ResultadoObs<void>> mostrar_alerta(ClienteObs& cliente, Alerta alerta);
// The same over a channel (the action chat's handlers).
QCoro::Task<ResultadoObs<void>> mostrar_alerta(Canal& canal, Alerta alerta);

}  // namespace obs::alertas
