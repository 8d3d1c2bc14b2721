#pragma once
// The program's data folder: <base>/david, where <base> is $APPDATA, or the
// user's temporary folder when APPDATA is unset, empty or not valid Unicode.
// An empty APPDATA is treated as unset: taken literally it would scatter the
// data folder into whatever working folder the process happens to run in.
// Every file of the program (error log, snapshots, settings) lives under it.

#include <filesystem>
#include <string_view>

namespace plataforma {

// The data folder. Reads the environment on every call, creates nothing and
// never looks at the disk.
std::filesystem::path carpeta_datos();

// A file or folder directly in the data folder (`errores.log`, `respaldos`).
std::filesystem::path ruta_datos(std::string_view nombre);

}  // namespace plataforma
