#include "obs/respaldo/carpeta.hpp"

#include "plataforma/datos.hpp"
#include "plataforma/reloj.hpp"

namespace obs::respaldo {

std::filesystem::path carpeta_respaldos() { return plataforma::ruta_datos("respaldos"); }

std::uint64_t ahora_unix() { return plataforma::ahora_unix(); }

}  // namespace obs::respaldo
