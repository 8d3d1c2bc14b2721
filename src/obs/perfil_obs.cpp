/*
 * Finds the text of an OBS profile's basic.ini from the name the profile carries inside that file,
 * not from its folder's name. Profile folders are opened in turn, their basic.ini is parsed into a
 * flat map, and the first whose General/Name matches has its raw text returned. Nothing is cached,
 * so a later call reads the disk again.
 */
#include "obs/perfil_obs.hpp"

#include <filesystem>
#include <system_error>

#include "lib/base/archivos.hpp"
#include "plataforma/entorno.hpp"

namespace obs::perfil_obs {

namespace {

// A profile's file is a few kilobytes; a huge one is not OBS's.
constexpr std::size_t TOPE_INI = 1024 * 1024;
// OBS's own profiles are a handful; past this many folders the rest is not looked at.
constexpr int TOPE_PERFILES = 256;

std::string_view sin_blancos(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// OBS's config folder, where the program looks for OBS's own settings
// (cliente.hpp's leer_config_obs).
std::filesystem::path ruta(const std::string& utf8) { return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())); }

// An empty variable counts as unset; APPDATA wins when both are set.
std::optional<std::filesystem::path> carpeta_de_obs() {
    if (auto appdata = plataforma::entorno::leer("APPDATA"); appdata && !appdata->empty())
        return ruta(*appdata) / "obs-studio";
    if (auto casa = plataforma::entorno::leer("HOME"); casa && !casa->empty())
        return ruta(*casa) / ".config" / "obs-studio";
    return std::nullopt;
}

}  // namespace

// Keys are flattened as section/key: "[General]" followed by "Name = Directo" gives "General/Name"
// → "Directo". Case is kept, and a repeated key takes its last value.
std::map<std::string, std::string> leer_ini(std::string_view texto) {
    std::map<std::string, std::string> r;
    if (texto.starts_with("\xEF\xBB\xBF")) texto.remove_prefix(3);
    std::string seccion;
    while (!texto.empty()) {
        const auto fin = texto.find('\n');
        std::string_view linea = sin_blancos(texto.substr(0, fin));
        // Without a final newline `fin` is npos, and fin + 1 would wrap to 0 and loop forever.
        texto.remove_prefix(fin == std::string_view::npos ? texto.size() : fin + 1);
        if (linea.empty() || linea.front() == ';' || linea.front() == '#') continue;
        if (linea.front() == '[') {
            const auto cierre = linea.find(']');
            // A header with no ']' clears the section, so its keys are dropped rather than filed
            // under the previous one.
            seccion = cierre == std::string_view::npos ? std::string() : std::string(linea.substr(1, cierre - 1));
            continue;
        }
        // Only the first '=' splits: "a=b=c" has the value "b=c".
        const auto igual = linea.find('=');
        if (igual == std::string_view::npos || seccion.empty()) continue;
        r.insert_or_assign(seccion + "/" + std::string(sin_blancos(linea.substr(0, igual))),
                           std::string(sin_blancos(linea.substr(igual + 1))));
    }
    return r;
}

std::optional<std::string> basic_ini_de(const std::string& nombre) {
    const auto carpeta = carpeta_de_obs();
    if (!carpeta || nombre.empty()) return std::nullopt;
    std::error_code ec;
    std::filesystem::directory_iterator it(*carpeta / "basic" / "profiles", ec), fin;
    int vistos = 0;
    // The increment resets `ec`, so a failed check on one entry doesn't end the search.
    for (; !ec && it != fin && vistos < TOPE_PERFILES; it.increment(ec), ++vistos) {
        if (!it->is_directory(ec) || it->is_symlink(ec)) continue;
        auto texto = lib::leer_archivo(it->path() / "basic.ini", TOPE_INI);
        if (!texto.ok()) continue;
        const auto ini = leer_ini(*texto);
        // The comparison is exact, byte for byte.
        if (auto n = ini.find("General/Name"); n != ini.end() && n->second == nombre) return std::move(texto).valor();
    }
    return std::nullopt;
}

}  // namespace obs::perfil_obs
