/*
 * Turns the outcome of sending a test alert into a receipt: an error passes through, a success
 * counts as verified, with no snapshot named.
 */
#include "obs/acciones/prueba_alerta.hpp"

namespace obs::acciones {

ResultadoRecibo recibo_probar_alerta(const ResultadoObs<void>& resultado, std::string_view tipo, std::uint64_t cuando) {
    if (!resultado) return lib::falla(resultado.error());
    return recibo("estudio.probar_alerta", "Alerta de prueba", "—",
                  std::string(tipo) + " enviada a la capa de alertas", true, "", true, cuando);
}

}  // namespace obs::acciones
