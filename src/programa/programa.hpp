#pragma once
// The one place that knows every subsystem: it adds each one's commands to the
// table and lets each install its managed state. Only the desktop shell and the
// tests include this; the subsystems never do.

#include "lib/comandos.hpp"
#include "lib/estados.hpp"

namespace programa {

// Every subsystem's rows, and the states they take, installed empty.
void registrar_todos(lib::Tabla& tabla, lib::Estados& estados);

}  // namespace programa
