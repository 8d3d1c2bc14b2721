/*
 * Builds the data paths from the environment and reads the process clock; the other paths hang
 * from the backups folder.
 */
#include "obs/carpetas.hpp"

#include "plataforma/entorno.hpp"
#include "plataforma/reloj.hpp"
#include "plataforma/rutas.hpp"

#include <string>

namespace obs::respaldo {

namespace {

std::string base() {
    auto appdata = plataforma::entorno::leer("APPDATA");
    if (appdata && !appdata->empty()) return *appdata;
    return plataforma::carpeta_temporal();
}

}  // namespace

std::filesystem::path carpeta_respaldos() {
    return plataforma::ruta(plataforma::unir(plataforma::unir(base(), "david"), "respaldos"));
}

std::filesystem::path ruta_datos(std::string_view nombre) {
    return carpeta_respaldos().replace_filename(plataforma::ruta(nombre));
}

std::uint64_t ahora_unix() {
    // The reading is signed: a negative one cast straight to unsigned would become a huge number.
    const std::int64_t s = plataforma::reloj().unix_s();
    return s > 0 ? static_cast<std::uint64_t>(s) : 0;
}

}  // namespace obs::respaldo
