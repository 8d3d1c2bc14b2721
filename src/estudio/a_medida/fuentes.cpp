/*
 * Holds the font catalogue and looks entries up by id. The WOFF data is compiled in as byte
 * arrays, and each entry only views its array, so nothing is copied or loaded at run time. The
 * table is built on the first call and lives until the program ends, which keeps the references
 * and pointers handed out here valid.
 */
#include "estudio/a_medida/fuentes.hpp"

namespace estudio::a_medida {

namespace {
#include "estudio/a_medida/fuentes_kit.inc"

template <std::size_t N>
constexpr std::string_view bytes(const unsigned char (&a)[N]) {
    // The length comes from the array type, so zero bytes inside the font do not end the view
    // early.
    return {reinterpret_cast<const char*>(a), N};
}
}  // namespace

const std::array<Fuente, kFuentesCatalogo>& catalogo_fuentes() {
    // With fewer than kFuentesCatalogo entries this still compiles and leaves blank ones at the
    // end, whose empty id would match a search for an empty string; with more it does not compile.
    // Change the constant together with the list.
    static const std::array<Fuente, kFuentesCatalogo> catalogo = {{
        {"teko", "Teko", "300 700", "normal",
         "condensada y recta, display deportiva; muy alta, ideal para números y cuenta atrás", bytes(woff_teko)},
        {"saira-black", "Saira Condensed", "900", "normal", "condensada muy gruesa y agresiva, titulares esports",
         bytes(woff_saira_black)},
        {"saira-bold", "Saira Condensed", "700", "normal", "la misma condensada en negrita, para subtítulos",
         bytes(woff_saira_bold)},
        {"russo", "Russo One", "400", "normal", "gruesa y geométrica, técnica, aguanta bien extrusión y contorno",
         bytes(woff_russo)},
        {"orbitron", "Orbitron", "400 900", "normal", "futurista y ancha, ciencia ficción", bytes(woff_orbitron)},
        {"audiowide", "Audiowide", "400", "normal", "retrofuturista redondeada, carreras y música",
         bytes(woff_audiowide)},
        {"exo2", "Exo 2", "100 900", "normal", "sans tecnológica muy legible, para textos y subtítulos",
         bytes(woff_exo2)},
        {"exo2-cursiva", "Exo 2", "100 900", "italic", "la cursiva de Exo 2, con velocidad", bytes(woff_exo2_cursiva)},
        {"rajdhani-bold", "Rajdhani", "700", "normal", "técnica y cuadrada, HUD y etiquetas cortas",
         bytes(woff_rajdhani_bold)},
        {"rajdhani-semibold", "Rajdhani", "600", "normal", "la misma en seminegrita, para textos de HUD",
         bytes(woff_rajdhani_semibold)},
        {"sharetech", "Share Tech Mono", "400", "normal", "monoespaciada técnica: contadores, terminales, datos",
         bytes(woff_sharetech)},
        {"lilita", "Lilita One", "400", "normal", "redonda muy gruesa y divertida: mascotas, cozy, cartoon",
         bytes(woff_lilita)},
        {"fredoka", "Fredoka", "300 700", "normal", "redondeada y amable, textos kawaii o cozy", bytes(woff_fredoka)},
        {"mrdafoe", "Mr Dafoe", "400", "normal",
         "script de pincel: una firma o una segunda palabra, nunca textos largos", bytes(woff_mrdafoe)},
    }};
    return catalogo;
}

// Compares ids, not families: "saira-bold" and "saira-black" share a family and differ in weight.
const Fuente* fuente_del_catalogo(std::string_view id) {
    for (const auto& f : catalogo_fuentes()) {
        if (f.id == id) return &f;
    }
    return nullptr;
}

}  // namespace estudio::a_medida
