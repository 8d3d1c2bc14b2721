#pragma once
// The fonts a kit may choose: fourteen entries kept in the program, each one
// WOFF file (TrueType outlines) embedded at build time from free fonts, cut
// to the Latin letters a stream's texts use. A kit page embeds the ones its
// kit lists, so OBS never fetches a font.

#include <array>
#include <string_view>

namespace estudio::a_medida {

struct Fuente {
    std::string_view id;           // what a kit lists in `fuentes`
    std::string_view familia;      // the CSS font family
    std::string_view pesos;        // CSS font-weight: "700" or a range "300 700"
    std::string_view estilo;       // "normal" or "italic"
    std::string_view descripcion;  // shown to the model when it chooses
    std::string_view woff;         // the font file's bytes
};

inline constexpr std::size_t kFuentesCatalogo = 14;

// The catalogue in its fixed order (also the order of the ids in findings).
const std::array<Fuente, kFuentesCatalogo>& catalogo_fuentes();

// The entry whose id is exactly `id` (letter case included), or nullptr.
const Fuente* fuente_del_catalogo(std::string_view id);

}  // namespace estudio::a_medida
