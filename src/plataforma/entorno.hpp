#pragma once
// Environment variables as UTF-8 text.

#include <optional>
#include <string>
#include <string_view>

namespace plataforma::entorno {

// The value of the variable `nombre`: nullopt when it is unset, "" when it is
// set but empty. A value that is not valid Unicode (unpaired surrogates on
// Windows, bytes that are not UTF-8 on Linux) counts as unset, so every value
// handed out is valid UTF-8.
std::optional<std::string> leer(std::string_view nombre);

}  // namespace plataforma::entorno
