/*
 * Converts between the physical pixels that placement uses and Qt's logical ones for the main
 * window: requests are divided by the scale of the window's screen, and the work area is
 * multiplied by it. The public operations first test the guarded pointer and return an error once
 * the window has been destroyed.
 */
#include "lib/escritorio/colocable.hpp"

#include <QScreen>
#include <QWindow>

#include <cmath>

namespace lib {
namespace {

Resultado<void> sin_ventana() { return falla("la ventana principal ya no existe"); }

}  // namespace

qreal VentanaColocableQt::escala() const {
    // Qt works in logical pixels; placement speaks physical ones.
    const QScreen* pantalla = ventana_ ? ventana_->screen() : nullptr;
    // With no window or no screen the factor is 1.0, so the setters can still divide by it.
    return pantalla ? pantalla->devicePixelRatio() : 1.0;
}

Resultado<std::optional<AreaTrabajo>> VentanaColocableQt::area_de_trabajo() {
    if (!ventana_) return falla("la ventana principal ya no existe");
    const QScreen* pantalla = ventana_->screen();
    // No screen is not a failure: the caller gets a success that holds no area.
    if (!pantalla) return std::optional<AreaTrabajo>{};
    const QRect r = pantalla->availableGeometry();
    const qreal f = pantalla->devicePixelRatio();
    // At a factor of 1.25 a logical area of 1536 by 824 becomes 1920 by 1030. The origin is signed
    // because a screen left of or above the primary one has negative coordinates.
    return std::optional<AreaTrabajo>(AreaTrabajo{static_cast<std::int32_t>(std::lround(r.x() * f)),
                                                  static_cast<std::int32_t>(std::lround(r.y() * f)),
                                                  static_cast<std::uint32_t>(std::lround(r.width() * f)),
                                                  static_cast<std::uint32_t>(std::lround(r.height() * f))});
}

Resultado<void> VentanaColocableQt::fijar_tamano_minimo(std::uint32_t ancho, std::uint32_t alto) {
    if (!ventana_) return sin_ventana();
    const qreal f = escala();
    // Rounded up so that the minimum is not smaller than the one asked for: 800 at 1.5 is 533.3,
    // and 534 covers 801 physical pixels where 533 would cover only 799.5.
    ventana_->setMinimumSize(static_cast<int>(std::ceil(ancho / f)), static_cast<int>(std::ceil(alto / f)));
    return {};
}

Resultado<void> VentanaColocableQt::fijar_tamano(std::uint32_t ancho, std::uint32_t alto) {
    if (!ventana_) return sin_ventana();
    const qreal f = escala();
    ventana_->resize(static_cast<int>(std::lround(ancho / f)), static_cast<int>(std::lround(alto / f)));
    return {};
}

Resultado<void> VentanaColocableQt::fijar_posicion(std::int32_t x, std::int32_t y) {
    if (!ventana_) return sin_ventana();
    const qreal f = escala();
    ventana_->move(static_cast<int>(std::lround(x / f)), static_cast<int>(std::lround(y / f)));
    return {};
}

Resultado<void> VentanaColocableQt::fijar_siempre_encima(bool encima) {
    if (!ventana_) return sin_ventana();
    if (bool(ventana_->windowFlags() & Qt::WindowStaysOnTopHint) == encima) return {};
    Qt::WindowFlags banderas = ventana_->windowFlags();
    banderas.setFlag(Qt::WindowStaysOnTopHint, encima);
    if (QWindow* w = ventana_->windowHandle()) {
        // On the live window: no hide and show, the window manager is just told.
        ventana_->overrideWindowFlags(banderas);
        // overrideWindowFlags only records the flags in the widget, so the native window has to be
        // given them as well.
        w->setFlags(banderas);
    } else {
        ventana_->setWindowFlags(banderas);
    }
    return {};
}

}  // namespace lib
