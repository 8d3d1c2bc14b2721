/*
 * Finds the user's configuration folder from the shell on Windows and from the environment
 * elsewhere, then joins the application identifier to it. Nothing is created or checked on disk.
 */
#include "plataforma/carpetas_conocidas.hpp"

#ifdef _WIN32
#include <shlobj.h>
#include <windows.h>
#else
#include <cstdlib>
#endif

namespace plataforma {

lib::Resultado<std::filesystem::path> carpeta_datos_itinerantes() {
#ifdef _WIN32
    PWSTR ruta = nullptr;
    HRESULT hr = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &ruta);
    if (FAILED(hr) || ruta == nullptr) {
        if (ruta) CoTaskMemFree(ruta);
        return lib::falla("unknown path");
    }
    std::filesystem::path resultado(ruta);
    // The path object holds its own copy by now, so the system's buffer can go.
    CoTaskMemFree(ruta);
    return resultado;
#else
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        std::filesystem::path p(xdg);
        // A relative value is passed over, not refused: the search goes on with HOME.
        if (p.is_absolute()) return p;
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        std::filesystem::path p(home);
        if (p.is_absolute()) return p / ".config";
    }
    return lib::falla("unknown path");
#endif
}

lib::Resultado<std::filesystem::path> carpeta_config_aplicacion() {
    auto base = carpeta_datos_itinerantes();
    if (!base) return lib::falla(base.error());
    return *base / kIdentificadorAplicacion;
}

}  // namespace plataforma
