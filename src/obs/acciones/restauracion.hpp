#pragma once
// The receipt of a restore (an undo, the snapshot list), apart from the
// receipt record itself: that one builds without Qt for Windows, a restore's
// result does not.

#include <cstdint>
#include <string>

#include "obs/acciones/recibo.hpp"
#include "obs/respaldo/restaurar.hpp"

namespace obs::acciones {

// What a restore that changed nothing says.
inline constexpr std::string_view kYaEstaba = "OBS ya estaba así: no he cambiado nada";

// What the restore changed in OBS (the snapshot of the present compared with
// the one put back), or that OBS already was so; without that comparison,
// how many steps it tried and how they went. It is undone through the
// snapshot of the present the restore wrote first, and cannot be when there
// is none.
Recibo recibo_restauracion(std::string titulo, const obs::respaldo::ResultadoRestauracion& resultado,
                           std::uint64_t cuando);

}  // namespace obs::acciones
