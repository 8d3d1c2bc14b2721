#pragma once
// Start with the system: the per-user Run value `david` is the effect, and
// `startup-preference.json` in the shell's configuration folder is the record
// of the user's choice, applied again at every launch.

#include <filesystem>
#include <string_view>

#include "lib/base/resultado.hpp"
#include "plataforma/registro.hpp"

namespace lib {

inline constexpr std::string_view kValorRun = "david";
inline constexpr std::string_view kArchivoPreferenciaInicio = "startup-preference.json";

// True when the Run value `david` exists with a text type; its text is not
// compared with this program's path. Never fails.
bool inicio_con_windows_activo(plataforma::Registro& registro);
bool inicio_con_windows_activo();

// What applying the choice needs besides the registry; the production values
// come from the system (the running program file, the roaming folder).
struct EntornoInicio {
    Resultado<std::filesystem::path> programa;        // the running program file
    Resultado<std::filesystem::path> carpeta_config;  // <roaming>/com.david.desktop, or "unknown path"
};
EntornoInicio entorno_inicio_del_sistema();

// Makes the Run value match `activar` (the quoted program path, REG_SZ; or no
// value), then stores the choice as "true"/"false". A failure with the registry
// leaves the preference file untouched; a failure with the file leaves the
// registry already changed. Errors are the system's "<message> (os error N)",
// or "unknown path" for a missing roaming folder.
Resultado<void> aplicar_inicio_con_windows(plataforma::Registro& registro, const EntornoInicio& entorno,
                                           bool activar);
Resultado<void> aplicar_inicio_con_windows(bool activar);

// The stored preference: only the JSON value false (with JSON white space
// around it) means off; a missing or unreadable file and anything else mean on.
bool preferencia_inicio(const std::filesystem::path& archivo);

// The launch step: find the configuration folder (its absence is the one
// fatal failure, "unknown path"), read the preference, and when the cloud API
// base address is usable apply it again, dropping any error of that.
Resultado<void> aplicar_preferencia_al_arrancar(plataforma::Registro& registro, const EntornoInicio& entorno,
                                                bool base_api_usable);
Resultado<void> aplicar_preferencia_al_arrancar(bool base_api_usable);

// The full path of the running program file.
Resultado<std::filesystem::path> ruta_del_programa();

}  // namespace lib
