#pragma once
// The studio device commands of the front end: Elgato lights, the GoXLR
// through its Utility, VoiceMeeter, and whether Streamlabs Desktop is open.

#include "lib/comandos.hpp"

namespace estudio {

void registrar(lib::Tabla& tabla);

}  // namespace estudio
