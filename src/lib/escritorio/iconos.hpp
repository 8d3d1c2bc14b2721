#pragma once
// The main window's icons through the window system this program runs on: on
// Windows the per-DPI icons of the program file (lib/iconos_ventana.cpp); here
// the application's image drawn at the small and large sizes for the window's
// scale, set as the Qt window icon.

#include <QWidget>

#include "lib/iconos_ventana.hpp"

namespace lib {

struct Contexto;

// Sets the icons of `ventana` when it is the main window ("main"); any other
// window is left alone. Failures fall back silently to the default icon.
void aplicar_iconos_ventana(QWidget* ventana, const Contexto& contexto, brand_icons::WindowIconState& estado);

}  // namespace lib
