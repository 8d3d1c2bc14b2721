#pragma once
// A small Windows in a temporary folder, for the tests of the PC features on
// Linux. For its life DAVID_RAIZ_WINDOWS names it (and is put back after), so
// the platform layer maps Windows paths into it: drives as <raiz>/C, <raiz>/D,
// System32 tools in <raiz>/Windows/System32, winget in <raiz>/WindowsApps, the
// registry in <raiz>/registro.json, the desktop's windows in
// <raiz>/ventanas.json, elevation consent in <raiz>/consentimiento.
//
// The Windows tools are copies of one fake console program
// (tests/fakes/herramienta) that logs each call and answers what the test
// scripted for it, in the encoding the real tool writes. This Windows is a
// Spanish one: its console code page (OEMCP in the registry) is 850.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "plataforma/registro.hpp"
#include "plataforma/ventanas.hpp"
#include "soporte/variable_entorno.hpp"

namespace prueba {

// One scripted answer of a fake tool. `codigo` is the whole 32-bit exit code
// (0x8A150014 reaches the program as that code).
struct RespuestaHerramienta {
    std::string salida;
    std::string error;
    std::uint32_t codigo = 0;
    int espera_ms = 0;
    // Acts as taskkill does for a window's close button: asks the process
    // whose id follows "/pid" in the arguments to end (SIGTERM).
    bool terminar_pid = false;
};

// One call a fake tool received: its file name, its arguments, and the
// folder it ran in (Windows form when under the root).
struct Llamada {
    std::string herramienta;
    std::vector<std::string> argumentos;
    std::string carpeta;
};

inline constexpr std::string_view kWingetReal =
    "C:\\Program Files\\WindowsApps\\Microsoft.DesktopAppInstaller_1.29.30.0_x64__8wekyb3d8bbwe\\winget.exe";

class RaizWindows {
public:
    RaizWindows();
    ~RaizWindows();
    RaizWindows(const RaizWindows&) = delete;
    RaizWindows& operator=(const RaizWindows&) = delete;

    const std::filesystem::path& ruta() const { return raiz_; }

    // Puts the fake tool in place and answers its local path: a bare name
    // goes to System32 ("tasklist.exe"), a Windows path ("C:\\Program
    // Files\\App\\app.exe") where it says, and winget.exe as Windows has
    // it: the program in its package folder (kWingetReal) and, answered, its
    // App Execution Alias in WindowsApps, which cannot be followed (on Linux
    // a symbolic link whose text is kWingetReal).
    std::filesystem::path instalar_herramienta(std::string_view nombre);

    // The answers of a tool (its file name, "winget.exe"), in order; the last
    // one repeats. Replaces an earlier script and starts it again.
    void guion(std::string_view herramienta, const std::vector<RespuestaHerramienta>& respuestas);

    // Every call of every fake tool so far, in the order they were made.
    std::vector<Llamada> llamadas() const;

    // Writes a file at a Windows path (parents made); answers its local path.
    std::filesystem::path escribir(std::string_view ruta_windows, std::string_view bytes);

    // Writes a real shortcut file at a Windows path, pointing at `destino`
    // and passing `argumentos` (none when empty).
    std::filesystem::path acceso(std::string_view ruta_windows_lnk, const std::string& destino,
                                 const std::string& argumentos = "");

    // The registry of this Windows, to fill fixtures.
    plataforma::RegistroEnArchivo registro() const;

    // Makes a power setting hidden, as USB selective suspend is on many PCs:
    // its Attributes under the power settings' key say ATTRIBUTE_HIDE, so
    // powercfg /q leaves it out and only /qh shows it.
    void ajuste_oculto(std::string_view subgrupo, std::string_view ajuste);

    // Whether the permission prompt is answered yes.
    void consentimiento(bool si);

    // The top-level windows of this desktop.
    void ventanas(const std::vector<plataforma::Ventana>& lista);

private:
    std::filesystem::path raiz_;
    VariableEntorno variable_;
};

}  // namespace prueba
