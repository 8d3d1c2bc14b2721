#pragma once
// The Twitch account commands of the front end.

#include "lib/comandos.hpp"

namespace twitch_cuenta {

void registrar(lib::Tabla& tabla);

}  // namespace twitch_cuenta
