/*
 * Forwards to the platform layer, giving the snapshot commands one folder check and one clock to
 * share.
 */
#include "obs/respaldo/carpeta.hpp"

#include "plataforma/datos.hpp"
#include "plataforma/reloj.hpp"

namespace obs::respaldo {

lib::Resultado<std::filesystem::path> carpeta_respaldos() { return plataforma::preparar_datos("respaldos"); }

std::uint64_t ahora_unix() { return plataforma::ahora_unix(); }

}  // namespace obs::respaldo
