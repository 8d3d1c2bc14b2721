#pragma once
// Loading a library of another program at run time, by absolute path only.
//
// A bare or relative name would let the system's search order pick the file
// (the working folder, PATH), so a library planted there would run inside the
// program. On Windows the load also restricts the search for the library's
// own dependencies to its folder and System32.

#include <filesystem>
#include <string>
#include <string_view>

#include "lib/base/resultado.hpp"

namespace plataforma {

// The module's handle, or the system's text for the failure ("<message>
// (0x8007007E)" on Windows; the loader's text elsewhere). A path that is not
// absolute is refused before the system is asked.
lib::Resultado<void*> cargar_biblioteca(const std::filesystem::path& ruta);

// The address of an exported function, or nullptr.
void* simbolo_biblioteca(void* modulo, const std::string& nombre);

}  // namespace plataforma
