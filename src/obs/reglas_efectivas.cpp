/*
 * Judges whether OBS can hold what a write would leave in it, and words each refusal in Spanish
 * for the streamer. For text, the caller first merges defaults, current settings and request with
 * `efectivos`, then hands the result to `revisar_efectivos` together with the same defaults and
 * request, which separates a redraw of the whole alphabet from the addition of a few letters. The
 * filter, plan and delay checks take counts and sizes the caller has already gathered, and compare
 * them with the header's limits. An empty optional means the write may go on; nothing here talks
 * to OBS or keeps state between calls beyond fixed constants.
 */
#include "obs/reglas_efectivas.hpp"

#include <algorithm>
#include <array>

#include "lib/base/utf8.hpp"
#include "obs/leer.hpp"

namespace obs::reglas_ajustes {

using nlohmann::json;

namespace {

// The set is decoded once, on the first call, into whole code points, so that an accented letter
// of several UTF-8 bytes is compared as one unit.
bool anadida(char32_t c) {
    static const std::u32string juego = lib::utf8::decodificar(LETRAS_ANADIDAS);
    return juego.find(c) != std::u32string::npos;
}

bool en_juego(char32_t c) { return c == U'\n' || (c >= 0x20 && c <= 0x7E) || anadida(c); }

// The letters OBS draws when it loads a font: printable ASCII but «:» and «;».
bool estandar(char32_t c) { return c >= 0x20 && c <= 0x7E && c != U':' && c != U';'; }

constexpr std::string_view SOLO_ESTAS_LETRAS =
    "y sólo escribo letras del español y del inglés, números y los signos de uso común (OBS guarda cada letra "
    "distinta que dibuja y, con demasiadas, se cierra)";

// A missing key, or a `d` that is no object, yields a shared null, so lookups can be chained, as
// in font and then size, without checks between them. The reference otherwise points into `d`,
// which must outlive it.
const json& miembro(const json& d, const char* clave) {
    static const json nulo;
    if (!d.is_object()) return nulo;
    auto it = d.find(clave);
    return it == d.end() ? nulo : *it;
}

std::optional<std::int64_t> entero(const json& v) { return leer::como_entero(v); }

// The audio filters: they take no texture. Every other kind draws the picture.
constexpr std::array<std::string_view, 14> DE_AUDIO = {
    "gain_filter",       "noise_suppress_filter", "noise_suppress_filter_v2", "noise_gate_filter",
    "compressor_filter", "limiter_filter",        "expander_filter",          "upward_compressor_filter",
    "basic_eq_filter",   "async_delay_filter",    "invert_polarity_filter",   "vst_filter",
    "vst3_filter",       "clap_filter"};

}  // namespace

std::optional<std::string> letra_fuera_del_juego(std::string_view texto) {
    for (char32_t c : lib::utf8::decodificar(texto)) {
        if (en_juego(c)) continue;
        // A control character would show as nothing between the quotes, so it is named in words; a
        // tab ends here, while a line break has already passed `en_juego`.
        if (c < 0x20 || c == 0x7F) return std::string("un carácter de control");
        std::string una;
        lib::utf8::anexar(una, c);
        return "«" + una + "»";
    }
    return std::nullopt;
}

std::string juego_de_letras() {
    std::string t;
    for (char c = 0x20; c <= 0x7E; ++c) t += c;
    t += LETRAS_ANADIDAS;
    return t;
}

bool es_texto(std::string_view tipo) { return tipo.starts_with("text_ft2_source") || tipo.starts_with("text_gdiplus"); }

json efectivos(const json& defecto, const json& actuales, const json& pedidos, bool reemplaza) {
    json r = defecto.is_object() ? defecto : json::object();
    // Layers go from weakest to strongest, each key overwriting the one below. The merge is one
    // level deep: a current font of size 72 under a requested font that holds just a face ends up
    // with no size at all, which `revisar_efectivos` makes up for.
    if (!reemplaza && actuales.is_object())
        for (auto it = actuales.begin(); it != actuales.end(); ++it) r[it.key()] = it.value();
    if (pedidos.is_object())
        for (auto it = pedidos.begin(); it != pedidos.end(); ++it) r[it.key()] = it.value();
    return r;
}

std::optional<std::string> revisar_efectivos(Clase clase, std::string_view tipo, const json& e, const json& defecto,
                                             const json& pedidos, const json* antes) {
    // Other kinds and classes pass untouched, since the letters' texture concerns text sources
    // alone.
    if (clase != Clase::entrada || !es_texto(tipo)) return std::nullopt;
    const bool freetype = tipo.starts_with("text_ft2_source");
    // Text read from a file is whatever the file holds: its letters cannot
    // be judged here, and a font change would draw them all again.
    const json& de_archivo = miembro(e, freetype ? "from_file" : "read_from_file");
    if (de_archivo.is_boolean() && de_archivo.get<bool>())
        return std::string("ese texto lee sus letras de un archivo, y no puedo saber si caben: cámbialo en OBS");
    // The size OBS will draw at: the font as it ends up, and where the write
    // names a font without a size, the default's as well.
    std::vector<std::int64_t> tamanos;
    const json& letra = miembro(e, "font");
    if (auto s = entero(miembro(letra, "size"))) tamanos.push_back(*s);
    const json& pedida = miembro(pedidos, "font");
    // The merged font lost its size if the request left it out, so the default's is read
    // separately; with a default of 256, that is the size judged below.
    if (pedida.is_object() && !pedida.contains("size"))
        if (auto s = entero(miembro(miembro(defecto, "font"), "size"))) tamanos.push_back(*s);
    const std::int64_t tamano = tamanos.empty() ? 0 : *std::max_element(tamanos.begin(), tamanos.end());
    const json& t = miembro(e, "text");
    const std::u32string letras = t.is_string() ? lib::utf8::decodificar(t.get_ref<const std::string&>()) : U"";
    // Whether OBS keeps the letters it drew: the same font and smoothing on a
    // source that exists.
    const bool misma_letra = antes && miembro(*antes, "font") == letra &&
                             miembro(*antes, "antialiasing") == miembro(e, "antialiasing");
    if (!misma_letra) {
        // OBS draws its standard set and the whole text again.
        if (tamano > LETRA_MAXIMA)
            return "el texto se dibujaría con la letra a tamaño " + std::to_string(tamano) +
                   ", y OBS sólo tiene sitio para todas sus letras hasta el tamaño " + std::to_string(LETRA_MAXIMA) +
                   ": hace falta una letra de ese tamaño o menor";
        if (auto fuera = letra_fuera_del_juego(t.is_string() ? t.get_ref<const std::string&>() : std::string_view())) {
            const json& ya = antes ? miembro(*antes, "text") : json();
            // When the request does not touch the text, the odd letter was already there, so the
            // message blames the current text and not the streamer's change.
            if (!pedidos.contains("text") && ya == t)
                return "el texto que tiene ahora lleva " + *fuera +
                       ", que no es de las letras que escribo, y con otra letra OBS lo volvería a dibujar entero: "
                       "la letra sólo se puede cambiar después de cambiar ese texto en OBS";
            return "el texto lleva " + *fuera + ", " + std::string(SOLO_ESTAS_LETRAS);
        }
        return std::nullopt;
    }
    // The font stays: OBS draws only the letters its texture lacks. Those of
    // its standard set and of the text it shows now are there already.
    const json& ya = miembro(*antes, "text");
    const std::u32string dibujadas = ya.is_string() ? lib::utf8::decodificar(ya.get_ref<const std::string&>()) : U"";
    std::u32string nuevas;
    // Each new letter is kept once. Going from «hola» to «hola: ¿qué?» leaves «:¿é», since the
    // other letters are standard and the colon is not.
    for (char32_t c : letras)
        if (!estandar(c) && dibujadas.find(c) == std::u32string::npos && nuevas.find(c) == std::u32string::npos)
            nuevas += c;
    // Leaving before any size check lets a text at 256 change freely among standard letters.
    if (nuevas.empty()) return std::nullopt;
    for (char32_t c : nuevas)
        if (!en_juego(c)) {
            std::string una;
            lib::utf8::anexar(una, c);
            return "el texto lleva " + (c < 0x20 || c == 0x7F ? std::string("un carácter de control") : "«" + una + "»") +
                   ", " + std::string(SOLO_ESTAS_LETRAS);
        }
    // What the texture may come to hold: the whole set, and the letters of
    // the text it shows now that are not of the set.
    std::size_t ajenas = 0;
    // The `find` equals `i` at a letter's first appearance alone, so repeats count once. These
    // letters came from outside the set but still take up room in the texture.
    for (std::size_t i = 0; i < dibujadas.size(); ++i)
        if (!en_juego(dibujadas[i]) && dibujadas.find(dibujadas[i]) == i) ++ajenas;
    // With no foreign letters this gives 156 again; each one adds to the count that must fit, so
    // the limit can go down but not up.
    const std::int64_t cabe = tamano_maximo_para(LETRAS_EN_TEXTURA + ajenas);
    if (tamano <= cabe) return std::nullopt;
    std::string primera;
    lib::utf8::anexar(primera, nuevas.front());
    return "el texto se dibujaría con la letra a tamaño " + std::to_string(tamano) + ", y a ese tamaño OBS no tiene sitio "
           "para «" + primera + "» junto a las letras que ya dibuja: con las letras de siempre (sin tildes ni signos "
           "del español) sí, o con la letra a tamaño " + std::to_string(cabe) + " o menor";
}

// A kind absent from `DE_AUDIO` counts as a picture filter, so an audio kind left out of that list
// would use up the smaller budget.
bool filtro_de_imagen(std::string_view tipo) {
    return std::find(DE_AUDIO.begin(), DE_AUDIO.end(), tipo) == DE_AUDIO.end();
}

std::optional<std::string> revisar_filtros(std::string_view fuente, std::size_t de_imagen, std::size_t todos) {
    // The picture limit is tested first because it is the tighter one: four pass, five are refused
    // even when the total is low.
    if (de_imagen > FILTROS_DE_IMAGEN_MAXIMOS)
        return "«" + std::string(fuente) + "» tendría " + std::to_string(de_imagen) +
               " filtros de imagen, y no le pongo más de " + std::to_string(FILTROS_DE_IMAGEN_MAXIMOS) +
               ": cada uno ocupa tanta memoria como la fuente entera, y con demasiados OBS deja de contestar";
    if (todos > FILTROS_MAXIMOS)
        return "«" + std::string(fuente) + "» tendría " + std::to_string(todos) + " filtros, y no le pongo más de " +
               std::to_string(FILTROS_MAXIMOS);
    return std::nullopt;
}

std::optional<std::string> revisar_creaciones(std::size_t creaciones) {
    if (creaciones <= CREACIONES_POR_PLAN) return std::nullopt;
    return "el plan crea " + std::to_string(creaciones) + " fuentes y filtros de imagen, y uno solo no crea más de " +
           std::to_string(CREACIONES_POR_PLAN) +
           ": cada uno puede ocupar cientos de megas en OBS, y con demasiados deja de contestar. Pártelo en planes "
           "más pequeños";
}

bool es_retraso(std::string_view tipo) { return tipo == "gpu_delay" || tipo == "render_delay_filter"; }

std::uint64_t imagenes_de_retraso(std::int64_t delay_ms, std::int64_t fps_num, std::int64_t fps_den) {
    if (delay_ms <= 0 || fps_num <= 0 || fps_den <= 0) return 0;
    // Bounded by the table (500 ms) and OBS's frame rates; the product stays
    // far inside 64 bits.
    const auto d = static_cast<std::uint64_t>(std::min<std::int64_t>(delay_ms, 1'000'000'000));
    const auto n = static_cast<std::uint64_t>(std::min<std::int64_t>(fps_num, 1'000'000));
    // The division drops the unfinished frame: 500 ms at 60000/1001 gives 30000000 / 1001000, that
    // is 29 frames, and 16 ms at 60/1 gives none.
    return d * n / (1000 * static_cast<std::uint64_t>(fps_den));
}

std::optional<std::string> revisar_retraso(std::string_view fuente, std::int64_t delay_ms, std::int64_t fps_num,
                                           std::int64_t fps_den, std::uint64_t ancho, std::uint64_t alto,
                                           std::uint64_t otras) {
    const std::uint64_t imagenes = imagenes_de_retraso(delay_ms, fps_num, fps_den);
    // No whole frame to keep means no refusal, whatever the size or the other filters.
    if (imagenes == 0) return std::nullopt;
    // A side of at least 1 keeps `una` above zero for the division below.
    ancho = std::clamp<std::uint64_t>(ancho, 1, 1u << 20);
    alto = std::clamp<std::uint64_t>(alto, 1, 1u << 20);
    const std::uint64_t una = ancho * alto * BYTES_POR_PIXEL;
    if ((imagenes + otras) * una <= MEMORIA_DE_IMAGEN_POR_FUENTE) return std::nullopt;
    constexpr std::uint64_t MB = 1024 * 1024;
    const std::uint64_t caben = MEMORIA_DE_IMAGEN_POR_FUENTE / una;
    std::string r = "el retraso de «" + std::string(fuente) + "» guardaría " + std::to_string(imagenes) +
                    " imágenes del tamaño de la fuente (" + std::to_string(ancho) + "×" + std::to_string(alto) +
                    "), unos " + std::to_string((imagenes + otras) * una / MB) + " MB en la tarjeta gráfica" +
                    (otras > 0 ? " con sus otros filtros de imagen" : "") + ", y una fuente no guarda más de " +
                    std::to_string(MEMORIA_DE_IMAGEN_POR_FUENTE / MB) + " MB";
    if (caben > otras && fps_num > 0 && fps_den > 0) {
        // The longest delay whose frames still fit: frames(d) <= F while
        // d × num < (F + 1) × 1000 × den.
        const std::uint64_t f = caben - otras;
        const auto num = static_cast<std::uint64_t>(fps_num), den = static_cast<std::uint64_t>(fps_den);
        // Rounding up and taking one away gives the largest whole delay strictly under the bound.
        // At 8192×8192 and 60/1 with no other filters, four textures fit: (5 × 1000 + 59) / 60 − 1
        // = 83 ms, which keeps 4 frames, while 84 ms would keep 5.
        const std::uint64_t maximo = ((f + 1) * 1000 * den + num - 1) / num - 1;
        r += ": con ese tamaño, hasta " + std::to_string(maximo) + " ms";
    } else {
        r += ": con ese tamaño no cabe ningún retraso";
    }
    return r;
}

bool de_lista(Clase clase, std::string_view tipo, std::string_view clave) {
    if (clase != Clase::entrada) return false;
    // One identifier row among those found for the key is enough.
    for (const Fila* f : filas_de(clase, tipo, clave))
        if (f->tipo == Tipo::identificador) return true;
    return false;
}

bool dispositivo_peligroso(std::string_view clave, const json& v) {
    if (clave != "device_id" || !v.is_string()) return false;
    const std::string& t = v.get_ref<const std::string&>();
    std::string m;
    // Lowered by hand for ASCII, free of the locale, so that «FILE:» matches too; the search
    // covers the whole name, not just its start.
    for (char c : t) m += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return m.find("file") != std::string::npos || m.find('|') != std::string::npos;
}

}  // namespace obs::reglas_ajustes
