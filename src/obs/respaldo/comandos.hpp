#pragma once
// The snapshot commands. `registrar` adds their rows to the command table; the
// bodies are public so that tests can call them directly.

#include <QCoroTask>

#include "lib/comandos.hpp"

namespace obs::respaldo {

void registrar(lib::Tabla& tabla, lib::Estados& estados);

QCoro::Task<lib::Respuesta> obs_respaldar(lib::Llamada llamada);
lib::Respuesta obs_respaldos(const lib::Llamada& llamada);
QCoro::Task<lib::Respuesta> obs_restaurar(lib::Llamada llamada);

}  // namespace obs::respaldo
