#pragma once
// Scene building's commands of the front end.

#include "lib/comandos.hpp"
#include "lib/estados.hpp"

namespace obs::montaje {

void registrar(lib::Tabla& tabla, lib::Estados& estados);

}  // namespace obs::montaje
