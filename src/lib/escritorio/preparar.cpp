#include "lib/escritorio/aplicacion.hpp"

namespace lib {

void preparar(Aplicacion& app) {
    // Launch steps (tray, language, placement, background tasks) join here.
    mostrar_ventana(app);
}

}  // namespace lib
