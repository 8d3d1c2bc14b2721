#pragma once
// The agent's commands of the front end: running an approved plan and taking
// a run plan back from its journal.

#include "lib/comandos.hpp"
#include "lib/estados.hpp"

namespace agente::mod {

void registrar(lib::Tabla& tabla, lib::Estados& estados);

}  // namespace agente::mod
