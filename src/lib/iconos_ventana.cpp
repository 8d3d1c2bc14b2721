#include "lib/iconos_ventana.hpp"

namespace brand_icons {

std::uint32_t dpi_efectivo(std::uint32_t dpi) { return dpi < 97 ? 96 : dpi; }

void apply_window_icons(PlataformaIconos& p, WindowIconState& estado) {
    auto dpi = p.dpi();
    if (!dpi) return p.usar_icono_por_defecto();
    Tamanos t = p.tamanos(dpi_efectivo(*dpi));
    if (t.pequeno_ancho <= 0 || t.pequeno_alto <= 0 || t.grande_ancho <= 0 || t.grande_alto <= 0)
        return p.usar_icono_por_defecto();

    std::unique_lock lock(estado.mutex_);
    if (estado.entrada_ && estado.entrada_->tamanos == t) {
        p.fijar(estado.entrada_->pequeno, estado.entrada_->grande);
        return;
    }
    auto pequeno = p.cargar(t.pequeno_ancho, t.pequeno_alto);
    if (!pequeno) {
        lock.unlock();
        return p.usar_icono_por_defecto();
    }
    auto grande = p.cargar(t.grande_ancho, t.grande_alto);
    if (!grande) {
        p.destruir(*pequeno);
        lock.unlock();
        return p.usar_icono_por_defecto();
    }
    p.fijar(*pequeno, *grande);
    // Only now that the window no longer uses them.
    if (estado.entrada_) {
        p.destruir(estado.entrada_->pequeno);
        p.destruir(estado.entrada_->grande);
    }
    estado.entrada_ = WindowIconState::Entrada{t, *pequeno, *grande};
}

}  // namespace brand_icons
