/*
 * Builds the application context from constants fixed at build time, a file table handed in by the
 * caller and an icon computed in code. The icon comes from sampling a colour function that works
 * on a 256-unit canvas and averaging the samples into 16 x 16 RGBA pixels. The package version is
 * kept twice, as text and as three numbers, so the text has to pass the strict parser here before
 * the record is returned.
 */
#include "lib/contexto.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "contexto/actualizaciones.hpp"
#include "contexto/politica.hpp"
#include "lib/panico.hpp"

namespace lib {

// Walks the text once with p, and each round reads one number into the next part. "1.2" fails in
// the third round, where a dot is expected but the text has ended.
std::optional<VersionSemantica> leer_version(std::string_view texto) {
    VersionSemantica v;
    int* partes[] = {&v.mayor, &v.menor, &v.parche};
    const char* p = texto.data();
    const char* fin = texto.data() + texto.size();
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (p == fin || *p != '.') return std::nullopt;
            ++p;
        }
        // No leading zeros, no signs: semantic versions are plain numbers.
        if (p == fin || (*p == '0' && p + 1 != fin && p[1] != '.')) return std::nullopt;
        auto r = std::from_chars(p, fin, *partes[i]);
        // A number too large for int sets r.ec, so it is refused instead of wrapping.
        if (r.ec != std::errc{} || *partes[i] < 0) return std::nullopt;
        p = r.ptr;
    }
    // Anything left after the third number refuses the text, so "0.3.7-beta" gives nothing.
    if (p != fin) return std::nullopt;
    return v;
}

namespace {

// The mark's geometry on its 256-unit canvas, as scripts/marca.py draws the
// page icons: a violet disc, a white "d" (a ring and a rounded stem) and a
// coral dot in its bowl.
struct Rgb {
    std::uint8_t r, g, b;
};
constexpr Rgb kVioleta{0x5B, 0x3D, 0xF5};
constexpr Rgb kBlanco{0xFF, 0xFF, 0xFF};
constexpr Rgb kCoral{0xFF, 0x5A, 0x4E};

// Answers nothing outside the disc, which the sampler counts as transparent.
std::optional<Rgb> color_de_la_marca(double x, double y) {
    const auto dentro = [](double x, double y, double cx, double cy, double r) {
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    };
    if (!dentro(x, y, 128, 128, 128)) return std::nullopt;
    if (dentro(x, y, 120, 152, 12)) return kCoral;
    // Distance from the ring's middle line, radius 40. Up to 16 either way is white, so the ring
    // spans radii 24 to 56 and leaves a violet gap around the dot of radius 12.
    const double anillo = std::abs(std::hypot(x - 120, y - 152) - 40);
    // The stem: x 144 to 176, y 48 to 208, corner radius 16.
    const double qx = std::max({160.0 - x, 0.0, x - 160.0});
    // qx and qy measure how far the point lies beyond the stem's core, and are 0 inside it. The
    // corner (144, 48) gives 16 and 16, and 512 > 256 leaves it out, which rounds the end.
    const double qy = std::max({64.0 - y, 0.0, y - 192.0});
    const bool asta = x >= 144 && x <= 176 && y >= 48 && y <= 208 && qx * qx + qy * qy <= 16 * 16;
    if (anillo <= 16 || asta) return kBlanco;
    return kVioleta;
}

}  // namespace

std::array<std::uint8_t, 16 * 16 * 4> icono_predeterminado() {
    // Each pixel is the average of 8 x 8 samples: smooth edges at 16 px.
    constexpr int kMuestras = 8;
    std::array<std::uint8_t, 16 * 16 * 4> px{};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            double r = 0, g = 0, b = 0;
            int cubiertas = 0;
            for (int sy = 0; sy < kMuestras; ++sy) {
                for (int sx = 0; sx < kMuestras; ++sx) {
                    // Samples sit at the centres of their cells: pixel 0 is sampled at 1, 3, ...
                    // 15 on the canvas.
                    const double ux = (x + (sx + 0.5) / kMuestras) * 16;
                    const double uy = (y + (sy + 0.5) / kMuestras) * 16;
                    if (auto c = color_de_la_marca(ux, uy)) {
                        r += c->r;
                        g += c->g;
                        b += c->b;
                        ++cubiertas;
                    }
                }
            }
            // Skipping also avoids dividing by zero below; the pixel keeps its initial zeros.
            if (cubiertas == 0) continue;  // transparent corners
            std::uint8_t* p = &px[static_cast<std::size_t>((y * 16 + x) * 4)];
            // Colour is averaged over the covered samples alone and coverage goes to alpha, so
            // edges do not darken. With 32 of 64 samples covered, alpha is 127.5, rounded to 128.
            p[0] = static_cast<std::uint8_t>(std::lround(r / cubiertas));
            p[1] = static_cast<std::uint8_t>(std::lround(g / cubiertas));
            p[2] = static_cast<std::uint8_t>(std::lround(b / cubiertas));
            p[3] = static_cast<std::uint8_t>(std::lround(255.0 * cubiertas / (kMuestras * kMuestras)));
        }
    }
    return px;
}

Contexto contexto_generado(contexto::TablaArchivos archivos) {
    Contexto c;
    c.nombre = NOMBRE_PRODUCTO;
    c.version = DAVID_VERSION;
    c.identificador = IDENTIFICADOR;
    c.ventana = VentanaConfig{};
    c.politica = contexto::politica();
    c.url_desarrollo = "http://localhost:5180/";
    c.carpeta_frontend = "../dist";
    c.iconos_paquete = {"icons/icon.ico", "icons/icon.png"};
    // The updater's feed and signing key, the same the update commands use.
    c.ajustes_plugins = {{"updater",
                          {{"endpoints",
                            {std::string(contexto::ORIGEN_API) + std::string(contexto::RUTA_FEED_ACTUALIZACIONES)}},
                           {"pubkey", std::string(contexto::CLAVE_PUBLICA_ACTUALIZACIONES)}}}};
    c.archivos = archivos;
    c.icono = icono_predeterminado();
    auto version = leer_version(DAVID_VERSION);
    // The dereference below relies on panico not returning.
    if (!version) panico("la versión del paquete no es una versión semántica");
    c.paquete = Paquete{NOMBRE_PRODUCTO, *version};
    return c;
}

}  // namespace lib
