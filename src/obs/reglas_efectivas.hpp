#pragma once
// What a source will hold once OBS has taken a write, and the bounds that only
// make sense over all of it: a text's letters and size together, how many
// filters a source carries, how much one plan may make. The table's rows
// judge each key a request carries (reglas_ajustes.hpp); these judge the
// settings OBS ends up with, the request's keys over the source's current
// settings over the kind's defaults, as the last gate reads them from OBS.
//
// Pure functions over plain JSON.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "obs/tabla_ajustes.hpp"

namespace obs::reglas_ajustes {

// ---- Text sources ---------------------------------------------------------------------
//
// OBS's FreeType text draws every letter it meets into one texture of
// 2048×2048 pixels (the globals texbuf_w and texbuf_h of OBS 29.0.2's
// text-freetype2, read from its binary), packed in rows as tall as the
// tallest letter so far. When the font loads it clears the texture and draws
// its standard set (printable ASCII but «:» and «;», 93 letters); every later
// text adds the letters it lacks, and they stay until the font (face, style,
// flags or size) or the smoothing changes. Past the texture's end it logs
// «Out of space trying to render glyphs», and a later draw has ended OBS.
// So a text that makes OBS draw its letters again (a new font, a new
// source) holds letters of a closed set, wide enough for Spanish, English
// and common symbols, at a size where that whole set fits, whatever texts
// come after; a text that keeps its font adds only letters of the set, and
// only where they fit beside what it already drew.

// The letters a text source may hold beyond printable ASCII (which holds
// OBS's standard set) and the line break: UTF-8, each once.
inline constexpr std::string_view LETRAS_ANADIDAS =
    "ÀÁÂÄÇÈÉÊËÍÎÏÑÓÔÖÚÛÜàáâäçèéêëíîïñóôöúûü¿¡«»ºª°·€£–—…‘’“”•™©®";
// Every letter the whole set can put in the texture: printable ASCII (95),
// the added ones (59), the line break, and the one slot every letter the
// font lacks shares.
inline constexpr std::size_t LETRAS_EN_TEXTURA = 95 + 59 + 1 + 1;
// The side of the texture OBS's FreeType text draws into (texbuf_w, texbuf_h).
inline constexpr int LADO_TEXTURA_LETRAS = 2048;
// Each letter is taken as a square as wide and tall as the size asked for.
// Real letters are mostly smaller (a few, like «—» or «™» in a bold italic
// serif, reach 1.17 times the size), so the bound rests on the measured
// margin below, not on the box alone.
inline constexpr int CAJA_POR_TAMANO = 1;

// Whether `n` letters of a box `lado` pixels square fit in OBS's texture,
// placed the way OBS places them (rows, one pixel between letters).
constexpr bool caben_letras(std::size_t n, int lado) {
    const int t = LADO_TEXTURA_LETRAS;
    int dx = 0, dy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (dx + lado >= t) {
            dx = 0;
            dy += lado + 1;
        }
        if (dy + lado >= t) return false;
        dx += lado + 1;
        if (dx >= t) {
            dx = 0;
            dy += lado;
        }
    }
    return true;
}

// The largest size at which `n` letters fit.
constexpr int tamano_maximo_para(std::size_t n) {
    int s = 1;
    while (s < 1024 && caben_letras(n, CAJA_POR_TAMANO * (s + 1))) ++s;
    return s;
}

// The largest size at which the whole set fits: 156. Measured margin
// (scripts/medir_letras.cpp): the whole set, each letter rendered by
// FreeType 2.12 at its real size and packed as OBS 29.0.2 packs it into
// 2048×2048, fits up to 203 in the tightest of the 22 DejaVu faces and
// styles (Serif Bold Italic, the widest letters) and up to 243 in the
// loosest (Sans Condensed): 1.30 times the bound at least. A real OBS has
// been ended by the whole set at 220 (two runs of two), 1.41 times; at 156
// it lives in DejaVu Sans and Serif (the limits test) and in Serif Bold
// Italic (the letter test). OBS's standard set alone fits up to 257 in the
// tightest face, so a text at OBS's default 256 that adds no letter leaves
// the texture as OBS's own font load does.
inline constexpr int LETRA_MAXIMA = tamano_maximo_para(LETRAS_EN_TEXTURA);
static_assert(LETRA_MAXIMA == 156);

// Whether every letter of `texto` (UTF-8) is in the set. The first one that
// is not, when there is one.
std::optional<std::string> letra_fuera_del_juego(std::string_view texto);
// The whole set, each letter once, for a test that writes them all.
std::string juego_de_letras();

// Whether the kind is a text source the letters' bound holds for (OBS's
// FreeType text, and Windows' text, held no wider).
bool es_texto(std::string_view tipo);

// The settings OBS will hold after a write: `pedidos` over `actuales` over
// `defecto`; with `reemplaza` (a write with overlay false) `pedidos` over
// `defecto` alone. The font is one object in OBS: the request's replaces
// the whole of it.
nlohmann::json efectivos(const nlohmann::json& defecto, const nlohmann::json& actuales, const nlohmann::json& pedidos,
                         bool reemplaza = false);

// Nothing when a source of kind `tipo` may hold `efectivos`; the refusal
// otherwise, in the streamer's words. `pedidos` are the keys the write
// carries (a font written without a size takes the default's too). `antes`
// is what the source holds now (its settings over the kind's defaults), none
// for a source being made: a text that keeps its font and smoothing draws
// only the letters it adds, judged at the size OBS draws them (OBS's default
// 256 included), and a text whose letters are all drawn already goes as it
// is.
std::optional<std::string> revisar_efectivos(Clase clase, std::string_view tipo, const nlohmann::json& efectivos,
                                             const nlohmann::json& defecto, const nlohmann::json& pedidos,
                                             const nlohmann::json* antes = nullptr);

// ---- Budgets ----------------------------------------------------------------------------
//
// The largest source the table allows, a colour source of 8192×8192, takes
// about 265 MB in OBS with each filter that draws it (a texture of
// 8192×8192×4 bytes each); a plan that stacked them left OBS unanswering at
// the fifth. Audio filters take no texture.

// Filters that draw the picture one source may carry, those it has included.
inline constexpr std::size_t FILTROS_DE_IMAGEN_MAXIMOS = 4;
// Filters of any kind one source may carry.
inline constexpr std::size_t FILTROS_MAXIMOS = 12;
// Sources and picture filters one plan may make.
inline constexpr std::size_t CREACIONES_POR_PLAN = 4;

// Whether a filter of this kind draws the picture (takes a texture as large
// as its source): every kind that is not a known audio filter.
bool filtro_de_imagen(std::string_view tipo);

// The refusal of a source that would carry `de_imagen` picture filters and
// `todos` filters in all, in the streamer's words; nothing within bounds.
std::optional<std::string> revisar_filtros(std::string_view fuente, std::size_t de_imagen, std::size_t todos);

// The same for a plan that makes `creaciones` sources and picture filters.
std::optional<std::string> revisar_creaciones(std::size_t creaciones);

// ---- The render delay ---------------------------------------------------------------
//
// OBS's render delay (plugins/obs-filters/gpu-delay.c) keeps delay × frame
// rate frames of its source, each a texture of the source's size: on the
// largest source at 60 fps its 500 ms are 30 textures, about 7.7 GB. It may
// hold as much as the picture filters one source may carry at the largest
// size (FILTROS_DE_IMAGEN_MAXIMOS × 8192×8192×4 bytes, about 1 GB), with
// that source's other picture filters counted in: 500 ms of a 1080p camera
// at 60 fps (30 × 8 MB) fit, 500 ms of 8192×8192 do not.

// The largest side the table lets a source have (a colour source's).
inline constexpr std::uint64_t LADO_MAYOR = 8192;
// OBS's textures hold RGBA, 4 bytes a pixel.
inline constexpr std::uint64_t BYTES_POR_PIXEL = 4;
// What one source's picture filters and delayed frames may hold, in bytes.
inline constexpr std::uint64_t MEMORIA_DE_IMAGEN_POR_FUENTE =
    FILTROS_DE_IMAGEN_MAXIMOS * LADO_MAYOR * LADO_MAYOR * BYTES_POR_PIXEL;

// Whether the filter is OBS's render delay.
bool es_retraso(std::string_view tipo);

// The frames OBS's render delay keeps for `delay_ms` at fpsNumerator /
// fpsDenominator frames a second (whole frames, as OBS counts them).
std::uint64_t imagenes_de_retraso(std::int64_t delay_ms, std::int64_t fps_num, std::int64_t fps_den);

// The refusal of a render delay of `delay_ms` on source `fuente` of
// `ancho`×`alto` pixels that also carries `otras` textures of its size (its
// other picture filters); nothing within the bound.
std::optional<std::string> revisar_retraso(std::string_view fuente, std::int64_t delay_ms, std::int64_t fps_num,
                                           std::int64_t fps_den, std::uint64_t ancho, std::uint64_t alto,
                                           std::uint64_t otras);

// ---- Lists ------------------------------------------------------------------------------

// The keys of kind `tipo` whose value OBS offers from a list it makes (a
// device, a window, a screen): only a value OBS lists now may be written.
bool de_lista(Clase clase, std::string_view tipo, std::string_view clave);

// A device name ALSA would open as a file or a command ("file:…", a pipe):
// never written, whatever wrote it.
bool dispositivo_peligroso(std::string_view clave, const nlohmann::json& valor);

}  // namespace obs::reglas_ajustes
