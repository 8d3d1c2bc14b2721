#pragma once
// The agent conversation's commands. `registrar` installs the agent state and
// adds their rows; the bodies are public so that tests can call them directly.

#include "lib/comandos.hpp"
#include "lib/estados.hpp"

namespace agente {

void registrar(lib::Tabla& tabla, lib::Estados& estados);

QCoro::Task<lib::Respuesta> david_permiso_cmd(lib::Llamada llamada);
lib::Respuesta david_cuaderno_cmd(const lib::Llamada& llamada);
lib::Respuesta david_cuaderno_olvidar_cmd(const lib::Llamada& llamada);
lib::Respuesta david_conversacion_cargar_cmd(const lib::Llamada& llamada);
lib::Respuesta david_conversacion_guardar_cmd(const lib::Llamada& llamada);
lib::Respuesta david_conversacion_archivar_cmd(const lib::Llamada& llamada);

}  // namespace agente
