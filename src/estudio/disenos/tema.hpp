#pragma once
// The designer's vocabulary: the seven designs of a stream, the themes (five stock
// themes, the made-to-measure row and a theme derived from the streamer's own
// colours), the streamer's design data and the last design choice kept in
// `ultimo.json`, and the designs folder with one subfolder of pages per theme.
//
// Records go through one field list each (json/campos.hpp writes them, the
// strict reader in json/lector.hpp reads them). `Datos` and `Ultimo` are also
// read from an array of their values in key order.

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/lector.hpp"
#include "lib/base/resultado.hpp"

namespace estudio::disenos {

// ---------------------------------------------------------------------------
// The seven designs.

enum class Pieza : std::uint8_t { Empezamos, Pausa, Final, Charla, Banner, Marco, Alertas };

constexpr std::array<std::pair<Pieza, std::string_view>, 7> variantes_json(Pieza) {
    return {{{Pieza::Empezamos, "empezamos"},
             {Pieza::Pausa, "pausa"},
             {Pieza::Final, "final"},
             {Pieza::Charla, "charla"},
             {Pieza::Banner, "banner"},
             {Pieza::Marco, "marco"},
             {Pieza::Alertas, "alertas"}}};
}

// The seven designs in the order every list, catalogue and writer uses.
inline constexpr std::array<Pieza, 7> kPiezas = {Pieza::Empezamos, Pieza::Pausa,  Pieza::Final,  Pieza::Charla,
                                                 Pieza::Banner,    Pieza::Marco, Pieza::Alertas};

struct InfoPieza {
    std::string_view id;      // also the page's file name: <id>.html
    std::string_view nombre;  // shown to the streamer
    std::uint32_t ancho = 0;
    std::uint32_t alto = 0;
    bool capa = false;  // a layer (transparent, over the game or camera); else a screen
};

const InfoPieza& info_pieza(Pieza pieza);
inline std::string_view id_pieza(Pieza pieza) { return info_pieza(pieza).id; }

// A design as its id text and back. Reading an unknown text fails with the
// JSON reader's message: "unknown variant `x`, expected one of `empezamos`, …".
std::string escribir_pieza(Pieza pieza);
lib::Resultado<Pieza> leer_pieza(std::string_view texto);

// ---------------------------------------------------------------------------
// Themes.

struct Tema {
    static constexpr std::string_view nombre_json = "Tema";
    std::string id;
    std::string nombre;
    std::string estilo;  // "lima", "neon", "minimal", "retro" or "kit": the body's data-estilo
    std::string fondo;   // colours: "#" and six lowercase hexadecimal digits
    std::string superficie;
    std::string acento;
    std::string acento2;
    std::string texto;
    std::string texto2;
    std::string sobreAcento;
    std::string fuente;  // a CSS font-family list
    std::uint32_t radioPx = 0;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("id", r.id);
        v.requerido("nombre", r.nombre);
        v.requerido("estilo", r.estilo);
        v.requerido("fondo", r.fondo);
        v.requerido("superficie", r.superficie);
        v.requerido("acento", r.acento);
        v.requerido("acento2", r.acento2);
        v.requerido("texto", r.texto);
        v.requerido("texto2", r.texto2);
        v.requerido("sobreAcento", r.sobreAcento);
        v.requerido("fuente", r.fuente);
        v.requerido("radioPx", r.radioPx);
    }
    bool operator==(const Tema&) const = default;
};

// The three font lists of the themes.
inline constexpr std::string_view kFuenteDisplay = "'Segoe UI Variable Display', 'Segoe UI', system-ui, sans-serif";
inline constexpr std::string_view kFuenteTexto = "'Segoe UI', system-ui, sans-serif";
inline constexpr std::string_view kFuenteMono = "'Cascadia Mono', Consolas, ui-monospace, monospace";

// The five stock themes in their order: lima, neon, minimal, retro, sakura.
const std::array<Tema, 5>& temas_stock();
// The made-to-measure row (id `kit`): names the kit; its look comes from the saved kit.
const Tema& tema_kit();
// Id and name of a theme derived from custom colours.
inline constexpr std::string_view kIdDerivado = "a_medida";
inline constexpr std::string_view kIdKit = "kit";

// The stock theme with exactly this id; the kit row and `a_medida` are not found.
std::optional<Tema> tema_por_id(std::string_view id);

// ---------------------------------------------------------------------------
// Colours.

struct Color {
    double r = 0, g = 0, b = 0;  // fractions 0..1
};

// "#8b5cf6", "8B5CF6", "##8b5cf6": leading "#" dropped, then exactly six
// hexadecimal digits. Anything else: nothing.
std::optional<Color> leer_color(std::string_view texto);
// "#rrggbb", lowercase; each channel clamped to 0..1, times 255, rounded half away from zero.
std::string texto_color(const Color& color);
// WCAG 2 contrast ratio (>= 1); 1.0 when either text is not a colour.
double contraste(std::string_view a, std::string_view b);

// The theme derived from the colours text (split at ",", " " and ";";
// parts that are not colours skipped) and the ambience words. Fails with
// "Dime los colores en hexadecimal, como #8b5cf6" when no colour reads.
lib::Resultado<Tema> tema_derivado(std::string_view colores, std::string_view ambiente);

// ---------------------------------------------------------------------------
// The streamer's design data. Stored and passed on unchanged: the page limits
// are applied when a page is built (pagina.hpp, limpiar_datos).

struct Datos {
    static constexpr std::string_view nombre_json = "Datos";
    std::string nombre;
    std::optional<std::string> titulo;
    std::optional<std::string> subtitulo;
    std::uint32_t minutos = 0;  // countdown on empezamos and pausa; 0: none
    std::vector<std::string> redes;
    std::vector<std::string> mensajes;
    bool sinSonido = false;
    bool ingles = false;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.opcional("nombre", r.nombre);
        v.nulo_o("titulo", r.titulo);
        v.nulo_o("subtitulo", r.subtitulo);
        v.opcional("minutos", r.minutos);
        v.opcional("redes", r.redes);
        v.opcional("mensajes", r.mensajes);
        v.opcional("sinSonido", r.sinSonido);
        v.opcional("ingles", r.ingles);
    }
    bool operator==(const Datos&) const = default;
};

// The last design choice, kept in `ultimo.json` of the designs folder.
struct Ultimo {
    static constexpr std::string_view nombre_json = "Ultimo";
    std::string tema;  // id of the theme the designs were last written with
    Datos datos;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.opcional("tema", r.tema);
        v.opcional("datos", r.datos);
    }
    bool operator==(const Ultimo&) const = default;
};

// Datos from a JSON text / a JSON value (the `datos` argument of the design
// and set-up commands): an object with the eight keys or an array of up to
// eight values in key order; missing ones take their defaults, unknown keys
// are ignored, a key given twice fails. The error is the JSON reader's message.
lib::Resultado<Datos> leer_datos(std::string_view texto);
lib::Resultado<Datos> datos_de_json(const nlohmann::json& valor);

// `ultimo.json` of the folder, or nothing (missing, unreadable, broken).
std::optional<Ultimo> leer_ultimo(const std::filesystem::path& carpeta);
// Its compact JSON text (keys in declared order, absent title/subtitle as null).
std::string escribir_ultimo(const Ultimo& ultimo);

// ---------------------------------------------------------------------------
// The designs folder and the sets of pages in it.

// <data folder>/disenos (the data folder of plataforma/datos.hpp). Never fails,
// creates nothing. Scene building calls these two here: a forwarder in
// obs/montaje would close a folder cycle (obs/acciones reaches obs/montaje,
// and the designer's chat action answers an obs::acciones::Recibo).
std::filesystem::path carpeta_disenos();

// The seven (design, page path) pairs in the designs' order.
using ConjuntoDisenos = std::vector<std::pair<Pieza, std::filesystem::path>>;

// folder/subfolder/<id>.html for each design, only when all seven are files
// (links followed; a folder named like a page does not count).
std::optional<ConjuntoDisenos> rutas_disenos(const std::filesystem::path& carpeta, std::string_view subcarpeta);

struct TemaFechado {
    Tema tema;
    std::filesystem::file_time_type cuando;
};
// The newest last-write time of the theme's complete set.
std::optional<TemaFechado> fecha_del_tema(const std::filesystem::path& carpeta, const Tema& tema);
// Among lima, neon, minimal, retro, sakura and then the kit row, the one whose
// complete set was written last (a later row wins a tie). Derived sets never count.
std::optional<Tema> tema_mas_reciente(const std::filesystem::path& carpeta);

// The theme of a design request: colours (when any part of `colores` is
// given) win and derive a theme; else the theme by name (trimmed, lower
// case), an empty name taking the newest complete set or lima. Errors are
// texts for the streamer. The first form looks in the designs folder.
lib::Resultado<Tema> tema_de_peticion(std::string_view tema, std::string_view colores, std::string_view ambiente);
lib::Resultado<Tema> tema_de_peticion(const std::filesystem::path& carpeta, std::string_view tema,
                                      std::string_view colores, std::string_view ambiente);

// Data to write designs with: the stored data of `ultimo.json` (or the
// defaults), `nombre` when its trimmed form is not empty, and always `ingles`.
Datos datos_ultimo_diseno(const std::filesystem::path& carpeta, std::string_view nombre, bool ingles);

// Text folded for matching words in it: full lower case, the Spanish
// accented vowels and ñ as plain letters, runs of white space as one space,
// none at the ends. The same folding as the action chat's (kept here so the
// designer does not depend on the chat's rules).
std::string plegar_texto(std::string_view texto);

// The text without control characters (U+0000–U+001F, U+007F–U+009F), cut to
// its first `n` remaining characters. No trimming. Invalid UTF-8 becomes U+FFFD.
std::string texto_sin_controles(std::string_view texto, std::size_t n);

}  // namespace estudio::disenos

namespace json {
// Datos and Ultimo read from an object or from an array of their values.
template <>
struct Leer<estudio::disenos::Datos> {
    static std::string esperado() { return "struct Datos"; }
    static void leer(const Valor& v, Lectura& l, estudio::disenos::Datos& t);
};
template <>
struct Leer<estudio::disenos::Ultimo> {
    static std::string esperado() { return "struct Ultimo"; }
    static void leer(const Valor& v, Lectura& l, estudio::disenos::Ultimo& t);
};
}  // namespace json
