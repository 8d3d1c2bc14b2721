#pragma once

#include "lib/comandos.hpp"

namespace shell_updater {

// check_for_update and install_update (asynchronous, no arguments).
void registrar(lib::Tabla& tabla);

}  // namespace shell_updater
