#pragma once
// The action commands of the front end: the catalogue, the history, the
// fourteen OBS actions in their shared frame, and the audio panel's two.

#include "lib/comandos.hpp"
#include "lib/estados.hpp"

namespace obs::acciones {

void registrar(lib::Tabla& tabla, lib::Estados& estados);

}  // namespace obs::acciones
