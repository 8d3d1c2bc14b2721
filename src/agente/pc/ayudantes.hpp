#pragma once
// How the PC actions and the agent's Windows reads talk to Windows: hidden
// console programs, PowerShell, reg.exe with the user's permission, DWORDs of
// the current user's registry that keep the previous value, the programs that
// start with Windows, powercfg's output, the actions' JSON arguments and the
// undo records and sentences several actions share.
//
// Nothing here keeps state. The ones that run a program or touch the registry
// block: callers run them on the pool for blocking work.

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agente/pc/inverso.hpp"
#include "lib/base/resultado.hpp"
#include "plataforma/ventanas.hpp"

namespace agente::pc {

// ---- Programs -------------------------------------------------------------

// How long a hidden program may run before it is ended.
inline constexpr std::chrono::seconds kLimiteOculto{60};
// What is kept of each of its outputs; the reads cut their answers far
// shorter before the agent sees them.
inline constexpr std::size_t kTopeOculto = 1u << 20;
// How long Windows' permission prompt and the elevated reg.exe may take.
inline constexpr std::chrono::minutes kLimiteElevado{5};

// Where one of Windows' own programs lives, by the name the actions use
// ("powercfg", "explorer.exe", "powershell"): System32, or Windows' folder
// for explorer.exe, or PowerShell's own folder below System32. Never looked
// up through the search path or the current folder. Nothing when it is not
// there or the name is not a plain program name.
std::optional<std::filesystem::path> ruta_de_programa(std::string_view programa);

// One of Windows' programs as the streamer reads it in a failure: "PowerShell",
// "la herramienta de energía de Windows"…, never its command name; "una
// herramienta de Windows" for any other.
std::string herramienta_en_palabras(std::string_view programa);

// Runs one of Windows' programs without a window and answers its standard
// output as UTF-8, not trimmed: PowerShell's decoded as UTF-8 (its scripts set
// that), every other tool's from the console's code page (850 on a Spanish
// Windows); a byte-order mark at the start dropped. A non-zero exit answers as error its
// trimmed standard output, a space and its trimmed standard error, trimmed
// again: an empty text when it printed nothing, which some callers take for
// success. A program that cannot start: "no pude lanzar {en palabras}: {error}".
lib::Resultado<std::string> ejecutar_oculto(std::string_view programa, const std::vector<std::string>& argumentos,
                                            std::chrono::milliseconds limite = kLimiteOculto);

// The six arguments PowerShell runs `script` with (UTF-8 output first).
std::vector<std::string> argumentos_powershell(std::string_view script);
lib::Resultado<std::string> powershell(std::string_view script);

// reg.exe of System32 with the user's permission, the arguments passed one by
// one. An argument holding a double quote, ending in a backslash or holding a
// control character (or text that is not UTF-8) is refused before anything
// runs: it could change what reg.exe reads.
bool argumento_seguro_para_reg(std::string_view argumento);
inline constexpr std::string_view kArgumentoRegInseguro =
    "No cambié nada: un nombre o valor del registro lleva comillas, una barra invertida al final o caracteres "
    "raros, y así no se lo paso a Windows.";
inline constexpr std::string_view kSinPermiso = "No diste permiso en la ventana de Windows, así que no cambié nada.";
lib::Resultado<void> reg_elevado(const std::vector<std::string>& argumentos);

// ---- Registry -------------------------------------------------------------

// A DWORD value under HKEY_CURRENT_USER\{ruta}; nothing for a missing key or
// value, or a value of another type.
std::optional<std::uint32_t> leer_dword_hkcu(std::string_view ruta, std::string_view nombre);
// HwSchMode under HKEY_LOCAL_MACHINE's GraphicsDrivers key, the same way.
std::optional<std::uint32_t> leer_hwschmode();
inline constexpr std::string_view kClaveGraficos = "SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers";
// Creates HKEY_CURRENT_USER\{ruta} (and its parents) when missing.
lib::Resultado<void> abrir_clave_hkcu(std::string_view ruta);
// Sets {nombre} as a DWORD (`poner`) or deletes it; a value that is not there
// counts as deleted. Errors are the system's text.
lib::Resultado<void> poner_o_borrar_dword(std::string_view ruta, std::string_view nombre, bool poner,
                                         std::uint32_t valor);

struct EscrituraRegistro {
    std::string ruta;  // under HKEY_CURRENT_USER
    std::string nombre;
    bool poner = true;  // false: delete the value
    std::uint32_t valor = 0;
};
// Each write in order, reading the value before it: {"valores": [{"nombre",
// "ruta", "valor": the old value or null}, …]}, the arguments that put every
// value back. The first failure answers its text; the writes before it stay.
lib::Resultado<nlohmann::json> escribir_registro(const std::vector<EscrituraRegistro>& escrituras);

// Where Windows keeps a start-up program, each with its approval key under
// StartupApproved: a value of the Run key (approvals in Run), a value of the
// 32-bit programs' Run key of the machine, WOW6432Node (approvals in Run32),
// or an item of a Startup folder, the user's or all users' (approvals in
// StartupFolder, named by the item's file name).
enum class OrigenInicio { run, run32, carpeta };

struct ProgramaInicio {
    std::string nombre;        // the Run value's name; a folder item's file name less ".lnk"
    bool activado = true;      // Windows lets it start
    bool de_maquina = false;   // under HKEY_LOCAL_MACHINE, or all users' Startup folder
    OrigenInicio origen = OrigenInicio::run;
    std::string archivo;       // a folder item's file name, its approval's name ("Discord.lnk")
    bool operator==(const ProgramaInicio&) const = default;
    // The name of its approval value.
    const std::string& aprobacion() const { return archivo.empty() ? nombre : archivo; }
};
inline constexpr std::string_view kClaveAprobados =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
inline constexpr std::string_view kClaveAprobados32 =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run32";
inline constexpr std::string_view kClaveAprobadosCarpeta =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\StartupFolder";
inline constexpr std::string_view kClaveRun32 = "Software\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run";
// The approval key of a program from there.
std::string_view clave_aprobados(OrigenInicio origen);
// "usuario", "maquina", "maquina32", "carpeta", "carpeta_comun": where a
// program is, as the list and the undo records name it.
std::string_view nombre_origen(const ProgramaInicio& programa);
// The current user's Run values, the machine's, the machine's 32-bit ones,
// then the items of the user's Startup folder and of all users'; never fails.
std::vector<ProgramaInicio> programas_de_inicio();
// An approval record lets the program start when it is empty or its first
// byte is even.
bool aprobado(std::string_view registro);

// ---- powercfg --------------------------------------------------------------

// The active power scheme's GUID, from powercfg /getactivescheme.
lib::Resultado<std::string> plan_activo();
// The next piece "0x…" (or "0x+…") of hexadecimal digits that fits in 32 bits,
// taken off the front of `resto`; other pieces are passed over.
std::optional<std::uint32_t> siguiente_hex(std::string_view& resto);
std::vector<std::uint32_t> valores_hex(std::string_view texto);
// The first white-space-separated piece of 36 bytes with exactly four '-'.
std::optional<std::string> primer_guid(std::string_view texto);
// A character other than '-' and hexadecimal digits.
bool guid_invalido(std::string_view texto);

// ---- Arguments ------------------------------------------------------------

// A text or boolean argument; missing when `argumentos` is not an object, the
// key is absent or its value has another type.
std::optional<std::string> texto_argumento(const nlohmann::json& argumentos, std::string_view clave);
std::optional<bool> booleano_argumento(const nlohmann::json& argumentos, std::string_view clave);
// `activar`, false when missing.
bool leer_activar(const nlohmann::json& argumentos);

// `programas` (1 to 20 names) or `programa`, trimmed.
lib::Resultado<std::vector<std::string>> nombres_de_programas(const nlohmann::json& argumentos);

struct CambioInicio {
    std::string programa;
    bool activar = false;
    std::string origen;  // nombre_origen of the one meant; empty: any
    bool operator==(const CambioInicio&) const = default;
};
// The well-formed elements of `cambios`, in order.
std::vector<CambioInicio> leer_cambios(const nlohmann::json& argumentos);
std::vector<CambioInicio> con_estado(const std::vector<std::string>& nombres, bool activar);
std::vector<std::string> solo_nombres(const std::vector<CambioInicio>& cambios);

// The whole numbers of the array `valores`, in order (negative ones too).
std::vector<std::int64_t> leer_valores_raton(const nlohmann::json& argumentos);
// The next comma-separated whole number taken off the front of `resto`; none
// at the end or at a piece that is not one (which ends the list).
std::optional<std::int64_t> siguiente_entero(std::string_view& resto);

// ---- Undo records and sentences -------------------------------------------

InversoPc inverso_inicio(const std::vector<CambioInicio>& anteriores);
InversoPc inverso_raton(std::int64_t a, std::int64_t b, std::int64_t c);
InversoPc inverso_micro(double porcentaje);

// «a», «b» y «c»
std::string lista_con_y(const std::vector<std::string>& nombres);

std::string error_micro(std::string_view);
std::string error_prioridad(std::string_view);

// A window the desktop shows: visible, not minimised, with a title.
bool ventana_visible(const plataforma::Ventana& ventana);

}  // namespace agente::pc
