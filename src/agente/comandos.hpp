/*
 * Declares the one function that installs the agent's states and commands.
 */
#pragma once

#include "lib/comandos.hpp"
#include "lib/estados.hpp"

namespace agente {

void registrar(lib::Tabla& tabla, lib::Estados& estados);

}  // namespace agente
