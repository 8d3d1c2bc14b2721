#pragma once
// The studio commands of the front end: the designer (its rows in
// disenos/comandos.cpp), Elgato lights, the GoXLR through its Utility,
// VoiceMeeter, and whether Streamlabs Desktop is open.

#include "lib/comandos.hpp"

namespace estudio {

void registrar(lib::Tabla& tabla);

}  // namespace estudio
