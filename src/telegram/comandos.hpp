#pragma once
// The Telegram bot's commands of the front end.

#include "lib/comandos.hpp"
#include "lib/estados.hpp"

namespace telegram {

void registrar(lib::Tabla& tabla, lib::Estados& estados);

// The launch step: starts the bot when telegram.json says so.
void arrancar_al_inicio(lib::Estados& estados);

}  // namespace telegram
