#include "lib/escritorio/aplicacion.hpp"

namespace lib {

void registrar_comandos_escritorio(Tabla&) {
    // The window commands (mode and placement) register here when they land.
}

}  // namespace lib
