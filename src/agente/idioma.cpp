/*
 * Guesses a message's language from its letters and its words, and spots a request for the check
 * before going live by searching for phrases. The guess takes two passes: one over the original
 * letters, which can answer at once, and one over the folded text, whose words are counted against
 * three lists. Both functions fold with decisor::normalizar, so list entries and phrases are
 * written without accents or capitals. Nothing is kept between calls.
 */
#include "agente/idioma.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "decisor/texto.hpp"
#include "lib/base/unicode.hpp"
#include "lib/base/utf8.hpp"

namespace agente {

namespace {

// A word may stand in two lists and then counts for both: "me" is here and in ESPANOL, so alone it
// leaves a tie.
constexpr std::array<std::string_view, 40> INGLES = {
    "the", "my", "is", "it", "and", "fix", "make", "please", "can", "you", "what", "why", "how", "to",
    "of", "this", "that", "i", "i'm", "me", "too", "more", "add", "turn", "set", "go", "get", "start",
    "stop", "scene", "scenes", "audio", "sound", "stream", "won", "who", "cozy", "should", "remove", "delete"};

constexpr std::array<std::string_view, 33> ESPANOL = {
    "el", "la", "los", "las", "mi", "mis", "es", "y", "que", "de", "por", "para", "con", "pon", "quita", "arregla",
    "hazme", "creame", "escena", "escenas", "un", "una", "no", "se", "me", "lo", "como", "mas", "sube", "baja",
    "bajale", "todo", "ya"};

constexpr std::array<std::string_view, 46> OTROS = {
    "voce", "nao", "meu", "minha", "isso", "obrigado", "tambem", "fazer", "coloca", "coloque", "microfone", "cena",
    "cenas", "ola", "pra", "ich", "mein", "meine", "nicht", "und", "ist", "bitte", "mikrofon", "szene", "kannst",
    "mach", "warum", "danke", "je", "mon", "pas", "peux", "fais", "pourquoi", "comment", "merci", "avec", "dans",
    "mio", "sono", "grazie", "fammi", "perche", "della", "nella", "puoi"};

// Accented letters of Spanish and its neighbours, the ordinal marks of 1.º
// and 1.ª, and the two inverted marks.
constexpr std::u32string_view ACEPTADAS = U"áéíóúüñÁÉÍÓÚÜÑàèìòùâêîôûçãõäöß¿¡ºª";

// These match anywhere in the text, not just at word edges. "estoy listo?" carries its question
// mark so that the plain statement "estoy listo" does not match.
constexpr std::array<std::string_view, 51> FRASES_PREVIAS = {
    "listo para salir", "lista para salir", "listos para salir", "listo para el directo", "lista para el directo",
    "listo para emitir", "lista para emitir", "listo para el stream", "lista para el stream",
    "listo para streamear", "lista para streamear", "listo para empezar el directo",
    "lista para empezar el directo", "listo para empezar el stream", "lista para empezar el stream",
    "estoy listo?", "estoy lista?", "puedo salir en vivo", "puedo salir al aire", "puedo empezar el directo",
    "puedo empezar el stream", "puedo prender el stream", "puedo salir ya", "chequeo antes", "chequeo previo",
    "revisa todo antes", "revisame todo antes", "revision antes de salir", "todo listo para salir",
    "todo listo para el directo", "esta todo listo", "esta todo bien para salir", "antes de salir en vivo",
    "ready to go live", "ready to stream", "ready for the stream", "ready to start the stream", "can i go live",
    "pre-stream check", "prestream check", "preflight", "check everything before", "good to go live",
    "pronto para a live", "pronta para a live", "pronto pra live", "pronta pra live", "pronto para entrar ao vivo",
    "pronta para entrar ao vivo", "posso entrar ao vivo", "posso abrir a live"};

template <std::size_t N>
bool en_lista(const std::array<std::string_view, N>& lista, std::string_view palabra) {
    return std::find(lista.begin(), lista.end(), palabra) != lista.end();
}

}  // namespace

std::string_view idioma_del_mensaje(std::string_view mensaje) {
    // Only letters tell a script apart: "½", "²" or "٣" say nothing of the language.
    for (char32_t c : lib::utf8::decodificar(mensaje)) {
        // Has to see the message before folding, while its accents are still there. The bound
        // skips ASCII; ª, at 0xAA, is the lowest letter listed. "ñ" passes, while "ж" or a capital
        // "Ç", not in the list, settles the answer.
        if (c >= 0xAA && lib::unicode::es_letra(c) && ACEPTADAS.find(c) == std::u32string_view::npos)
            return "otro";
    }
    const std::u32string plegado = lib::utf8::decodificar(decisor::normalizar(mensaje));
    std::size_t e = 0, s = 0, o = 0;
    std::u32string palabra;
    auto contar = [&] {
        if (palabra.empty()) return;
        const std::string p = lib::utf8::codificar(palabra);
        // Each bool adds 0 or 1: "arregla el audio" gives s = 2 and e = 1, hence "es".
        e += en_lista(INGLES, p);
        s += en_lista(ESPANOL, p);
        o += en_lista(OTROS, p);
        palabra.clear();
    };
    for (char32_t c : plegado) {
        // The apostrophe stays inside the word so that "i'm" can match its entry.
        if (c == U'\'' || lib::unicode::es_letra_o_digito(c)) palabra.push_back(c);
        else contar();
    }
    // The last word has no separator after it and would otherwise go uncounted.
    contar();
    // Other languages must beat both counts: "mein audio" has o = 1 and e = 1, so it falls through
    // to the next line and gives "en".
    if (o > s && o > e) return "otro";
    return e > s ? "en" : "es";
}

bool pide_revision_previa(std::string_view mensaje) {
    const std::string plegado = decisor::normalizar(mensaje);
    return std::any_of(FRASES_PREVIAS.begin(), FRASES_PREVIAS.end(),
                       [&](std::string_view f) { return plegado.find(f) != std::string::npos; });
}

}  // namespace agente
