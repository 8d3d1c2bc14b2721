#include "obs/acciones/restauracion.hpp"

namespace obs::acciones {

Recibo recibo_restauracion(std::string titulo, const obs::respaldo::ResultadoRestauracion& r, std::uint64_t cuando) {
    return recibo("obs.restaurar", std::move(titulo), std::to_string(r.pasos.size()) + " pasos por devolver",
                  std::to_string(r.aplicados) + " aplicados, " + std::to_string(r.fallidos) + " fallaron", r.fallidos == 0,
                  r.respaldoPrevio, !r.respaldoPrevio.empty(), cuando);
}

}  // namespace obs::acciones
