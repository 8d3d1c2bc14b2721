#pragma once
// Adding a Streamlabs or StreamElements alert widget to a scene as a browser
// source, over the main OBS connection and under its lock from start to end.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

#include "lib/base/resultado.hpp"
#include "obs/alertas/externa.hpp"
#include "obs/estado.hpp"

namespace obs::mod {

struct RespuestaAlertaExterna {
    alertas::ProveedorAlertas proveedor;
    std::string fuente;
    std::string escena;
    std::string direccion;  // masked
    bool verificado = false;
};

nlohmann::ordered_json escribir_respuesta(const RespuestaAlertaExterna& r);

// The settings of the new browser source.
nlohmann::json ajustes_fuente(std::string_view direccion);

QCoro::Task<lib::Resultado<RespuestaAlertaExterna>> conectar_externa(std::shared_ptr<EstadoObs> obs,
                                                                     std::optional<std::string> escena,
                                                                     std::string url);

}  // namespace obs::mod
