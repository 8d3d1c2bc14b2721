#pragma once
// The one road of the account, notices, usage and start-up calls to the cloud
// API: make sure the device is signed up, send the request with its token and
// turn every failure into one Spanish text for the user. Nothing is retried,
// cached or written here.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "lib/base/resultado.hpp"

namespace nube {

inline constexpr const char* kSinNube = "Esta versión de david no se conecta con la nube.";
inline constexpr const char* kSinToken = "La IA de david todavía no conecta. Prueba en un rato.";
inline constexpr const char* kSinConexion = "No pude conectar con david. ¿Hay internet?";

// GET base+ruta without a body, POST with it (the JSON value null included).
QCoro::Task<lib::Resultado<nlohmann::json>> peticion(std::string ruta, std::optional<nlohmann::json> cuerpo = {});

}  // namespace nube
