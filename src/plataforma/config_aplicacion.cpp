/*
 * Joins the identifier to the configuration folder, replacing whatever error the lookup gave with
 * one fixed text.
 */
#include "plataforma/config_aplicacion.hpp"

#include "plataforma/rutas.hpp"

namespace plataforma {

lib::Resultado<std::filesystem::path> carpeta_config_aplicacion() {
    auto base = carpeta_configuracion();
    if (!base) return lib::falla("unknown path");
    return ruta(unir(*base, kIdentificadorAplicacion));
}

}  // namespace plataforma
