#pragma once
// The studio designer's commands of the front end: the catalogue of themes
// and pieces, a page's preview, writing a theme's pages, and the last choice.

#include "lib/comandos.hpp"

namespace estudio::disenos {

void registrar(lib::Tabla& tabla);

}  // namespace estudio::disenos
