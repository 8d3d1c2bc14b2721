#pragma once
// The application context: the one read-only record the desktop shell is built
// from. Every value is fixed when the program is built; nothing is read from
// disk, the registry or the environment to fill it.

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "contexto/activos.hpp"

namespace lib {

inline constexpr const char* NOMBRE_PRODUCTO = "david";
inline constexpr const char* IDENTIFICADOR = "com.david.desktop";

struct VentanaConfig {
    std::string etiqueta = "main";
    std::string titulo = "david";
    std::string pagina = "index.html";
    int ancho = 1300, alto = 900;          // logical pixels
    int ancho_minimo = 320, alto_minimo = 400;
    bool sin_marco = true;                 // our own chrome draws the title bar
    bool visible = true;
    bool redimensionable = true;
    bool admite_soltar_archivos = true;    // the page gets drops as DOM events, never as navigation
    bool atajos_zoom = false;
};

struct VersionSemantica {
    int mayor = 0, menor = 0, parche = 0;
};

struct Paquete {
    std::string nombre;
    VersionSemantica version;
};

struct Contexto {
    std::string nombre;
    std::string version;
    std::string identificador;
    VentanaConfig ventana;
    std::string politica;
    std::string url_desarrollo;
    std::string carpeta_frontend;
    std::vector<std::string> iconos_paquete;
    nlohmann::json ajustes_plugins;        // {"updater": {...}}
    contexto::TablaArchivos archivos;
    std::array<std::uint8_t, 16 * 16 * 4> icono{};  // RGBA, rows from the top
    Paquete paquete;
};

// Builds the context around the embedded file table. Called once per process,
// on the context thread.
Contexto contexto_generado(contexto::TablaArchivos archivos);

// The product mark at 16×16: a violet disc with a white "d" and a coral dot in its
// bowl, drawn like the page icons (scripts/marca.py).
std::array<std::uint8_t, 16 * 16 * 4> icono_predeterminado();

// "0.3.7" → {0, 3, 7}; nothing for anything else.
std::optional<VersionSemantica> leer_version(std::string_view texto);

}  // namespace lib
