// Which paths name an ordinary program that the assistant may start. The
// check reads only the text: whether the file is there is the caller's test.

#include <array>
#include <string>
#include <string_view>

#include "lib/base/utf8.hpp"
#include "lib/base/ascii.hpp"
#include "programas/descubrir.hpp"

namespace programas {

namespace {

// Shells, script hosts, interpreters and tools that change the system: a
// spoken name must never start one of them.
constexpr std::array<std::string_view, 37> kHerramientas = {
    "cmd.exe",          "powershell.exe", "pwsh.exe",         "wscript.exe",        "cscript.exe",
    "mshta.exe",        "rundll32.exe",   "regsvr32.exe",     "msiexec.exe",        "wmic.exe",
    "bash.exe",         "wsl.exe",        "python.exe",       "pythonw.exe",        "node.exe",
    "regedit.exe",      "diskpart.exe",   "format.com",       "cipher.exe",         "bcdedit.exe",
    "vssadmin.exe",     "schtasks.exe",   "at.exe",           "sc.exe",             "net.exe",
    "net1.exe",         "reg.exe",        "installutil.exe",  "msbuild.exe",        "certutil.exe",
    "bitsadmin.exe",    "curl.exe",       "ftp.exe",          "powershell_ise.exe", "windowsterminal.exe",
    "wt.exe",           "conhost.exe",
};

// The system's own consoles and repair tools.
constexpr std::array<std::string_view, 28> kConsolas = {
    "mmc.exe",
    "eventvwr.exe",
    "iediagcmd.exe",
    "compmgmt.exe",
    "taskschd.exe",
    "secpol.exe",
    "gpedit.exe",
    "lusrmgr.exe",
    "certmgr.exe",
    "comexp.exe",
    "dcomcnfg.exe",
    "dfrgui.exe",
    "cleanmgr.exe",
    "recoverydrive.exe",
    "diskmgmt.exe",
    "sdclt.exe",
    "wbadmin.exe",
    "fsquirt.exe",
    "mdsched.exe",
    "msconfig.exe",
    "rstrui.exe",
    "systempropertiesadvanced.exe",
    "systempropertiesprotection.exe",
    "systemproperties.exe",
    "hdwwiz.exe",
    "devmgmt.exe",
    "iscsicpl.exe",
    "odbcad32.exe",
};

// An extension anywhere in the stem: "run.bat.exe", "app.exe.exe",
// "setup.msi.exe" are scripts, installers or shortcuts in disguise.
constexpr std::array<std::string_view, 11> kExtensionesOcultas = {
    ".exe", ".bat", ".cmd", ".ps1", ".com", ".scr", ".vbs", ".js", ".msi", ".lnk", ".jar",
};

constexpr std::array<std::string_view, 3> kDesinstaladores = {"unins", "uninstall", "desinstal"};

bool tiene_control(std::string_view texto) {
    for (char32_t c : lib::utf8::decodificar(texto))
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
    return false;
}

template <std::size_t N>
bool es_una_de(std::string_view nombre, const std::array<std::string_view, N>& lista) {
    for (auto n : lista)
        if (n == nombre) return true;
    return false;
}

template <std::size_t N>
bool contiene_una_de(std::string_view texto, const std::array<std::string_view, N>& lista) {
    for (auto n : lista)
        if (texto.find(n) != std::string_view::npos) return true;
    return false;
}

}  // namespace

bool es_programa(std::string_view ruta) {
    const std::string_view texto = lib::utf8::recortar(ruta);
    if (texto.empty() || tiene_control(texto)) return false;
    // A network path starts whatever another machine serves.
    if (texto.size() >= 2 && (texto.substr(0, 2) == "\\\\" || texto.substr(0, 2) == "//")) return false;

    const std::string bajo = lib::ascii::minusculas(texto);
    const auto barra = bajo.find_last_of("\\/");
    const std::string_view archivo =
        barra == std::string::npos ? std::string_view(bajo) : std::string_view(bajo).substr(barra + 1);

    if (es_una_de(archivo, kHerramientas) || es_una_de(archivo, kConsolas)) return false;
    if (contiene_una_de(archivo, kDesinstaladores)) return false;

    std::string_view raiz = archivo;
    if (raiz.size() >= 4 && raiz.substr(raiz.size() - 4) == ".exe") raiz.remove_suffix(4);
    if (contiene_una_de(raiz, kExtensionesOcultas)) return false;

    const auto punto = archivo.rfind('.');
    if (punto == std::string_view::npos) return false;
    return archivo.substr(punto + 1) == "exe";
}

}  // namespace programas
