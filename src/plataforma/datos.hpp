#pragma once
// The program's data folder: <base>/david. <base> is $APPDATA when it is set,
// not empty and valid Unicode (an empty one taken literally would scatter the
// data folder into whatever working folder the process runs in). Otherwise,
// on Windows, the user's temporary folder; on Linux, the user's own data
// folder under the home folder ($XDG_DATA_HOME, else ~/.local/share), never
// the shared temporary folder, where any local user could read the snapshots
// (stream keys travel in the inputs' settings) or make the folder first.
// Every file of the program lives under it.

#include <filesystem>
#include <string_view>

#include "lib/base/resultado.hpp"

namespace plataforma {

// Where the data folder is, from the environment alone (read on every call):
// nothing is made, nothing is looked at. Empty on Linux when no home folder
// can be found. For showing and comparing paths; files are reached through
// preparar_datos.
std::filesystem::path carpeta_datos();

// Where a file or folder directly in the data folder is (`errores.log`,
// `respaldos`), as carpeta_datos: nothing made, nothing checked.
std::filesystem::path ruta_datos(std::string_view nombre);

// The path of `nombre` (a file or a folder; empty for the data folder
// itself), ready to be read or written. On Linux the data folder is made when
// missing (0700, with its missing parents) and must then be the user's own
// real folder with the rights 0700; `nombre`, when it exists and is not a
// regular file, must be such a folder too. Anything else is refused with a
// text for the user that names the folder and says what to do, and nothing of
// it is used. `nombre` itself is not made.
lib::Resultado<std::filesystem::path> preparar_datos(std::string_view nombre = {});

// The folder for what only lives while the program runs (the single-instance
// socket and its lock). On Linux: $XDG_RUNTIME_DIR when set, else the user's
// data folder `david` under the home folder (not $APPDATA); made when missing
// and checked like the data folder. On Windows: the data folder.
lib::Resultado<std::filesystem::path> carpeta_ejecucion();

}  // namespace plataforma
