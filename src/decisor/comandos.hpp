#pragma once
// The decision logs' commands: how many decisions were logged, their
// summary, and the requests no action served.

#include "lib/comandos.hpp"

namespace decisor {

void registrar(lib::Tabla& tabla);

}  // namespace decisor
