/*
 * Works out where the program's data lives and, on Linux, makes sure the folder is private before
 * handing out a path. carpeta_datos and ruta_datos compute paths alone; preparar_datos and
 * carpeta_ejecucion build on the same names but may create the folder and can fail.
 */
#include "plataforma/datos.hpp"

#include <optional>
#include <string>

#include "lib/base/archivos.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/rutas.hpp"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace plataforma {

namespace {

constexpr std::string_view kNombre = "david";
constexpr const char* kSinCasa =
    "No encuentro tu carpeta personal (la variable HOME no está puesta), así que david no tiene dónde guardar "
    "tus datos.";

std::optional<std::string> base() {
    auto appdata = entorno::leer("APPDATA");
    if (appdata && !appdata->empty()) return appdata;
#ifdef _WIN32
    return carpeta_temporal();
#else
    return carpeta_datos_usuario();
#endif
}

}  // namespace

std::filesystem::path carpeta_datos() {
    auto b = base();
    if (!b) return {};
    return ruta(unir(*b, kNombre));
}

std::filesystem::path ruta_datos(std::string_view nombre) {
    const auto carpeta = carpeta_datos();
    // Without this test an empty folder joined with the name would give a relative path, and the
    // file would land in the working folder.
    if (carpeta.empty()) return {};
    return carpeta / ruta(nombre);
}

#ifdef _WIN32

lib::Resultado<std::filesystem::path> preparar_datos(std::string_view nombre) {
    // The user's profile folders are guarded by their access lists.
    return nombre.empty() ? carpeta_datos() : ruta_datos(nombre);
}

lib::Resultado<std::filesystem::path> carpeta_ejecucion() {
    const auto carpeta = carpeta_datos();
    (void)lib::crear_carpetas(carpeta);
    return carpeta;
}

#else

lib::Resultado<std::filesystem::path> preparar_datos(std::string_view nombre) {
    const auto carpeta = carpeta_datos();
    if (carpeta.empty()) return lib::falla(std::string(kSinCasa));
    // The check is repeated on every call, so a folder whose owner or rights changed while the
    // program runs is refused the next time a path is asked for.
    if (auto r = preparar_carpeta_privada(carpeta); !r) return lib::falla(r.error());
    if (nombre.empty()) return carpeta;
    const auto dentro = carpeta / ruta(nombre);
    // lstat looks at the entry itself, so a link counts as "not regular" even when it points to a
    // regular file, and goes to the folder check, which refuses it. A missing entry makes lstat
    // fail and passes.
    struct stat st {};
    // A regular file is opened by the file helpers, which refuse links and
    // other kinds themselves; anything else here must be a folder of ours.
    if (::lstat(dentro.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (auto r = comprobar_carpeta_privada(dentro); !r) return lib::falla(r.error());
    }
    return dentro;
}

lib::Resultado<std::filesystem::path> carpeta_ejecucion() {
    std::filesystem::path carpeta;
    if (auto x = carpeta_ejecucion_usuario()) {
        carpeta = ruta(*x);
    } else {
        // Asks for the home-based folder directly and not through base(), which would let APPDATA
        // decide.
        auto datos = carpeta_datos_usuario();
        if (!datos) return lib::falla(std::string(kSinCasa));
        carpeta = ruta(unir(*datos, kNombre));
    }
    if (auto r = preparar_carpeta_privada(carpeta); !r) return lib::falla(r.error());
    return carpeta;
}

#endif

}  // namespace plataforma
