#include "obs/acciones/restauracion.hpp"

#include "lib/base/cuenta.hpp"

namespace obs::acciones {

Recibo recibo_restauracion(std::string titulo, const obs::respaldo::ResultadoRestauracion& r, std::uint64_t cuando) {
    // Compared with the present first (its snapshot written): when nothing
    // differed, the steps only wrote back what OBS already had.
    const bool igual = r.fallidos == 0 && r.diferencias.empty() && !r.respaldoPrevio.empty();
    return recibo("obs.restaurar", std::move(titulo), lib::cuenta(r.pasos.size(), "paso", "pasos") + " por devolver",
                  igual ? std::string(kYaEstaba)
                        : lib::cuenta(r.aplicados, "aplicado", "aplicados") + ", " +
                              lib::cuenta(r.fallidos, "falló", "fallaron"),
                  r.fallidos == 0, r.respaldoPrevio, !r.respaldoPrevio.empty(), cuando);
}

}  // namespace obs::acciones
