#include "lib/colocacion.hpp"

#include <algorithm>
#include <atomic>

namespace lib {
namespace {

// -1: nothing placed yet; otherwise the ModoVentana value.
std::atomic<int> g_modo_colocado{-1};

// a - b as a signed 32-bit number, as the window system takes it.
std::int32_t diferencia(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b); }

std::int32_t sumar(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(a) + static_cast<std::int64_t>(b));
}

}  // namespace

nlohmann::ordered_json a_json(const ColocacionVentana& c) {
    nlohmann::ordered_json j;
    j["x"] = c.x;
    j["y"] = c.y;
    j["ancho"] = c.ancho;
    j["alto"] = c.alto;
    return j;
}

ColocacionVentana calcular_colocacion(ModoVentana modo, const AreaTrabajo& a) {
    ColocacionVentana c;
    if (modo == ModoVentana::Ancha) {
        std::uint32_t con_margen = a.ancho >= 48 ? a.ancho - 48 : 0;
        c.ancho = std::min<std::uint32_t>(std::max(con_margen, std::min<std::uint32_t>(a.ancho, kMinimoAncho)), 1300);
        c.alto = std::min<std::uint32_t>(a.alto >= 49 ? a.alto - 48 : 1, 900);
        // A height of 1 on an area of 0 gives -1 / 2 = 0: halving rounds toward zero.
        c.x = sumar(a.x, diferencia(a.ancho, c.ancho) / 2);
        c.y = sumar(a.y, diferencia(a.alto, c.alto) / 2);
    } else {
        c.ancho = std::min<std::uint32_t>(a.ancho, 380);
        c.alto = a.alto;
        c.x = sumar(a.x, diferencia(a.ancho, c.ancho));
        c.y = a.y;
    }
    return c;
}

Resultado<ColocacionVentana> colocar_ventana(VentanaColocable& ventana, ModoVentana modo) {
    auto monitor = ventana.area_de_trabajo();
    if (!monitor) return falla("no se pudo leer el monitor: " + monitor.error());
    if (!monitor->has_value()) return falla("la ventana no está en ningún monitor");
    ColocacionVentana c = calcular_colocacion(modo, **monitor);

    if (auto r = ventana.fijar_tamano_minimo(kMinimoAncho, kMinimoAlto); !r) return falla(r.error());
    if (auto r = ventana.fijar_tamano(c.ancho, c.alto); !r) return falla(r.error());
    if (auto r = ventana.fijar_posicion(c.x, c.y); !r) return falla(r.error());
    if (auto r = ventana.fijar_siempre_encima(modo == ModoVentana::Acoplada); !r) return falla(r.error());

    g_modo_colocado.store(static_cast<int>(modo));
    return c;
}

std::optional<ModoVentana> modo_colocado() {
    int m = g_modo_colocado.load();
    if (m < 0) return std::nullopt;
    return static_cast<ModoVentana>(m);
}

void olvidar_modo_colocado() { g_modo_colocado.store(-1); }

void terminar_pulso_encima(VentanaColocable& ventana) {
    // The docked mode is defined as always on top; ending the launch pulse must
    // not take that away from it (the mode may also have been switched while the
    // pulse ran). A failure changes nothing worth reporting.
    bool encima = modo_colocado() == ModoVentana::Acoplada;
    (void)ventana.fijar_siempre_encima(encima);
}

std::string linea_fallo_colocacion(ModoVentana modo, std::string_view error) {
    return "david: no se pudo colocar la ventana (" + std::string(texto_visible(modo)) + "): " + std::string(error) +
           "\n";
}

}  // namespace lib
