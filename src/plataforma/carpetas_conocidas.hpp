#pragma once
// Known folders of the user, as the system reports them (not as an
// environment variable that anyone can point elsewhere).

#include <filesystem>

#include "lib/resultado.hpp"

namespace plataforma {

// The user's roaming application-data folder: FOLDERID_RoamingAppData on
// Windows; elsewhere $XDG_CONFIG_HOME when it is an absolute path, else
// $HOME/.config. Fails with "unknown path" when it cannot be determined.
lib::Resultado<std::filesystem::path> carpeta_datos_itinerantes();

// The shell's application configuration folder: the roaming folder joined with
// the application identifier.
inline constexpr const char* kIdentificadorAplicacion = "com.david.desktop";
lib::Resultado<std::filesystem::path> carpeta_config_aplicacion();

}  // namespace plataforma
