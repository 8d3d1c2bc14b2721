/*
 * Folds what the streamer typed into forms that can be compared, then finds names, verbs, phrases
 * and catalogue rows in it. There are two foldings: normalizar keeps punctuation, while
 * clave_nombre keeps letters and digits alone, and the name lookups compare by the latter. The
 * lookups run from strict to loose: same bytes, same key, part of a key, and letters apart by edit
 * distance; mejor_escritos then settles names that share one key by their spelling. A separate
 * group mends or respells words before matching: verbos_corregidos, palabras_de_prisa and
 * como_suena. The catalogue texts are folded once and shared; siguiente_palabra_clave and
 * puntuar_catalogo resume from a position that the caller holds.
 */
#include "decisor/texto.hpp"

#include <algorithm>
#include <array>

#include "lib/base/unicode.hpp"
#include "lib/base/utf8.hpp"
#include "obs/acciones/catalogo.hpp"

namespace decisor {

namespace {

// Compared byte for byte, so entries stay in lower case without accents and the text must be
// folded first. The size has to match the entries: a larger one would leave empty views at the
// end, and palabra_vacia would then accept an empty word.
constexpr std::array<std::string_view, 32> VACIAS = {
    "el", "la",  "los", "las",  "un",   "una",  "de",     "del",      "a",     "al",    "me",
    "mi", "que", "por", "para", "con",  "en",   "y",      "o",        "se",    "lo",    "es",
    "esta", "este", "puedes", "quiero", "porfa", "porfavor", "hazme", "ponme", "dime", "oye"};

bool es_ascii(std::string_view texto) {
    return std::all_of(texto.begin(), texto.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool espacio_ascii(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Joins the pieces between white space with single spaces.
template <class Cadena, class EsEspacio, class Anexar>
void unir_palabras(const Cadena& texto, EsEspacio es_espacio, Anexar anexar, std::string& salida) {
    // A space is owed once something has been written and paid just before the next kept
    // character. So separators at either end vanish and runs shrink to one: "  a   b " gives "a
    // b". This needs `salida` to start empty.
    bool pendiente = false;
    for (auto c : texto) {
        if (es_espacio(c)) {
            pendiente = !salida.empty();
            continue;
        }
        if (pendiente) salida += ' ';
        pendiente = false;
        anexar(salida, c);
    }
}

// Lower case and folded, one character at a time; the white space is left
// for the caller.
std::u32string plegado(std::string_view texto) {
    std::u32string bajo = lib::unicode::minusculas(lib::utf8::decodificar(texto));
    for (auto& c : bajo) c = lib::unicode::sin_tilde(c);
    return bajo;
}

bool letra_o_digito_clave(char32_t c) { return lib::unicode::es_letra_o_digito(c); }

// ASCII is decided here without the tables. From 0x80 to 0xA9 there are no letters or digits, so
// the tables are asked from 0xAA on.
bool caracter_de_palabra(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return c >= 0xAA && lib::unicode::es_letra_o_digito(c);
}

}  // namespace

bool palabra_vacia(std::string_view palabra) {
    return std::find(VACIAS.begin(), VACIAS.end(), palabra) != VACIAS.end();
}

// Punctuation stays, unlike in clave_nombre: «Hola,   OBS!» becomes «hola, obs!».
std::string normalizar(std::string_view texto) {
    std::string salida;
    salida.reserve(texto.size());
    // Most messages are plain ASCII: no tables needed.
    if (es_ascii(texto)) {
        unir_palabras(texto, espacio_ascii, [](std::string& s, char c) {
            s += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        }, salida);
        return salida;
    }
    unir_palabras(plegado(texto), lib::utf8::es_espacio, [](std::string& s, char32_t c) { lib::utf8::anexar(s, c); },
                  salida);
    return salida;
}

// Whatever is no letter or digit acts as a separator, so «Cam_1 (HD)» and «cam 1 hd» share the key
// «cam 1 hd». A name made of symbols alone has an empty key, which callers must rule out before
// they compare keys.
std::string clave_nombre(std::string_view texto) {
    std::string salida;
    salida.reserve(texto.size());
    if (es_ascii(texto)) {
        unir_palabras(texto, [](char c) { return !letra_o_digito_clave(static_cast<unsigned char>(c)); },
                      [](std::string& s, char c) {
                          s += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
                      }, salida);
        return salida;
    }
    unir_palabras(plegado(texto), [](char32_t c) { return !letra_o_digito_clave(c); },
                  [](std::string& s, char32_t c) { lib::utf8::anexar(s, c); }, salida);
    return salida;
}

namespace {

std::string en_minusculas(std::string_view texto) {
    return lib::utf8::codificar(lib::unicode::minusculas(lib::utf8::decodificar(texto)));
}

// Whether `nombre` stands in `texto` with letters and digits on neither side.
bool escrito_en(std::string_view texto, std::string_view nombre) {
    // find accepts an empty name at position 0, and front() and back() below need at least one
    // character.
    if (nombre.empty()) return false;
    // Works on bytes: each byte of a multi-byte character counts as part of a word, so «caf» is
    // not found in «café».
    const auto de_palabra = [](unsigned char c) {
        return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    // A rejected hit does not end the search: «cam» in «camara cam» fails at 0 and is accepted at
    // 7.
    for (auto p = texto.find(nombre); p != std::string_view::npos; p = texto.find(nombre, p + 1)) {
        const auto fin = p + nombre.size();
        // An edge is checked only where the name itself starts or ends with a word byte. A name
        // such as «(HD)» may therefore touch a letter on either side.
        const bool antes = p == 0 || !de_palabra(static_cast<unsigned char>(texto[p - 1])) ||
                           !de_palabra(static_cast<unsigned char>(nombre.front()));
        const bool despues = fin == texto.size() || !de_palabra(static_cast<unsigned char>(texto[fin])) ||
                             !de_palabra(static_cast<unsigned char>(nombre.back()));
        if (antes && despues) return true;
    }
    return false;
}

// Of names that share one key, those spelt as in `texto`: the same bytes,
// else the same letters in another case, else all of them.
std::vector<std::string> mejor_escritos(std::string_view texto, std::vector<std::string> nombres) {
    // With a single candidate the spelling has nothing to decide, and the name stands however it
    // was typed.
    if (nombres.size() < 2) return nombres;
    std::vector<std::string> iguales, sin_mayusculas;
    const std::string bajo = en_minusculas(texto);
    for (const auto& n : nombres) {
        if (escrito_en(texto, n)) iguales.push_back(n);
        else if (escrito_en(bajo, en_minusculas(n))) sin_mayusculas.push_back(n);
    }
    // With «Cam» and «CAM» known, «pon CAM» gives «CAM» alone, while «pon cam» matches neither by
    // its bytes and gives both.
    if (!iguales.empty()) return iguales;
    if (!sin_mayusculas.empty()) return sin_mayusculas;
    return nombres;
}

}  // namespace

std::vector<std::string> mismos_nombres(std::string_view escrito, const std::vector<std::string>& conocidos) {
    const std::string clave = clave_nombre(escrito);
    std::vector<std::string> nombres;
    // Without this, every name made of symbols alone would match any other such text, since their
    // keys are all empty.
    if (clave.empty()) return nombres;
    for (const auto& n : conocidos)
        if (clave_nombre(n) == clave && std::find(nombres.begin(), nombres.end(), n) == nombres.end())
            nombres.push_back(n);
    return mejor_escritos(escrito, std::move(nombres));
}

// `texto` decides which names are found, by key; `escrito` serves only to choose between spellings
// of one key.
std::vector<std::string> nombres_en_texto(std::string_view texto, const std::vector<std::string>& conocidos,
                                          std::string_view escrito) {
    // The spaces at both ends turn a plain find into a search for whole words: « cam » is in « pon
    // cam » but not in « pon camara ».
    const std::string acolchado = " " + clave_nombre(texto) + " ";
    std::vector<std::string> nombres;
    std::size_t largo = 0;
    for (const auto& n : conocidos) {
        const std::string k = clave_nombre(n);
        if (k.size() < 3 || k.size() < largo || acolchado.find(" " + k + " ") == std::string::npos) continue;
        // A longer key drops the shorter ones found so far. With «Juego» and «Juego Final» known,
        // «pon juego final» first keeps «Juego» (5 bytes), then replaces it with «Juego Final»
        // (11).
        if (k.size() > largo) nombres.clear();
        largo = k.size();
        if (std::find(nombres.begin(), nombres.end(), n) == nombres.end()) nombres.push_back(n);
    }
    // The spelling tells apart names of one key only: two keys named alike
    // long are two things asked for.
    std::vector<std::string> claves, elegidos;
    for (const auto& n : nombres)
        if (const auto k = clave_nombre(n); std::find(claves.begin(), claves.end(), k) == claves.end()) claves.push_back(k);
    for (const auto& k : claves) {
        std::vector<std::string> de_la_clave;
        for (const auto& n : nombres)
            if (clave_nombre(n) == k) de_la_clave.push_back(n);
        for (auto& n : mejor_escritos(escrito, std::move(de_la_clave))) elegidos.push_back(std::move(n));
    }
    return elegidos;
}

// Goes from sure to loose and stops at the first step that answers: the same bytes, the same key,
// then a part match that has to be unique. Where several names share the key and the spelling does
// not separate them, the first in the list wins.
std::optional<std::string> resolver_nombre(std::string_view dicho, const std::vector<std::string>& conocidos) {
    for (const auto& n : conocidos)
        if (n == dicho) return n;
    const std::string clave = clave_nombre(dicho);
    if (clave.empty()) return std::nullopt;
    if (auto mismos = mismos_nombres(dicho, conocidos); !mismos.empty()) return std::move(mismos.front());
    std::vector<std::string> claves;
    claves.reserve(conocidos.size());
    for (const auto& n : conocidos) claves.push_back(clave_nombre(n));
    // A part of a name, or a name inside what was said, counts only when it
    // points at one name alone: guessing between two could touch the wrong one.
    const std::string* unico = nullptr;
    std::size_t hallados = 0;
    for (std::size_t i = 0; i < conocidos.size(); ++i) {
        const std::string& k = claves[i];
        if (k.empty()) continue;
        // Neither test looks at word edges, so «cam» is found in «Webcam». The reverse test asks
        // for a key of 3 bytes, or a source called «A» would be found inside almost any phrase.
        const bool contiene = k.find(clave) != std::string::npos;
        const bool contenido = k.size() >= 3 && clave.find(k) != std::string::npos;
        if (contiene || contenido) {
            ++hallados;
            unico = &conocidos[i];
        }
    }
    // «cam» resolves to «Camara» when that is the only hit; with «Webcam» also known there are two
    // hits and no answer.
    if (hallados == 1) return *unico;
    return std::nullopt;
}

// The strict steps of resolver_nombre without its part match: a word that is merely inside a name
// gives none.
std::optional<std::string> mismo_nombre(std::string_view dicho, const std::vector<std::string>& conocidos) {
    for (const auto& n : conocidos)
        if (n == dicho) return n;
    auto mismos = mismos_nombres(dicho, conocidos);
    if (mismos.empty()) return std::nullopt;
    return std::move(mismos.front());
}

// Returns every name that fits and leaves the choice to the caller. Under 3 bytes nothing is
// tried, because so short a piece fits too many names.
std::vector<std::string> nombres_por_parte(std::string_view dicho, const std::vector<std::string>& conocidos) {
    std::vector<std::string> nombres;
    const std::string clave = clave_nombre(dicho);
    if (clave.size() < 3) return nombres;
    const std::string entera = " " + clave + " ";
    for (const auto& n : conocidos) {
        const std::string k = clave_nombre(n);
        const std::string acolchada = " " + k + " ";
        // From 4 bytes on, the start of any of its words too: «insta» is
        // short for «Logo Instagram».
        const bool empieza_palabra = clave.size() >= 4 && acolchada.find(" " + clave) != std::string::npos;
        // A key of 3 bytes has to open the name or be one of its whole words: «cam» finds «Camara»
        // and «Mi Cam», but not «Mi Camara».
        if (k.starts_with(clave) || empieza_palabra || acolchada.find(entera) != std::string::npos)
            nombres.push_back(n);
    }
    return nombres;
}

// Each word votes for the names it fits, and the names with the most votes are kept, ties
// included. With «Camara Juego» and «Camara Mesa», the words «camara» and «mesa» give 1 vote
// against 2, so the second is returned alone.
std::vector<std::string> nombres_por_palabras(const std::vector<std::string>& palabras,
                                              const std::vector<std::string>& conocidos) {
    std::vector<std::size_t> votos(conocidos.size(), 0);
    for (const auto& p : palabras)
        for (const auto& n : nombres_por_parte(p, conocidos))
            for (std::size_t i = 0; i < conocidos.size(); ++i)
                if (conocidos[i] == n) ++votos[i];
    const std::size_t mas = votos.empty() ? 0 : *std::max_element(votos.begin(), votos.end());
    std::vector<std::string> nombres;
    // With no votes at all every name would tie at zero and be returned.
    if (mas == 0) return nombres;
    for (std::size_t i = 0; i < conocidos.size(); ++i)
        if (votos[i] == mas && std::find(nombres.begin(), nombres.end(), conocidos[i]) == nombres.end())
            nombres.push_back(conocidos[i]);
    return nombres;
}

// Finds the stretch of the message, as typed, whose normalizar form equals `plegado`; so `plegado`
// must already be in that form. The leftmost start wins, and the shortest piece from it. The
// length limit is there because the tries grow with the square of the message.
std::optional<std::string> como_se_escribio(std::string_view mensaje, std::string_view plegado) {
    if (plegado.empty() || mensaje.size() > 2000) return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(mensaje.data());
    // Every piece that starts and ends on a character's edge and is not far
    // from the folded length (folding rarely changes it by more than twice).
    std::vector<std::size_t> bordes;
    for (std::size_t i = 0; i < mensaje.size();) {
        bordes.push_back(i);
        // At least one byte forward, so the loop ends whatever length is reported.
        i += std::max<std::size_t>(1, lib::utf8::secuencia(p + i, mensaje.size() - i).largo);
    }
    bordes.push_back(mensaje.size());
    for (std::size_t a = 0; a + 1 < bordes.size(); ++a) {
        for (std::size_t b = a + 1; b < bordes.size(); ++b) {
            const std::size_t largo = bordes[b] - bordes[a];
            // Longer pieces from the same start can only be longer still, so this breaks, while a
            // piece that is too short may yet grow and so continues. For a folded text of 10
            // bytes, pieces of 3 to 24 bytes are tried.
            if (largo > 2 * plegado.size() + 4) break;
            if (2 * largo + 4 < plegado.size()) continue;
            const std::string_view pieza = mensaje.substr(bordes[a], largo);
            // normalizar drops white space at the ends, so a piece with a space before the words
            // matches as well; hence the trimming before it is returned.
            if (normalizar(pieza) == plegado) return std::string(lib::utf8::recortar(pieza));
        }
    }
    return std::nullopt;
}

namespace {

// Letters added, dropped or changed to turn one key into the other.
std::size_t distancia(std::u32string_view a, std::u32string_view b) {
    // One row of the edit table is enough: after round i, fila[j] is the distance between the
    // first i letters of `a` and the first j of `b`. Two swapped neighbours cost 2 here, though
    // un_desliz takes them as one slip.
    std::vector<std::size_t> fila(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) fila[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // The value up and to the left, saved because the row is overwritten in place.
        std::size_t diagonal = fila[0];
        fila[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t arriba = fila[j];
            fila[j] = std::min({fila[j] + 1, fila[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = arriba;
        }
    }
    return fila[b.size()];
}

}  // namespace

namespace {

// One slip apart: a letter added, dropped, changed, or two neighbours swapped.
bool un_desliz(std::u32string_view a, std::u32string_view b) {
    if (a == b) return false;
    if (a.size() == b.size()) {
        // The texts differ and have the same length, so this scan meets a difference before the
        // end and needs no bounds check.
        std::size_t i = 0;
        while (a[i] == b[i]) ++i;
        if (a.substr(i + 1) == b.substr(i + 1)) return true;
        // The swap: «ocutla» and «oculta» part at index 3, where «tl» stands against «lt», and the
        // rest is equal.
        return i + 1 < a.size() && a[i] == b[i + 1] && a[i + 1] == b[i] && a.substr(i + 2) == b.substr(i + 2);
    }
    // From here `a` is the longer one, so a dropped letter and an added one are the same case.
    if (a.size() + 1 == b.size()) std::swap(a, b);
    if (b.size() + 1 != a.size()) return false;
    std::size_t i = 0;
    while (i < b.size() && a[i] == b[i]) ++i;
    // Skips the extra letter and compares the rest: for «ocuulta» and «oculta», i is 3 and both
    // rests are «lta». If the extra letter is the last one, both rests are empty.
    return a.substr(i + 1) == b.substr(i);
}

// The verbs a slip is looked for in, and the words one slip from them that
// are words of their own («silencio» is asked for, «nuestra» is ours: no
// slips of «silencia» and «muestra»).
constexpr std::array<std::u32string_view, 9> VERBOS_DE_FUENTE = {
    U"oculta", U"ocultame", U"esconde", U"escondeme", U"muestra", U"muestrame", U"silencia", U"enciende", U"ensename"};
constexpr std::array<std::u32string_view, 4> NO_SON_DESLIZ = {U"silencio", U"oculto", U"escondo", U"nuestra"};

}  // namespace

std::string verbos_corregidos(std::string_view mensaje) {
    if (mensaje.size() > 2000) return std::string(mensaje);
    std::string salida;
    salida.reserve(mensaje.size());
    const std::u32string texto = lib::utf8::decodificar(mensaje);
    bool cambiado = false;
    std::size_t i = 0;
    while (i < texto.size()) {
        std::size_t fin = i;
        while (fin < texto.size() && caracter_de_palabra(texto[fin])) ++fin;
        if (fin == i) {
            lib::utf8::anexar(salida, texto[i]);
            ++i;
            continue;
        }
        const std::u32string_view palabra(texto.data() + i, fin - i);
        std::u32string plegada = lib::unicode::minusculas(std::u32string(palabra));
        for (auto& c : plegada) c = lib::unicode::sin_tilde(c);
        std::u32string_view verbo;
        // Words under 6 letters are left alone, so «ocula» is not mended. A verb spelt well is
        // kept too, because un_desliz is false for equal words.
        if (plegada.size() >= 6 &&
            std::find(NO_SON_DESLIZ.begin(), NO_SON_DESLIZ.end(), plegada) == NO_SON_DESLIZ.end())
            for (auto v : VERBOS_DE_FUENTE)
                if (un_desliz(plegada, v)) {
                    verbo = v;
                    break;
                }
        cambiado = cambiado || !verbo.empty();
        // A mended verb goes in as the table has it, lower case and without accents; the other
        // words keep the letters typed.
        for (char32_t c : verbo.empty() ? palabra : verbo) lib::utf8::anexar(salida, c);
        i = fin;
    }
    // Nothing to mend: the message as it came, bytes that are no UTF-8 too.
    if (!cambiado) return std::string(mensaje);
    return salida;
}

// Swaps whole words for their usual spelling, except a word that is part of a name OBS has: with a
// source called «Stan», «stan» stays. Words not in the table are copied byte for byte.
std::string palabras_de_prisa(std::string_view mensaje, const std::vector<std::string>& nombres) {
    static constexpr std::pair<std::string_view, std::string_view> COMO_SE_DICE[] = {
        {"mui", "muy"}, {"sta", "esta"}, {"stan", "estan"}, {"scene", "escena"}, {"source", "fuente"}};
    if (mensaje.size() > 2000) return std::string(mensaje);
    std::string claves = " ";
    for (const auto& n : nombres) claves += clave_nombre(n) + " ";
    std::string salida;
    std::size_t i = 0;
    const auto de_palabra = [](unsigned char c) {
        return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    while (i < mensaje.size()) {
        if (!de_palabra(static_cast<unsigned char>(mensaje[i]))) {
            salida += mensaje[i++];
            continue;
        }
        std::size_t fin = i;
        while (fin < mensaje.size() && de_palabra(static_cast<unsigned char>(mensaje[fin]))) ++fin;
        const std::string_view palabra = mensaje.substr(i, fin - i);
        const std::string clave = clave_nombre(palabra);
        std::string_view puesta = palabra;
        for (const auto& [dicha, escrita] : COMO_SE_DICE)
            if (clave == dicha && claves.find(" " + clave + " ") == std::string::npos) puesta = escrita;
        salida += puesta;
        i = fin;
    }
    return salida;
}

namespace {

bool vocal(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }

// One word of a key, spelt by its sound (ASCII letters only; any other
// byte is kept).
std::string palabra_sonada(std::string_view w) {
    // Gives words that sound alike one spelling, to be compared and not shown: «valla» and «vaya»
    // both become «baya».
    std::string s;
    for (std::size_t i = 0; i < w.size(); ++i) {
        const char c = w[i];
        const char sig = i + 1 < w.size() ? w[i + 1] : '\0';
        // The sound before, not the letter: the «u» of «qu» is no vowel.
        const char ant = s.empty() ? '\0' : s.back();
        // Points at the local `c`, which lives until the end of this turn; the sound is appended
        // before that.
        std::string_view son(&c, 1);
        // Silent at the start alone: «hola» and «ola» agree, while «ahora» keeps its «h».
        if (c == 'h' && i == 0) continue;
        if (c == 'l' && sig == 'l') {
            son = "y";
            ++i;
        } else if (c == 'q' && sig == 'u') {
            son = "k";
            ++i;
        } else if (c == 'c' && sig == 'h') {
            // «escuxa» for «escucha»: the «x» of a hurried chat is this sound.
            son = "x";
            ++i;
        } else if (c == 'c') {
            son = sig == 'e' || sig == 'i' ? "s" : "k";
        } else if (c == 'v') {
            son = "b";
        } else if (c == 'z') {
            son = "s";
        } else if (c == 'i' && vocal(ant) && vocal(sig)) {
            // Between two vowels it sounds like «y», so «oien» becomes «oyen».
            son = "y";
        }
        // A repeated sound is written once, which also absorbs stretched letters: «holaaa» gives
        // «ola». It compares sounds, not letters, so the «cc» of «accion» stays as «ks».
        if (!s.empty() && son.size() == 1 && s.back() == son[0]) continue;
        s += son;
    }
    return s;
}

// The pieces are views into `t`, so the text must outlive them.
std::vector<std::string_view> palabras_de(std::string_view t) {
    std::vector<std::string_view> v;
    std::size_t i = 0;
    while (i < t.size()) {
        const auto fin = std::min(t.find(' ', i), t.size());
        if (fin > i) v.push_back(t.substr(i, fin - i));
        i = fin + 1;
    }
    return v;
}

}  // namespace

std::string como_suena(std::string_view texto) {
    // Kept in a variable because the words below are views into it.
    const std::string clave = clave_nombre(texto);
    std::string salida;
    for (std::string_view w : palabras_de(clave)) {
        // «nose me oye»: «no» typed together with the pronoun after it.
        for (std::string_view pegada : {"nose", "nome", "note", "noseme", "nosete"})
            if (w == pegada) {
                salida += salida.empty() ? "no" : " no";
                w.remove_prefix(2);
                // Three words typed as one: «noseme» leaves «seme» here, so «se» is written apart
                // and «me» goes on to be spelt, giving «no se me».
                if (w.size() > 2) {
                    salida += " " + std::string(w.substr(0, 2));
                    w.remove_prefix(2);
                }
                break;
            }
        if (!salida.empty()) salida += ' ';
        salida += palabra_sonada(w);
    }
    return salida;
}

// `palabras` points into `clave`, which the caller has to keep alive. `letras` holds the same
// words decoded, at the same indexes, so that a slip is counted in letters and not in bytes.
PalabrasDichas::PalabrasDichas(std::string_view clave) : palabras(palabras_de(clave)) {
    letras.reserve(palabras.size());
    for (auto w : palabras) letras.push_back(lib::utf8::decodificar(w));
}

bool dicho_en(const PalabrasDichas& texto, const PalabrasDichas& frase) {
    const auto& t = texto.palabras;
    const auto& f = frase.palabras;
    // An empty phrase counts as not said.
    if (f.empty() || f.size() > t.size()) return false;
    const auto igual = [&](std::size_t i, std::size_t j) {
        if (t[i] == f[j]) return true;
        // When both words are under 5 bytes they must be equal, since one letter there often makes
        // another word: «cama» and «cara».
        if (std::max(t[i].size(), f[j].size()) < 5) return false;
        return un_desliz(texto.letras[i], frase.letras[j]);
    };
    // The phrase must stand as neighbouring words in the same order, but each longer word may
    // carry its own slip.
    for (std::size_t i = 0; i + f.size() <= t.size(); ++i) {
        std::size_t j = 0;
        while (j < f.size() && igual(i + j, j)) ++j;
        if (j == f.size()) return true;
    }
    return false;
}

bool dicho_en(std::string_view texto, std::string_view frase) {
    return dicho_en(PalabrasDichas(texto), PalabrasDichas(frase));
}

std::optional<std::string> nombre_parecido(std::string_view dicho, const std::vector<std::string>& conocidos) {
    const std::u32string clave = lib::utf8::decodificar(clave_nombre(dicho));
    if (clave.size() < 4) return std::nullopt;
    const std::string* mejor = nullptr;
    std::size_t menor = 0;
    for (const auto& n : conocidos) {
        const std::u32string k = lib::utf8::decodificar(clave_nombre(n));
        // Two edits are allowed once either key has 8 letters, otherwise one. «camra» reaches
        // «Camara» with one edit; «cmaara» is two away and does not.
        const std::size_t tope = std::max(clave.size(), k.size()) >= 8 ? 2 : 1;
        const std::size_t d = distancia(clave, k);
        // A name with the same key is not a lookalike and is passed over; mismo_nombre finds
        // those.
        if (d == 0 || d > tope) continue;
        // On a tie the name that comes first in the list stays.
        if (!mejor || d < menor) {
            mejor = &n;
            menor = d;
        }
    }
    if (!mejor) return std::nullopt;
    return *mejor;
}

// Moves `pos` past the word it returns, so calling again with the same `pos` gives the next one.
// It does not fold: `texto` must come folded, or «Para» would not be recognised as an empty word.
// The result is a view into `texto`.
std::optional<std::string_view> siguiente_palabra_clave(std::string_view texto, std::size_t& pos) {
    const auto* p = reinterpret_cast<const unsigned char*>(texto.data());
    while (pos < texto.size()) {
        // Skip to the start of a run of word characters.
        auto s = lib::utf8::secuencia(p + pos, texto.size() - pos);
        if (!s.valida || !caracter_de_palabra(s.punto)) {
            pos += s.largo;
            continue;
        }
        const std::size_t inicio = pos;
        while (pos < texto.size()) {
            auto t = lib::utf8::secuencia(p + pos, texto.size() - pos);
            if (!t.valida || !caracter_de_palabra(t.punto)) break;
            pos += t.largo;
        }
        const std::string_view palabra = texto.substr(inicio, pos - inicio);
        // Counted in bytes, so «pc» is dropped. `pos` is already past the word, and the outer loop
        // goes on from there.
        if (palabra.size() < 3) continue;
        if (std::find(VACIAS.begin(), VACIAS.end(), palabra) != VACIAS.end()) continue;
        return palabra;
    }
    return std::nullopt;
}

// Repeated words are kept, and each repetition scores again in puntuar_catalogo.
std::vector<std::string> palabras_clave(std::string_view texto) {
    std::vector<std::string> palabras;
    std::size_t pos = 0;
    while (auto p = siguiente_palabra_clave(texto, pos)) palabras.emplace_back(*p);
    return palabras;
}

namespace {

// Each row's folded text, built once: the catalogue never changes.
const std::vector<std::string>& textos_de_filas() {
    // Entry i belongs to row i of FILAS. puntuar_catalogo returns that index, so no row may be
    // skipped or reordered here.
    static const std::vector<std::string> textos = [] {
        std::vector<std::string> t;
        for (const auto& fila : obs::acciones::catalogo::FILAS) {
            std::string s(fila.titulo);
            s += ' ';
            s += fila.descripcion;
            for (auto e : fila.ejemplos) {
                s += ' ';
                s += e;
            }
            t.push_back(normalizar(s));
        }
        return t;
    }();
    return textos;
}

}  // namespace

// Returns the next row with at least one hit, starting at `desde`; call it with the same `desde`
// until it gives none. Rows come in catalogue order, not by score, so ranking is up to the caller.
std::optional<Puntuacion> puntuar_catalogo(const std::vector<std::string>& palabras, std::size_t& desde) {
    const auto& textos = textos_de_filas();
    while (desde < textos.size()) {
        // Advanced before scoring, so the next call starts after this row.
        const std::size_t fila = desde++;
        std::size_t puntos = 0;
        // A word scores once per row however often it appears there, and inside longer words too:
        // «cam» scores on «camara». The words must be folded like the rows.
        for (const auto& p : palabras)
            if (textos[fila].find(p) != std::string::npos) ++puntos;
        if (puntos >= 1) return Puntuacion{puntos, fila};
    }
    return std::nullopt;
}

}  // namespace decisor
