#pragma once
// The Stream Deck commands: the channel's status, switching it on and off, a
// new token, the token shown on request, the light of the light key, and
// installing the plugin.

#include "lib/comandos.hpp"

namespace obs::deck {

void registrar(lib::Tabla& tabla, lib::Estados& estados);

}  // namespace obs::deck
