#include "streamdeck/presencia.hpp"

#include <mutex>

#include "plataforma/reloj.hpp"

namespace streamdeck {

namespace {

// Guarded by one lock: the channel's connections change it on the back-end
// thread, and a read may come from another.
struct Presencia {
    std::mutex cerrojo;
    PluginConectado ahora;
};

Presencia& presencia() {
    static Presencia p;
    return p;
}

}  // namespace

std::optional<PluginConectado> plugin_conectado() {
    auto& p = presencia();
    std::lock_guard g(p.cerrojo);
    if (p.ahora.conexiones == 0) return std::nullopt;
    return p.ahora;
}

void plugin_llega() {
    auto& p = presencia();
    std::lock_guard g(p.cerrojo);
    if (p.ahora.conexiones++ == 0) p.ahora.desde_ms = plataforma::reloj().unix_ms();
}

void plugin_se_va() {
    auto& p = presencia();
    std::lock_guard g(p.cerrojo);
    if (p.ahora.conexiones > 0) --p.ahora.conexiones;
    if (p.ahora.conexiones == 0) p.ahora.desde_ms = 0;
}

}  // namespace streamdeck
