#pragma once
// The model client's commands: the AI status and the user's vendor key, and
// the cost report. `registrar` adds their rows; the bodies are public so that
// tests can call them directly.

#include "lib/comandos.hpp"

namespace agente::proveedor {

void registrar(lib::Tabla& tabla);

lib::Respuesta ia_estado_cmd(const lib::Llamada& llamada);
lib::Respuesta ia_guardar_clave_cmd(const lib::Llamada& llamada);
lib::Respuesta ia_olvidar_clave_cmd(const lib::Llamada& llamada);
lib::Respuesta costos_informe_cmd(const lib::Llamada& llamada);

}  // namespace agente::proveedor
