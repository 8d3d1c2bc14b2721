#pragma once
// The snapshot commands. `registrar` adds their rows to the command table; the
// bodies are public so that tests can call them directly.

#include <QCoroTask>

#include <string>

#include "lib/comandos.hpp"

namespace obs::respaldo {

void registrar(lib::Tabla& tabla, lib::Estados& estados);

QCoro::Task<lib::Respuesta> obs_respaldar(lib::Llamada llamada);
lib::Respuesta obs_respaldos(const lib::Llamada& llamada);
QCoro::Task<lib::Respuesta> obs_restaurar(lib::Llamada llamada);

// The answer of an undo or restore that stopped at a file without david's
// tag: {tipo: "confirmarAjeno", archivo, aviso}. The page asks the streamer
// and calls again with confirmarAjeno set to the file's name.
lib::Respuesta confirmar_ajeno(const std::string& archivo, const std::string& aviso);

}  // namespace obs::respaldo
