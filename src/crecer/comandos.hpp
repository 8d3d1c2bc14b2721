#pragma once

#include "lib/comandos.hpp"

namespace crecer {

// Notices, the questionnaire, the usage ping and answer reports (all
// asynchronous, one cloud request each).
void registrar(lib::Tabla& tabla);

}  // namespace crecer
