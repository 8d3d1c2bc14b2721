#pragma once

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "lib/comandos.hpp"

namespace cuenta {

// The account commands (all asynchronous, one cloud request each).
void registrar(lib::Tabla& tabla);

// The cloud command frame's last step, shared with the notices and usage
// commands: one request (GET without a body, POST with it), answered with the
// cloud's JSON unchanged or with the request's error text.
QCoro::Task<lib::Respuesta> reenviar(std::string ruta, std::optional<nlohmann::json> cuerpo);

}  // namespace cuenta
