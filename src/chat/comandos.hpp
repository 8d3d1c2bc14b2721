#pragma once
// The action chat's commands.

#include "lib/comandos.hpp"
#include "lib/estados.hpp"

namespace chat {

void registrar(lib::Tabla& tabla, lib::Estados& estados);

}  // namespace chat
