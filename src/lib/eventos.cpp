/*
 * Passes named events with a JSON payload to a single process-wide receiver, which emitir looks up
 * on each call and runs directly on the caller's thread.
 */
#include "lib/eventos.hpp"

#include "lib/base/gancho.hpp"

namespace lib {
namespace {

Gancho<Receptor>& receptor() {
    static Gancho<Receptor> r;
    return r;
}

}  // namespace

bool nombre_evento_valido(std::string_view nombre) {
    if (nombre.empty()) return false;
    for (unsigned char c : nombre) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '/' || c == ':' || c == '_';
        if (!ok) return false;
    }
    return true;
}

void emitir(std::string_view evento, nlohmann::json carga) {
    if (!nombre_evento_valido(evento)) return;
    // The call goes through a local copy, so a receiver replaced meanwhile still finishes this
    // event.
    Receptor r = receptor().leer();
    if (r) r(std::string(evento), std::move(carga));
}

void fijar_receptor_eventos(Receptor nuevo) {
    receptor().fijar(std::move(nuevo));
}

}  // namespace lib
