/*
 * Declares the function that adds the kit's undo command to the table.
 */
#pragma once

#include "lib/comandos.hpp"

namespace estudio::a_medida {

void registrar(lib::Tabla& tabla);

}  // namespace estudio::a_medida
