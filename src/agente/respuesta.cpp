/*
 * Turns the model's raw answer into the text the streamer sees, by a fixed chain of string passes.
 * limpiar_respuesta drives the chain: first whole lines and tails are dropped, then words are
 * rewritten, then marks are stripped, and the length is bounded last. The order matters, because
 * the word pass needs underscores and backticks still in place to find where an identifier starts
 * and ends. The functions share no state, and each pass works on the text the one before it left.
 */
#include "agente/respuesta.hpp"

#include <array>
#include <vector>

#include "lib/base/numeros.hpp"
#include "lib/base/unicode.hpp"
#include "lib/base/utf8.hpp"
#include "obs/acciones/catalogo.hpp"

namespace agente {

namespace {

std::string recortado(std::string_view t) { return std::string(lib::utf8::recortar(t)); }

void reemplazar_todo(std::string& t, std::string_view de, std::string_view por) {
    // An empty `de` is found at any position, so the loop below would never end.
    if (de.empty()) return;
    std::size_t pos = 0;
    while ((pos = t.find(de, pos)) != std::string::npos) {
        t.replace(pos, de.size(), por);
        // The search goes on after the inserted text, so a replacement that contains `de` is not
        // replaced again.
        pos += por.size();
    }
}

// substr stops at the end of `t`, so a text shorter than the prefix simply compares unequal.
bool empieza(std::string_view t, std::string_view p) { return t.substr(0, p.size()) == p; }

// Lines that the model writes for itself ("[…]" marks and the run reports
// it was shown) never reach the streamer.
std::string sin_lineas_internas(std::string_view texto) {
    std::string fuera;
    std::size_t i = 0;
    while (i <= texto.size()) {
        std::size_t fin = texto.find('\n', i);
        if (fin == std::string_view::npos) fin = texto.size();
        std::string_view linea = texto.substr(i, fin - i);
        if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
        const std::string_view r = lib::utf8::recortar(linea);
        // Both brackets must be there: «[nota]» is dropped, «[OBS] abre la escena» stays.
        const bool interna = (!r.empty() && r.front() == '[' && r.back() == ']') || empieza(r, "(Qué pasó") ||
                             empieza(r, "(Le enseñé");
        if (!interna) {
            fuera.append(linea);
            fuera.push_back('\n');
        }
        if (fin == texto.size()) break;
        i = fin + 1;
    }
    return recortado(fuera);
}

// An empty text is refused, so «.abc» and «abc.» do not pass as two halves of a dotted name.
// Capitals are refused too.
bool solo(std::string_view t, bool digitos) {
    if (t.empty()) return false;
    for (char c : t) {
        const bool bien = (c >= 'a' && c <= 'z') || c == '_' || (digitos && c >= '0' && c <= '9');
        if (!bien) return false;
    }
    return true;
}

bool es_del_nucleo(char32_t c) { return c == U'_' || c == U'.' || lib::unicode::es_letra_o_digito(c); }

// Works on code points, so trimming punctuation never cuts a UTF-8 sequence. A piece is a word
// plus the one space after it; a further space makes a piece of its own with an empty core, so the
// loop still advances. When the core is an identifier the whole piece goes: «(noise_gate_filter),
// » becomes «eso ».
std::string reescribir_palabras(std::string_view texto) {
    const std::u32string t = lib::utf8::decodificar(texto);
    std::string fuera;
    std::size_t i = 0;
    while (i < t.size()) {
        std::size_t fin = i;
        while (fin < t.size() && !lib::utf8::es_espacio(t[fin])) ++fin;
        const bool con_espacio = fin < t.size();
        if (con_espacio) ++fin;
        const std::u32string_view pieza(t.data() + i, fin - i);
        std::size_t a = 0, b = pieza.size();
        while (a < b && !es_del_nucleo(pieza[a])) ++a;
        while (b > a && !es_del_nucleo(pieza[b - 1])) --b;
        const std::string nucleo = lib::utf8::codificar(pieza.substr(a, b - a));
        if (es_identificador_interno(nucleo)) {
            fuera += con_espacio ? "eso " : "eso";
        } else {
            std::string p = lib::utf8::codificar(pieza);
            reemplazar_todo(p, "rnnoise", "RNNoise");
            reemplazar_todo(p, "speex", "Speex");
            fuera += p;
        }
        i = fin;
    }
    return fuera;
}

}  // namespace

// Two shapes count. One is two lowercase halves around a single dot, which must be in the action
// catalogue or hold an underscore, so an ordinary dotted word is left alone. The other is a name
// with underscores that carries a known suffix.
bool es_identificador_interno(std::string_view n) {
    const auto punto = n.find('.');
    if (punto != std::string_view::npos && n.find('.', punto + 1) == std::string_view::npos) {
        const auto izq = n.substr(0, punto), der = n.substr(punto + 1);
        if (solo(izq, false) && solo(der, false) &&
            (obs::acciones::catalogo::buscar(n) != nullptr || n.find('_') != std::string_view::npos))
            return true;
    }
    if (!solo(n, true) || n.find('_') == std::string_view::npos) return false;
    static constexpr std::array<std::string_view, 6> SUFIJOS = {"_filter", "_capture", "_source",
                                                                "_input",  "_v2",      "_v3"};
    for (auto s : SUFIJOS) {
        if (n.size() >= s.size() && n.substr(n.size() - s.size()) == s) return true;
        // The suffix may also sit inside the name: «noise_suppress_filter_v2» already matches on
        // «_filter_».
        if (n.find(std::string(s) + "_") != std::string_view::npos) return true;
    }
    return false;
}

std::string quitar_titulos_markdown(std::string_view texto) {
    std::string fuera;
    std::size_t i = 0;
    while (true) {
        std::size_t fin = texto.find('\n', i);
        std::string_view linea = texto.substr(i, fin == std::string_view::npos ? std::string_view::npos : fin - i);
        for (std::string_view marca : {"### ", "## ", "# "})
            while (empieza(linea, marca)) linea.remove_prefix(marca.size());
        fuera.append(linea);
        if (fin == std::string_view::npos) break;
        fuera.push_back('\n');
        i = fin + 1;
    }
    return fuera;
}

// May return an empty text, for instance when all the lines were internal; the caller has to
// supply something to say.
std::string limpiar_respuesta(std::string_view entrada) {
    std::string t = sin_lineas_internas(lib::utf8::recortar(entrada));
    // Catches notes that do not fill a line of their own, and drops all that follows: «Listo.
    // [Propuse bajar el micro» leaves «Listo.».
    for (std::string_view corte : {"[Propuse", "[Estado del plan", "(Qué pasó", "(Le enseñé"}) {
        const auto pos = t.find(corte);
        if (pos != std::string::npos) t = recortado(std::string_view(t).substr(0, pos));
    }
    const auto valla = t.find("```");
    if (valla != std::string::npos) {
        t = recortado(std::string_view(t).substr(0, valla));
        // Ten bytes or fewer before the code is no answer: «Mira:» (5) is replaced by the fixed
        // sentence.
        if (t.size() <= 10) t = std::string(FUERA_DE_LO_MIO);
    }
    // Levels read with a decimal comma, as the program's own texts say them;
    // the backticks still mark what is code.
    t = lib::coma_en_db(t);
    t = reescribir_palabras(t);
    reemplazar_todo(t, "( )", "");
    reemplazar_todo(t, "()", "");
    reemplazar_todo(t, "  ", " ");
    reemplazar_todo(t, "`", "");
    reemplazar_todo(t, "**", "");
    reemplazar_todo(t, "__", "");
    t = quitar_titulos_markdown(t);
    const std::u32string cps = lib::utf8::decodificar(t);
    // Counted in code points: 900 pass whole, 901 become the first 880 plus the ellipsis, 881 in
    // all.
    if (cps.size() > 900) t = lib::utf8::codificar(cps.substr(0, 880)) + "…";
    return t;
}

}  // namespace agente
