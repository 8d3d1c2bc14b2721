#pragma once
// The Stream Deck plugin that the program carries (manifest, script, key
// settings page and images) and its installation into the Stream Deck
// application's plugin folder.
//
// The application reads its plugin folder when it starts, so a new install
// only takes effect after the streamer restarts it; the answer says so. A
// reinstall replaces each file in place (written beside it, then renamed
// over it) and then removes what is not ours, without removing the folder:
// a plugin that is running keeps its folder and picks up the new files at
// its next start.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/base/resultado.hpp"

namespace streamdeck {

inline constexpr std::string_view UUID_PLUGIN = "com.david.control";

struct ArchivoPlugin {
    std::string_view ruta;  // relative, with "/"
    std::string_view bytes;
};

// The plugin's files, in the alphabetical order of their paths.
const std::vector<ArchivoPlugin>& archivos_plugin();

struct Instalado {
    std::filesystem::path carpeta;
    std::string aviso;  // what the streamer does next
};

// <APPDATA>/Elgato/StreamDeck/Plugins/com.david.control.sdPlugin; fails
// when APPDATA is not set (the application never looks anywhere else).
lib::Resultado<std::filesystem::path> carpeta_plugin();

// Writes the plugin into its folder. Errors: "No se pudo copiar el plugin: "
// and the reason.
lib::Resultado<Instalado> instalar_plugin();
lib::Resultado<Instalado> instalar_plugin_en(const std::filesystem::path& carpeta);

}  // namespace streamdeck
