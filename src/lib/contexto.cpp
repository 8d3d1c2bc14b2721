#include "lib/contexto.hpp"

#include <charconv>

#include "contexto/politica.hpp"
#include "lib/panico.hpp"

namespace lib {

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
        if (r.ec != std::errc{} || *partes[i] < 0) return std::nullopt;
        p = r.ptr;
    }
    if (p != fin) return std::nullopt;
    return v;
}

std::array<std::uint8_t, 16 * 16 * 4> icono_predeterminado() {
    std::array<std::uint8_t, 16 * 16 * 4> px{};
    auto dentro_redondeado = [](int x, int y) {
        // Corner radius 4.5 px on the 16 px square (the mark's 71.68 of 256).
        const double r = 4.5;
        const double cx = x + 0.5, cy = y + 0.5;
        const double qx = cx < r ? r - cx : (cx > 16 - r ? cx - (16 - r) : 0);
        const double qy = cy < r ? r - cy : (cy > 16 - r ? cy - (16 - r) : 0);
        return qx * qx + qy * qy <= r * r;
    };
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            std::uint8_t* p = &px[static_cast<std::size_t>((y * 16 + x) * 4)];
            if (!dentro_redondeado(x, y)) continue;  // transparent corners
            // Bars at x 71.68 and 148.48, 35.84 wide, y 84.48 to 161.28 on 256.
            const bool barra = y >= 5 && y < 10 && ((x >= 4 && x < 7) || (x >= 9 && x < 12));
            if (barra) {
                p[0] = 0x0B; p[1] = 0x0C; p[2] = 0x0E;
            } else {
                p[0] = 200; p[1] = 250; p[2] = 75;
            }
            p[3] = 255;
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
    // The signing key is set together with the update commands; until then the
    // updater has a feed address and no key, so it can never install anything.
    c.ajustes_plugins = {{"updater",
                          {{"endpoints", {std::string(contexto::ORIGEN_API) + "/api/update/{{target}}/{{arch}}/{{current_version}}"}},
                           {"pubkey", ""}}}};
    c.archivos = archivos;
    c.icono = icono_predeterminado();
    auto version = leer_version(DAVID_VERSION);
    if (!version) panico("la versión del paquete no es una versión semántica");
    c.paquete = Paquete{NOMBRE_PRODUCTO, *version};
    return c;
}

}  // namespace lib
