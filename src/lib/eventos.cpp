#include "lib/eventos.hpp"

#include <mutex>

namespace lib {
namespace {

std::mutex& cerrojo() {
    static std::mutex m;
    return m;
}

Receptor& receptor() {
    static Receptor r;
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
    Receptor r;
    {
        std::lock_guard g(cerrojo());
        r = receptor();
    }
    if (r) r(std::string(evento), std::move(carga));
}

void fijar_receptor_eventos(Receptor nuevo) {
    std::lock_guard g(cerrojo());
    receptor() = std::move(nuevo);
}

}  // namespace lib
