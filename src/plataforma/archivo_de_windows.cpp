// Files of Windows' own folder that are not in System32 (explorer.exe) or sit
// below it (PowerShell), found from the system's folder alone.

#include <string>
#include <system_error>
#include <vector>

#include "plataforma/windows_raiz.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace plataforma {

namespace {

// The pieces of a relative path, or nothing when it could point anywhere but
// below the folder (rooted, a drive, "..", an empty piece).
std::optional<std::vector<std::string>> piezas(std::string_view ruta) {
    std::vector<std::string> salida;
    std::string pieza;
    const auto cerrar = [&]() {
        if (pieza.empty() || pieza == "." || pieza == ".." || pieza.find(':') != std::string::npos) return false;
        salida.push_back(pieza);
        pieza.clear();
        return true;
    };
    for (const char c : ruta) {
        if (c == '\\' || c == '/') {
            if (!cerrar()) return std::nullopt;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            return std::nullopt;
        } else {
            pieza += c;
        }
    }
    if (!cerrar()) return std::nullopt;
    return salida;
}

std::optional<std::filesystem::path> carpeta_de_windows() {
#ifdef _WIN32
    wchar_t buf[MAX_PATH + 1];
    const UINT n = GetSystemWindowsDirectoryW(buf, MAX_PATH + 1);
    if (n == 0 || n > MAX_PATH) return std::nullopt;
    return std::filesystem::path(std::wstring(buf, n));
#else
    const auto raiz = raiz_windows();
    if (!raiz) return std::nullopt;
    return *raiz / "Windows";
#endif
}

}  // namespace

std::optional<std::filesystem::path> archivo_de_windows(std::string_view ruta) {
    const auto trozos = piezas(ruta);
    if (!trozos) return std::nullopt;
    auto camino = carpeta_de_windows();
    if (!camino) return std::nullopt;
    for (const auto& t : *trozos) *camino /= std::filesystem::path(std::u8string(t.begin(), t.end()));
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*camino, ec)) return std::nullopt;
    return camino;
}

}  // namespace plataforma
