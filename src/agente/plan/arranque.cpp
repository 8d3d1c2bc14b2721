#include "agente/plan/arranque.hpp"

#include <system_error>

#include "agente/plan/interrumpidos.hpp"
#include "lib/base/archivos.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "obs/respaldo/firma.hpp"
#include "plataforma/datos.hpp"

namespace agente::plan {

void ordenar_al_arrancar() {
    const auto datos = plataforma::carpeta_datos();
    std::error_code ec;
    if (datos.empty() || !std::filesystem::is_directory(datos, ec)) return;
    (void)lib::quitar_temporales(datos);
    (void)obs::respaldo::ordenar_firmas(datos);
    if (auto respaldos = obs::respaldo::carpeta_respaldos(); respaldos.ok()) anotar_interrumpidos(*respaldos);
}

}  // namespace agente::plan
