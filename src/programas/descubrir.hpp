#pragma once
// The programs installed on the PC, built afresh from Windows on every call:
// Start Menu and desktop shortcuts, the uninstall and App Paths entries of the
// registry, and the places OBS Studio is usually found. Nothing is kept.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/registro.hpp"

namespace programas {

struct ProgramaInstalado {
    std::string nombre;  // display name as the source gives it
    std::string ruta;    // full path of the executable, Windows form, as the source gives it
    // A shortcut whose target is a launcher that needs its arguments
    // (Discord's "Update.exe --processStart Discord.exe"): the shortcut's own
    // path, opened instead of the bare target. Empty otherwise.
    std::string acceso;
    bool operator==(const ProgramaInstalado&) const = default;
};

// Blocking (folders, the registry, every fixed drive). Never fails: a source
// that cannot be read adds nothing.
std::vector<ProgramaInstalado> listar_instalados();

// The path names an ordinary program the assistant may start: no shell,
// script host, system console, uninstaller, script, installer or shortcut.
// Pure.
bool es_programa(std::string_view ruta);

// Inner steps, exposed for the tests.
void buscar_accesos(const std::string& carpeta, unsigned profundidad, std::vector<ProgramaInstalado>& lista);
std::optional<std::string> exe_de_valor(std::string_view valor);
// A REG_SZ value as the program reads it: at most 1023 UTF-16 units (it must
// fit a 2048-byte buffer with its terminating NUL), cut at its first NUL,
// trimmed; nothing when missing, of another type, too long or empty.
std::optional<std::string> texto_de_registro(const plataforma::ValorRegistro& valor);
std::optional<std::string> leer_texto_registro(plataforma::Raiz raiz, std::string_view clave,
                                               std::string_view nombre);  // "" is the default value
std::vector<std::string> bibliotecas_steam(std::string_view texto);

// The path of one OBS Studio candidate, and the folder directly under a
// drive's root whose owner decides whether it may be listed (none when the
// candidate lies under a folder only administrators can write to).
struct CandidatoObs {
    std::string ruta;
    std::optional<std::string> carpeta_vigilada;
    bool operator==(const CandidatoObs&) const = default;
};
// Every candidate in the order they are tried: each known folder (from the
// registry, then the Steam libraries), then the usual folders of each fixed
// drive, each judged with `unidad_sistema` as the drive Windows runs from.
// Pure.
std::vector<CandidatoObs> candidatos_obs(const std::vector<std::string>& carpetas, const std::vector<char>& unidades,
                                         char unidad_sistema = 'C');

// "C:\OBS" for "C:\OBS\bin\64bit\obs64.exe": the first folder of a path
// when it sits directly under a drive's root, unless it is one of the folders
// Windows keeps for itself and for administrators (Program Files, Program
// Files (x86), Windows, ProgramData, Users) on the drive Windows runs from
// (`unidad_sistema`). Any account may create a folder directly under a
// drive's root, a "Program Files" on another drive too, so a program inside
// one is trusted only when that folder belongs to the user or to the system.
// Pure.
std::optional<std::string> carpeta_bajo_raiz(std::string_view ruta, char unidad_sistema);
// The same with the drive this Windows runs from (plataforma::unidad_sistema).
std::optional<std::string> carpeta_bajo_raiz(std::string_view ruta);

// Whether a folder (Windows path) belongs to the user or to the system:
// plataforma::de_dueno_confiable over its local path. Tests put their own
// check in place with usar_dueno_confiable (an empty one puts the system's
// back) and get the previous one.
bool dueno_confiable(const std::string& carpeta_windows);
using ComprobacionDueno = std::function<bool(const std::string& carpeta_windows)>;
ComprobacionDueno usar_dueno_confiable(ComprobacionDueno nueva);

// Duplicates (same path, letter case aside) dropped, the first kept; then a
// stable sort by the lower-case name.
void ordenar_sin_duplicados(std::vector<ProgramaInstalado>& lista);

// Unicode lower case of a UTF-8 text (full mappings), ASCII at once.
std::string minusculas(std::string_view texto);

// {nombre, ruta} in this order; a list as an array of them.
nlohmann::ordered_json escribir_apertura(const ProgramaInstalado& p);
nlohmann::ordered_json escribir_aperturas(const std::vector<ProgramaInstalado>& lista);

}  // namespace programas
