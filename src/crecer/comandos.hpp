#pragma once

#include "lib/comandos.hpp"
#include "lib/estados.hpp"

namespace crecer {

// Announcement events, notices, the questionnaire, the usage ping and answer reports (all
// asynchronous, one cloud request each).
void registrar(lib::Tabla& tabla);

// david_sello_anadir (asynchronous; EstadoObs; `formato` optional text): the
// on-stream badge.
void registrar_sello(lib::Tabla& tabla, lib::Estados& estados);

}  // namespace crecer
