#include "plataforma/datos.hpp"

#include <string>

#include "plataforma/entorno.hpp"
#include "plataforma/rutas.hpp"

namespace plataforma {

namespace {

std::string base() {
    auto appdata = entorno::leer("APPDATA");
    if (appdata && !appdata->empty()) return *appdata;
    return carpeta_temporal();
}

}  // namespace

std::filesystem::path carpeta_datos() { return ruta(unir(base(), "david")); }

std::filesystem::path ruta_datos(std::string_view nombre) { return carpeta_datos() / ruta(nombre); }

}  // namespace plataforma
