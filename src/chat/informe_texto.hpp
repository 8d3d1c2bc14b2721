#pragma once
// A read-only answer as a short Spanish text, for the places that have no
// card to draw it on: the chat channels, and the agent's looks at OBS. Pure.

#include <string>

#include "chat/leer.hpp"

namespace chat {

// Lines separated by one line feed, none at the end.
std::string informe_en_texto(const Informe& informe);

// A float with a fixed number of decimals and a point as separator.
std::string con_decimales(double x, int decimales);

}  // namespace chat
