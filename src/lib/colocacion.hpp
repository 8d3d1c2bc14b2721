#pragma once
// Placing the main window for its mode.
//
// Every position and size here is in physical pixels of the virtual screen,
// whatever the monitor's scale factor: the window layer converts (on Qt, the
// screen's available geometry times its device pixel ratio).
//
// Wide (`Ancha`): centred in the work area of the window's monitor, the work
// area less 24 px on each side, at least 320 wide (or the whole width when the
// area is narrower), at most 1300 x 900, not on top.
// Docked (`Acoplada`): a strip 380 px wide (narrower only on a narrower area)
// along the right edge, full height, always on top.

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "lib/base/resultado.hpp"
#include "lib/ventana_modo.hpp"

namespace lib {

// A monitor's work area: the monitor less the taskbar and other docked bars.
struct AreaTrabajo {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t ancho = 0;
    std::uint32_t alto = 0;
};

// The result of a placement, as asked of the window (nothing is read back).
struct ColocacionVentana {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t ancho = 0;
    std::uint32_t alto = 0;
    bool operator==(const ColocacionVentana&) const = default;
};

// {"x", "y", "ancho", "alto"} in that order.
nlohmann::ordered_json a_json(const ColocacionVentana& c);

// The minimum size every placement asks for, in physical pixels.
inline constexpr std::uint32_t kMinimoAncho = 320;
inline constexpr std::uint32_t kMinimoAlto = 400;

// The rectangle for a mode on a work area. Pure.
ColocacionVentana calcular_colocacion(ModoVentana modo, const AreaTrabajo& area);

// What placement needs of a window. The Qt side implements it for the main
// window; each operation answers the window system's error text on failure.
class VentanaColocable {
public:
    virtual ~VentanaColocable() = default;
    // The work area of the monitor that holds the largest part of the window
    // (the nearest one when it is on none). An error when the window system
    // cannot tell; nothing when it reports no monitor at all.
    virtual Resultado<std::optional<AreaTrabajo>> area_de_trabajo() = 0;
    virtual Resultado<void> fijar_tamano_minimo(std::uint32_t ancho, std::uint32_t alto) = 0;
    virtual Resultado<void> fijar_tamano(std::uint32_t ancho, std::uint32_t alto) = 0;
    virtual Resultado<void> fijar_posicion(std::int32_t x, std::int32_t y) = 0;
    virtual Resultado<void> fijar_siempre_encima(bool encima) = 0;
};

// Places the window: minimum size, size, position, always-on-top (off for
// `Ancha`, on for `Acoplada`), in that order. The first failing operation ends
// the placement with its text; the ones before it stay applied. On success the
// mode is remembered as the window's current mode (see `modo_colocado`).
Resultado<ColocacionVentana> colocar_ventana(VentanaColocable& ventana, ModoVentana modo);

// The mode of the last successful placement in this process, if any.
std::optional<ModoVentana> modo_colocado();
void olvidar_modo_colocado();  // for tests

// The launch pulse: right after start the main window is put on top, and
// `kPulsoEncima` later `terminar_pulso_encima` takes it down again unless the
// window is docked, whose mode is to stay on top.
inline constexpr std::chrono::milliseconds kPulsoEncima{1500};
void terminar_pulso_encima(VentanaColocable& ventana);

// The line a failed placement at start-up writes to the standard error stream:
// "david: no se pudo colocar la ventana (<Modo>): <error>\n".
std::string linea_fallo_colocacion(ModoVentana modo, std::string_view error);

}  // namespace lib
