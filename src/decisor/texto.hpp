#pragma once
// Text as the action chat matches it: the folded form every rule is written
// against, the key that scene and source names are compared by, the spoken
// name turned into one of OBS's names, and the keywords that find the closest
// catalogue actions. Pure functions; none of them fails.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace decisor {

// Lower case (full Unicode mappings), the Spanish accented vowels and ñ folded
// to the plain letter, runs of Unicode white space as one space, none at the
// ends. Digits, punctuation and every word stay.
std::string normalizar(std::string_view texto);

// The matching key of a name: folded like normalizar, every character that is
// neither a letter nor a digit turned into a space, single spaces, none at the
// ends ("Juego  (Retro)" → "juego retro"); empty when nothing is left.
std::string clave_nombre(std::string_view texto);

// Of `conocidos`, the names with the key of `escrito` that are spelt as it
// is written, best first: those whose very bytes it holds; else those it
// holds in another case (accents kept: «camara» is «Camara», not «Cámara»);
// else every name of that key. In list order; empty when no name has the key.
std::vector<std::string> mismos_nombres(std::string_view escrito, const std::vector<std::string>& conocidos);

// The names of `conocidos` that `texto` names in whole words: the longest
// key it holds (keys under 3 bytes never count), and of the names with that
// key those spelt as `escrito` (the message as typed) writes them, as
// mismos_nombres picks them. One name is the one meant; several are for the
// streamer to choose.
std::vector<std::string> nombres_en_texto(std::string_view texto, const std::vector<std::string>& conocidos,
                                          std::string_view escrito);

// The name of `conocidos` that `dicho` stands for, spelled as in the list:
// the same bytes first; then the same key, the name spelt as written first
// (mismos_nombres); then the only name whose key
// contains the spoken key or (keys of 3 bytes and more) lies inside it. None
// when the spoken key is empty, or when that last step finds none or several.
std::optional<std::string> resolver_nombre(std::string_view dicho, const std::vector<std::string>& conocidos);

// The name of `conocidos` whose key equals the spoken one (case and accents
// aside: "musica" finds "Música"), the one spelt as written first
// (mismos_nombres). None otherwise.
std::optional<std::string> mismo_nombre(std::string_view dicho, const std::vector<std::string>& conocidos);

// The names of `conocidos` that a short name may stand for: those whose key
// begins with the spoken key or holds it as whole words («charla» for
// «Charla con el Chat», «fondo» for «Música de Fondo», «micro» for
// «Micrófono»), or, from 4 bytes on, begins one of its words with it
// («insta» for «Logo Instagram»), in list order. Empty for spoken keys under
// 3 bytes.
std::vector<std::string> nombres_por_parte(std::string_view dicho, const std::vector<std::string>& conocidos);

// Of `conocidos`, those that the most of `palabras` (folded words of a
// message) point at as nombres_por_parte reads them: one name when it alone
// is named the most, several when they tie, none when no word names any.
std::vector<std::string> nombres_por_palabras(const std::vector<std::string>& palabras,
                                              const std::vector<std::string>& conocidos);

// The message with a slip in one of the verbs that name what to do with a
// source («ocualta», «esconer», «muetsra») written as the verb; every other
// byte as typed. A word is taken for the verb only from 6 letters on and one
// letter added, dropped, changed or swapped away from it.
std::string verbos_corregidos(std::string_view mensaje);

// The message with the words a hurried or English-speaking streamer types
// for the rules' own written as those («mui» → «muy», «sta» → «esta»,
// «scene» → «escena», «source» → «fuente»); a word that is part of one of
// `nombres` (OBS's names) stays as typed, as does every other byte.
std::string palabras_de_prisa(std::string_view mensaje, const std::vector<std::string>& nombres);

// How a Spanish text sounds, as a key two spellings of the same words share:
// clave_nombre's key, then each word spelt by its sound (an «h» that starts
// it gone, «ll» as «y», «v» as «b», «z» and a soft «c» as «s», a hard «c» and
// «qu» as «k», «ch» as «x», an «i» between vowels as «y», a letter typed twice
// once), and «no» glued to the word after it («nose», «nome») apart again.
// «no se me olle», «nose me oye» and «no se me oye» have one key; so have
// «escuxa» and «escucha». Letters beyond ASCII stay.
std::string como_suena(std::string_view texto);

// Whether `frase` is said in `texto`, both keys of como_suena: its words, in
// order and next to each other, each the same or, from 5 letters on, one slip
// away (a letter added, dropped, changed, or two neighbours swapped).
bool dicho_en(std::string_view texto, std::string_view frase);

// A key's words as dicho_en reads them, split and decoded once, for a text
// asked about many phrases. It points into the key it was made from.
struct PalabrasDichas {
    explicit PalabrasDichas(std::string_view clave);
    std::vector<std::string_view> palabras;
    std::vector<std::u32string> letras;  // each word decoded
};
bool dicho_en(const PalabrasDichas& texto, const PalabrasDichas& frase);

// The name of `conocidos` that the spoken name looks like a slip of: keys
// one letter apart (two from 8 letters on), added, dropped or changed; the
// nearest, the first of equals. None for spoken keys under 4 letters or when
// nothing is that close.
std::optional<std::string> nombre_parecido(std::string_view dicho, const std::vector<std::string>& conocidos);

// The piece of `mensaje` that folds (as normalizar does) to `plegado`, as
// the streamer wrote it («JUEGO» for "juego" in "borra la escena JUEGO");
// none when no piece does. Messages past 2,000 bytes are not searched.
std::optional<std::string> como_se_escribio(std::string_view mensaje, std::string_view plegado);

// One of the 32 stop words of the keywords ("el", "la", "que", "porfa"…).
bool palabra_vacia(std::string_view palabra);

// Keywords: maximal runs of word characters (ASCII letters and digits, and
// from U+00AA on every letter or digit) at least 3 bytes long that are not
// one of the stop words. `pos` is where the search starts and is moved past
// the keyword found.
std::optional<std::string_view> siguiente_palabra_clave(std::string_view texto, std::size_t& pos);
// Every keyword in order, repeats kept.
std::vector<std::string> palabras_clave(std::string_view texto);

struct Puntuacion {
    std::size_t puntos;
    std::size_t fila;  // index in the catalogue
};

// From row `desde` on, in catalogue order: the next row whose folded text
// (title, description and examples) holds at least one keyword, with the
// number of keywords it holds (repeats counted); `desde` then points past it.
// None at the end of the catalogue.
std::optional<Puntuacion> puntuar_catalogo(const std::vector<std::string>& palabras, std::size_t& desde);

}  // namespace decisor
