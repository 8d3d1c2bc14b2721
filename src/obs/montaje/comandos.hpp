#pragma once
// The front end's scene-building commands: the montage list, mounting the
// whole set-up, and undoing a montage. `registrar` adds their rows to the
// command table; the bodies are public so that tests can call them directly.

#include <QCoroTask>

#include "lib/comandos.hpp"

namespace obs::montaje {

// The progress event of estudio_montar: {hechas, total, escena} after each
// scene is in place.
inline constexpr const char* EVENTO_AVANCE = "david://montaje";

void registrar(lib::Tabla& tabla);

lib::Respuesta estudio_montajes(const lib::Llamada& llamada);
QCoro::Task<lib::Respuesta> estudio_montar(lib::Llamada llamada);
QCoro::Task<lib::Respuesta> estudio_montaje_previsto(lib::Llamada llamada);
QCoro::Task<lib::Respuesta> estudio_deshacer_montaje(lib::Llamada llamada);

}  // namespace obs::montaje
