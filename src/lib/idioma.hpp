#pragma once
// The UI language: the program speaks Spanish, and a few shell texts switch to
// English when the user's language is English. Asked at the moment it is
// needed; nothing is cached, so a change is seen by the next call.

#include <optional>
#include <string_view>

#include "plataforma/registro.hpp"

namespace lib {

// True when `LANG`, lower-cased, begins with "en"; otherwise when the registry
// value `LocaleName` under HKCU `Control Panel\International` (a text value),
// lower-cased, begins with "en". A Spanish `LANG` does not stop the registry
// from deciding. Every failure means Spanish.
bool idioma_ingles(std::optional<std::string_view> lang, plataforma::Registro& registro);
bool idioma_ingles();

// "en" or "es", as sent to the cloud.
inline std::string_view codigo_idioma(bool ingles) { return ingles ? "en" : "es"; }

}  // namespace lib
