#pragma once
// The Stream Deck settings file `streamdeck.json` in the data folder: whether
// the Stream Deck channel is switched on, the channel's token as stored (its
// protected form: the channel opens it) and the address of the Elgato light
// the streamer configured.

#include <filesystem>
#include <optional>
#include <string>

#include "lib/base/resultado.hpp"

namespace lib {

struct AjustesDeck {
    bool encendido = false;
    std::string token_guardado;      // as stored: "dpapi:…", or "" (none yet)
    std::optional<std::string> luz;  // as stored; the light's client checks it
};

// <data folder>/streamdeck.json; nothing is made or looked at.
std::filesystem::path ruta_ajustes_deck();

// The settings in `ruta`. Never fails: a file that is missing, unreadable or
// unusable gives the defaults (off, no token, no light), so the channel stays
// off. Usable is one JSON object with `encendido` (boolean) and `token` (text)
// and, optionally, `luz` (text or null), each at most once, other keys
// skipped; anything else (an array of the same values included) is not the
// record. A blank `luz` is no light.
AjustesDeck leer_ajustes_deck(const std::filesystem::path& ruta);

// Sets `luz` in the file at `ruta` (none: takes it out). A usable file keeps
// every other member as it is; a missing file, or one the reader would not
// use, is written whole as the settings the reader gives (off, no token) with
// that light, so the light is read back. A file that is not JSON, or holds
// a JSON value that is neither an object nor an array, is not written over:
// its text says so.
Resultado<void> guardar_luz_deck(const std::filesystem::path& ruta, std::optional<std::string> luz);

}  // namespace lib
