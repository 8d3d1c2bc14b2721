#include "shell_commands/salida.hpp"

namespace shell_commands {

bool Salida::pedir() {
    if (bandera_.exchange(true)) return false;
    if (acciones_.emitir_saliendo) acciones_.emitir_saliendo();
    if (!acciones_.esperar) return true;
    // The continuation holds copies, not the object: it may run on the timer's
    // thread after whoever called us is gone.
    acciones_.esperar(kEsperaSalida, [pedir_fin = acciones_.pedir_fin, terminar_ya = acciones_.terminar_ya] {
        bool entregado = pedir_fin && pedir_fin(kCodigoSalida);
        if (!entregado && terminar_ya) terminar_ya(kCodigoSalida);
    });
    return true;
}

Salida& salida_del_proceso() {
    static Salida salida;
    return salida;
}

bool request_exit() { return salida_del_proceso().pedir(); }

}  // namespace shell_commands
