#pragma once
// The Stream Deck settings file `streamdeck.json` in the data folder, as far
// as other parts of the program read it: whether the Stream Deck channel is
// switched on and the address of the Elgato light the streamer configured.
// The channel's token is not read here: it is a secret and nobody else needs it.

#include <filesystem>
#include <optional>
#include <string>

#include "lib/base/resultado.hpp"

namespace lib {

struct AjustesDeck {
    bool encendido = false;
    std::optional<std::string> luz;  // as stored; the light's client checks it
};

// <data folder>/streamdeck.json; nothing is made or looked at.
std::filesystem::path ruta_ajustes_deck();

// The settings in `ruta`; a missing, unreadable or malformed file, or a member
// of the wrong type, gives the default for that member. Never fails.
AjustesDeck leer_ajustes_deck(const std::filesystem::path& ruta);

// Sets `luz` in the file at `ruta` (none: takes it out), keeping every other
// member as it is; a missing file starts empty. A file that is there but is
// not a JSON object is not written over: its text says so.
Resultado<void> guardar_luz_deck(const std::filesystem::path& ruta, std::optional<std::string> luz);

}  // namespace lib
