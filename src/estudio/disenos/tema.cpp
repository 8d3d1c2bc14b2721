/*
 * Turns a design request into a theme, and keeps the data and page files that go with it. A
 * request with colours goes through parsing, palette derivation and contrast correction. One
 * without them is matched by id against the stock table or, with no name, settled by file dates in
 * the designs folder. Colours travel between steps as "#rrggbb" text and become fractions only
 * while being computed, so each contrast is measured on the rounded value that will be stored. The
 * stored JSON is read leniently: a record that cannot be read counts as absent and defaults take
 * its place.
 */
#include "estudio/disenos/tema.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "json/campos.hpp"
#include "json/escritor.hpp"
#include "json/mensajes.hpp"
#include "json/registro.hpp"
#include "lib/base/archivos.hpp"
#include "lib/base/unicode.hpp"
#include "lib/base/utf8.hpp"
#include "plataforma/datos.hpp"

namespace estudio::disenos {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// The seven designs.

const InfoPieza& info_pieza(Pieza pieza) {
    // Rows are picked by the numeric value of Pieza, so they must stay in the enum's declaration
    // order. Inserting a design in the middle of only one of the two would shift the ids, and with
    // them the page file names, of those after it.
    static constexpr std::array<InfoPieza, 7> tabla = {{
        {"empezamos", "Empezamos pronto", 1920, 1080, false},
        {"pausa", "Vuelvo enseguida", 1920, 1080, false},
        {"final", "Gracias por ver", 1920, 1080, false},
        {"charla", "Charlando", 1920, 1080, false},
        {"banner", "Banner inferior", 1920, 1080, true},
        {"marco", "Marco de cámara", 640, 360, true},
        {"alertas", "Alertas", 1920, 1080, true},
    }};
    // A value outside the enum, such as one cast from a stray number, falls back to the first row
    // instead of reading past the table.
    const auto i = static_cast<std::size_t>(pieza);
    return tabla[i < tabla.size() ? i : 0];
}

// The id written here comes from the info_pieza table, while leer_pieza compares with
// variantes_json. The two lists must hold the same ids for a design to survive the round trip.
std::string escribir_pieza(Pieza pieza) { return std::string(id_pieza(pieza)); }

lib::Resultado<Pieza> leer_pieza(std::string_view texto) {
    // The match is exact and case-sensitive: "pausa" is found, "Pausa" goes to the error, which
    // lists the accepted ids.
    for (const auto& [p, id] : variantes_json(Pieza{}))
        if (id == texto) return p;
    return lib::falla(json::variante_desconocida(texto, json::textos_de_variantes<Pieza>()));
}

// ---------------------------------------------------------------------------
// Themes.

namespace {
// Ten texts in a row share one type, so swapping two still compiles. The arguments must follow the
// field order of Tema, because the return below fills the struct by position.
Tema fila(std::string_view id, std::string_view nombre, std::string_view estilo, std::string_view fondo,
          std::string_view superficie, std::string_view acento, std::string_view acento2, std::string_view texto,
          std::string_view texto2, std::string_view sobre, std::string_view fuente, std::uint32_t radio) {
    return Tema{std::string(id),     std::string(nombre), std::string(estilo), std::string(fondo),
                std::string(superficie), std::string(acento), std::string(acento2), std::string(texto),
                std::string(texto2), std::string(sobre),  std::string(fuente), radio};
}
}  // namespace

// Built on the first call and kept for the whole run, so the returned reference stays valid. Order
// matters: the first row is the fallback of tema_de_peticion, and later rows win ties in
// tema_mas_reciente. An id is not the same as an estilo: sakura has its own id but uses the "lima"
// style.
const std::array<Tema, 5>& temas_stock() {
    static const std::array<Tema, 5> temas = {
        fila("lima", "Lima", "lima", "#0b0c0e", "#1b1e23", "#c8fa4b", "#4bd6fa", "#f4f5f3", "#a3a8b0", "#0b0c0e",
             kFuenteDisplay, 18),
        fila("neon", "Neón", "neon", "#0a0614", "#160d2b", "#ff3cac", "#2b86ff", "#fbf7ff", "#b9a9d6", "#0a0614",
             kFuenteDisplay, 14),
        fila("minimal", "Minimal", "minimal", "#f3f2ee", "#ffffff", "#111111", "#7a7a7a", "#111111", "#5c5c5c",
             "#ffffff", kFuenteTexto, 6),
        fila("retro", "Retro", "retro", "#120c05", "#22170a", "#ffb000", "#ff5e00", "#ffe9c2", "#c9a46b", "#120c05",
             kFuenteMono, 0),
        fila("sakura", "Sakura", "lima", "#1d1420", "#2c1f31", "#ffa8c8", "#b9a2ff", "#fff4f8", "#d4b7c6", "#1d1420",
             kFuenteDisplay, 28),
    };
    return temas;
}

// Kept apart from the stock array so that tema_por_id cannot return it; tema_mas_reciente looks at
// it separately.
const Tema& tema_kit() {
    static const Tema kit = fila("kit", "A medida", "kit", "#0b0c0e", "#16181c", "#ffffff", "#ffffff", "#ffffff",
                                 "#cccccc", "#000000", kFuenteTexto, 0);
    return kit;
}

std::optional<Tema> tema_por_id(std::string_view id) {
    for (const auto& t : temas_stock())
        if (t.id == id) return t;
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// Colours.

namespace {
// Value of one hexadecimal digit in either case, or -1 for any other character, which leer_color
// takes as a refusal of the whole text.
int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes the sRGB curve of one channel as WCAG 2 defines it, since luminance has to be summed in
// linear light. The weights in luminancia add up to 1, so channels within 0..1 give a result
// within 0..1.
double lineal(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double luminancia(const Color& c) { return 0.2126 * lineal(c.r) + 0.7152 * lineal(c.g) + 0.0722 * lineal(c.b); }

Color hacia(const Color& c, double destino, double paso) {
    return {c.r + (destino - c.r) * paso, c.g + (destino - c.g) * paso, c.b + (destino - c.b) * paso};
}
Color gris(double x) { return {x, x, x}; }
}  // namespace

std::optional<Color> leer_color(std::string_view texto) {
    while (!texto.empty() && texto.front() == '#') texto.remove_prefix(1);
    if (texto.size() != 6) return std::nullopt;
    double canal[3];
    for (int i = 0; i < 3; ++i) {
        const int a = hex(texto[2 * i]), b = hex(texto[2 * i + 1]);
        if (a < 0 || b < 0) return std::nullopt;
        // Two digits make one byte, scaled to a fraction: "8b" is 8 × 16 + 11 = 139, and 139 / 255
        // is about 0.545.
        canal[i] = (a * 16 + b) / 255.0;
    }
    return Color{canal[0], canal[1], canal[2]};
}

std::string texto_color(const Color& color) {
    static constexpr char digitos[] = "0123456789abcdef";
    std::string out = "#";
    for (double x : {color.r, color.g, color.b}) {
        if (!(x >= 0)) x = 0;  // NaN too
        if (x > 1) x = 1;
        // The clamping above must come first: it keeps the byte within 0..255, so both halves
        // index inside the sixteen digits. A channel of 0.5 gives 127.5, rounds to 128 and is
        // written "80".
        const int byte = static_cast<int>(std::round(x * 255));
        out += digitos[byte >> 4];
        out += digitos[byte & 15];
    }
    return out;
}

double contraste(std::string_view a, std::string_view b) {
    const auto ca = leer_color(a), cb = leer_color(b);
    if (!ca || !cb) return 1.0;
    const double la = luminancia(*ca), lb = luminancia(*cb);
    // Putting the lighter colour on top makes the order of the arguments irrelevant. Black and
    // white give 1.05 / 0.05 = 21, and equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {
// The pieces are views into `colores`, so they must not outlive its text. Empty pieces are
// dropped: in "#111111, #222222" the gap between the comma and the space yields nothing, and a
// text of separators alone yields an empty list.
std::vector<std::string_view> trozos_de_colores(std::string_view colores) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    // The `<=` lets a text that ends in a separator take one last pass with `i` equal to the size,
    // where substr is still valid and gives an empty piece.
    while (i <= colores.size()) {
        const auto fin = colores.find_first_of(", ;", i);
        const auto trozo = lib::utf8::recortar(colores.substr(i, fin == std::string_view::npos ? std::string_view::npos
                                                                                                : fin - i));
        if (!trozo.empty()) out.push_back(trozo);
        if (fin == std::string_view::npos) break;
        i = fin + 1;
    }
    return out;
}

// The accent: moved toward `destino` 15 % at a time until it stands out
// from the background (contrast 3.0), at most ten tries.
std::string acento_legible(Color c, const std::string& fondo, double destino) {
    // The target contrast is an aim, not a guarantee: the colour left after the tenth step is
    // returned unmeasured. By then 0.85^10, about a fifth, of the distance to `destino` remains,
    // so a channel that began at 0 and moves toward 1 ends near 0.80.
    for (int intento = 0; intento < 10; ++intento) {
        if (contraste(texto_color(c), fondo) >= 3.0) return texto_color(c);
        c = hacia(c, destino, 0.15);
    }
    return texto_color(c);
}

// Finds the words as substrings, so "neones" matches "neon". The words must be given in lower case
// and without accents, because the text they are compared with has gone through plegar_texto.
bool contiene(const std::string& texto, std::initializer_list<std::string_view> palabras) {
    for (auto p : palabras)
        if (texto.find(p) != std::string::npos) return true;
    return false;
}
}  // namespace

lib::Resultado<Tema> tema_derivado(std::string_view colores, std::string_view ambiente) {
    std::vector<Color> leidos;
    for (auto trozo : trozos_de_colores(colores))
        if (auto c = leer_color(trozo)) leidos.push_back(*c);
    if (leidos.empty()) return lib::falla("Dime los colores en hexadecimal, como #8b5cf6");
    const Color c1 = leidos[0];
    // With a single colour the second accent is the first one lightened by 35 %. Colours beyond
    // the second are ignored.
    const Color c2 = leidos.size() > 1 ? leidos[1] : hacia(c1, 1.0, 0.35);

    const std::string a = plegar_texto(ambiente);
    // This flag picks the light or dark palette further down, whichever style branch wins. For
    // "neon claro" the style is neon, because that test comes first, yet the background is light.
    const bool claro = contiene(a, {"minimal", "claro", "limpio"});
    Tema t;
    t.id = std::string(kIdDerivado);
    t.nombre = "A medida";
    // Share of the first colour kept in a dark background; the cosy branch raises it to 0.22. At
    // 0.14 a channel of 0.5 gives 0.07 for the background and 0.5 × 0.24 = 0.12 for the surface.
    double k = 0.14;
    if (contiene(a, {"neon"})) {
        t.estilo = "neon"; t.fuente = kFuenteDisplay; t.radioPx = 14;
    } else if (claro) {
        t.estilo = "minimal"; t.fuente = kFuenteTexto; t.radioPx = 8;
    } else if (contiene(a, {"retro", "pixel"})) {
        t.estilo = "retro"; t.fuente = kFuenteMono; t.radioPx = 0;
    } else if (contiene(a, {"acogedor", "cozy", "calido", "suave"})) {
        t.estilo = "lima"; t.fuente = kFuenteDisplay; t.radioPx = 30; k = 0.22;
    } else {
        t.estilo = "lima"; t.fuente = kFuenteDisplay; t.radioPx = 18;
    }

    double destino;
    if (claro) {
        t.fondo = texto_color(hacia(c1, 1.0, 0.93));  // 1 − 0.07 × (1 − c1)
        t.superficie = "#ffffff";
        t.texto = texto_color(gris(0.07));
        t.texto2 = texto_color(gris(0.36));
        destino = 0.0;
    } else {
        t.fondo = texto_color({c1.r * k, c1.g * k, c1.b * k});
        t.superficie = texto_color({c1.r * (k + 0.1), c1.g * (k + 0.1), c1.b * (k + 0.1)});
        t.texto = texto_color(hacia(c1, 1.0, 0.94));
        t.texto2 = texto_color(hacia(c1, 1.0, 0.62));
        destino = 1.0;
    }
    // The accents need the finished background, and they move away from it: toward black on a
    // light theme, toward white on a dark one.
    t.acento = acento_legible(c1, t.fondo, destino);
    t.acento2 = acento_legible(c2, t.fondo, destino);
    // Text placed on the accent is white or the background colour, whichever contrasts more with
    // the corrected accent; white wins a tie.
    t.sobreAcento = contraste("#ffffff", t.acento) >= contraste(t.fondo, t.acento) ? "#ffffff" : t.fondo;
    return t;
}

// ---------------------------------------------------------------------------
// Records.

lib::Resultado<Datos> leer_datos(std::string_view texto) { return json::leer<Datos>(texto); }
lib::Resultado<Datos> datos_de_json(const nlohmann::json& valor) { return json::desde<Datos>(valor); }

std::optional<Ultimo> leer_ultimo(const fs::path& carpeta) {
    auto texto = lib::leer_archivo(carpeta / "ultimo.json", 1u << 20);
    if (!texto) return std::nullopt;
    auto u = json::leer<Ultimo>(*texto);
    if (!u) return std::nullopt;
    return std::move(u).valor();
}

std::string escribir_ultimo(const Ultimo& ultimo) { return json::compacto(json::a_ordenado(ultimo)); }

// ---------------------------------------------------------------------------
// Folder and sets.

fs::path carpeta_disenos() { return plataforma::carpeta_datos() / "disenos"; }

std::optional<ConjuntoDisenos> rutas_disenos(const fs::path& carpeta, std::string_view subcarpeta) {
    ConjuntoDisenos out;
    out.reserve(kPiezas.size());
    for (Pieza p : kPiezas) {
        fs::path ruta = carpeta / fs::path(std::string(subcarpeta)) / (std::string(id_pieza(p)) + ".html");
        std::error_code ec;
        // One page missing discards the whole set, so callers never receive a partial list. The
        // error_code overload reports a failed status as "no set" instead of throwing.
        if (!fs::is_regular_file(fs::status(ruta, ec)) || ec) return std::nullopt;
        out.emplace_back(p, std::move(ruta));
    }
    return out;
}

std::optional<TemaFechado> fecha_del_tema(const fs::path& carpeta, const Tema& tema) {
    const auto conjunto = rutas_disenos(carpeta, tema.id);
    if (!conjunto) return std::nullopt;
    std::optional<fs::file_time_type> mayor;
    for (const auto& [pieza, ruta] : *conjunto) {
        std::error_code ec;
        const auto t = fs::last_write_time(ruta, ec);
        // A page whose time cannot be read is passed over, and the others still date the set. The
        // result is empty only when no page gave a time.
        if (ec) continue;
        if (!mayor || t > *mayor) mayor = t;
    }
    if (!mayor) return std::nullopt;
    return TemaFechado{tema, *mayor};
}

std::optional<Tema> tema_mas_reciente(const fs::path& carpeta) {
    std::optional<TemaFechado> mejor;
    auto mirar = [&](const Tema& t) {
        auto f = fecha_del_tema(carpeta, t);
        // `>=` together with the visiting order below decides ties: the kit row is looked at last,
        // so it wins over a stock theme with the same time.
        if (f && (!mejor || f->cuando >= mejor->cuando)) mejor = std::move(f);
    };
    for (const auto& t : temas_stock()) mirar(t);
    mirar(tema_kit());
    if (!mejor) return std::nullopt;
    return std::move(mejor->tema);
}

lib::Resultado<Tema> tema_de_peticion(std::string_view tema, std::string_view colores, std::string_view ambiente) {
    return tema_de_peticion(carpeta_disenos(), tema, colores, ambiente);
}

lib::Resultado<Tema> tema_de_peticion(const fs::path& carpeta, std::string_view tema, std::string_view colores,
                                      std::string_view ambiente) {
    // The test is whether anything was written, not whether it is a colour. "rojo" therefore ends
    // in the error of tema_derivado instead of falling through to the theme name.
    if (!trozos_de_colores(colores).empty()) return tema_derivado(colores, ambiente);
    const std::string nombre =
        lib::utf8::codificar(lib::unicode::minusculas(lib::utf8::decodificar(lib::utf8::recortar(tema))));
    if (nombre.empty()) {
        // The kit row can come back only from here: asking for "kit" by name fails below, as
        // tema_por_id searches the stock themes alone.
        if (auto t = tema_mas_reciente(carpeta)) return std::move(*t);
        return temas_stock()[0];
    }
    if (auto t = tema_por_id(nombre)) return std::move(*t);
    std::string lista;
    for (const auto& t : temas_stock()) {
        if (!lista.empty()) lista += ", ";
        lista += t.id;
    }
    return lib::falla("No tengo el tema «" + nombre + "». Hay: " + lista);
}

Datos datos_ultimo_diseno(const fs::path& carpeta, std::string_view nombre, bool ingles) {
    Datos d;
    if (auto u = leer_ultimo(carpeta)) d = std::move(u->datos);
    const auto limpio = lib::utf8::recortar(nombre);
    // A blank name keeps the stored one, whereas the language below overwrites the stored value
    // every time.
    if (!limpio.empty()) d.nombre = std::string(limpio);
    d.ingles = ingles;
    return d;
}

std::string plegar_texto(std::string_view texto) {
    std::string out;
    out.reserve(texto.size());
    bool espacio = false;
    for (char32_t c : lib::unicode::minusculas(lib::utf8::decodificar(texto))) {
        if (lib::utf8::es_espacio(c)) {
            // A space is only remembered here and written once another character follows. That
            // collapses runs and leaves none at either end: "  Neón   Claro " becomes "neon
            // claro".
            espacio = !out.empty();
            continue;
        }
        if (espacio) out += ' ';
        espacio = false;
        lib::utf8::anexar(out, lib::unicode::sin_tilde(c));
    }
    return out;
}

// `n` counts characters written, not bytes read. Dropped controls cost nothing, while each invalid
// sequence counts as one: "a", a tab and "bc" with n = 2 give "ab".
std::string texto_sin_controles(std::string_view texto, std::size_t n) {
    std::string out;
    out.reserve(texto.size());
    std::size_t cuenta = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(texto.data());
    for (std::size_t i = 0; i < texto.size() && cuenta < n;) {
        const auto s = lib::utf8::secuencia(p + i, texto.size() - i);
        // The position moves on before the validity check, so the invalid and control branches can
        // `continue` without reading the same bytes again.
        i += s.largo;
        if (!s.valida) {
            out += lib::utf8::kReemplazo;
            ++cuenta;
            continue;
        }
        const char32_t c = s.punto;
        if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) continue;
        lib::utf8::anexar(out, c);
        ++cuenta;
    }
    return out;
}

}  // namespace estudio::disenos

// ---------------------------------------------------------------------------
// Reading Datos and Ultimo from an object or from an array of their values.

namespace json {

void Leer<estudio::disenos::Datos>::leer(const Valor& v, Lectura& l, estudio::disenos::Datos& t) {
    leer_registro_o_lista(v, l, t);
}
void Leer<estudio::disenos::Ultimo>::leer(const Valor& v, Lectura& l, estudio::disenos::Ultimo& t) {
    leer_registro_o_lista(v, l, t);
}

}  // namespace json
