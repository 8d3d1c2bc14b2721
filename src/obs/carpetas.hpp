#pragma once
// Where the program keeps its files, and the clock of every `cuando` field.
//
// The data folder is <base>/david and the backups folder <base>/david/respaldos,
// where <base> is $APPDATA, or the user's temporary folder when APPDATA is
// unset, empty or not valid Unicode. An empty APPDATA is treated as unset:
// taken literally it would scatter the data folder into whatever working
// folder the process happens to run in.

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace obs::respaldo {

// The backups folder. Reads the environment on every call, creates nothing and
// never looks at the disk.
std::filesystem::path carpeta_respaldos();

// A file or folder of the data folder (`errores.log`, `ia.json`, `montajes`):
// the backups folder with its last component replaced by `nombre`.
std::filesystem::path ruta_datos(std::string_view nombre);

// Whole seconds since 1970-01-01 00:00 UTC from the process clock
// (plataforma::reloj()); 0 when the clock is set earlier than that.
std::uint64_t ahora_unix();

}  // namespace obs::respaldo
