#pragma once
// The shell's application configuration folder: the user's roaming
// configuration folder as the system reports it (never an environment variable
// like APPDATA that anyone can point elsewhere), joined with the application
// identifier. Start-with-the-system keeps its preference file here, and
// outside Windows the registry store lives here too.

#include <filesystem>
#include <string_view>

#include "lib/base/resultado.hpp"

namespace plataforma {

inline constexpr std::string_view kIdentificadorAplicacion = "com.david.desktop";

// Fails with "unknown path" when the roaming folder cannot be determined.
lib::Resultado<std::filesystem::path> carpeta_config_aplicacion();

}  // namespace plataforma
