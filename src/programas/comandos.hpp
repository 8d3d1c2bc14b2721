#pragma once
// The PC tab's commands: installed programs (list, propose, open), winget
// (search, install), Windows Update, and whether a protected game runs.

#include "lib/comandos.hpp"

namespace programas {

void registrar(lib::Tabla& tabla);

}  // namespace programas
