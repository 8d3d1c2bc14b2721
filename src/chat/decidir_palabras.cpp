// How a decision reads the streamer's message against OBS's names: which
// scene or source its words name, whether it says to put on, hide or show
// something, and whether it complains or asks instead of asking for it.

#include "chat/decidir_interno.hpp"

#include "decisor/texto.hpp"

#include <algorithm>

namespace chat::decidir_interno {

// Looks the message up among the scene names with its first word "escena" taken out, so that word
// can't keep a name from being found. One hit is returned. Two or more go to `varias` for the
// caller to sort out, and with no hit `varias` is left as it came.
std::optional<std::string> escena_en_mensaje(std::string_view mensaje, const std::vector<std::string>& escenas,
                                             std::vector<std::string>& varias) {
    std::string acolchado = " " + decisor::clave_nombre(mensaje) + " ";
    // Takes out 7 characters, the leading space and the word, and leaves the trailing space as the
    // separator: " pon escena juego " becomes " pon juego ".
    if (const auto p = acolchado.find(" escena "); p != std::string::npos) acolchado.erase(p, 7);
    auto nombres = decisor::nombres_en_texto(acolchado, escenas, mensaje);
    if (nombres.size() == 1) return std::move(nombres.front());
    if (nombres.size() > 1) varias = std::move(nombres);
    return std::nullopt;
}

// The same one-or-several rule for text already turned into a padded key. An empty `escrito` means
// the caller has no original spelling, so the key stands in for it. `varias` may be null when the
// caller doesn't care about ties.
std::optional<std::string> nombre_en_clave(const std::string& acolchado, const std::vector<std::string>& lista,
                                           std::string_view escrito, std::vector<std::string>* varias) {
    auto nombres = decisor::nombres_en_texto(acolchado, lista, escrito.empty() ? std::string_view(acolchado) : escrito);
    if (nombres.size() == 1) return std::move(nombres.front());
    if (varias && nombres.size() > 1) *varias = std::move(nombres);
    return std::nullopt;
}

bool nombra_alguno(const std::string& acolchado, const std::vector<std::string>& lista) {
    return !decisor::nombres_en_texto(acolchado, lista, acolchado).empty();
}

// Keeps the words that could belong to a name: at least three bytes long, not empty words, and not
// verbs or fillers of the request itself. Order and repeats are kept.
std::vector<std::string> palabras_de_nombre(std::string_view acolchado) {
    static constexpr std::string_view DE_LA_PETICION[] = {
        "pon",    "ponme",  "poner",    "pongas", "cambia",  "cambiame",  "pasa",     "pasame", "vamos",
        "escena", "fuente", "quita",    "quitame", "oculta", "ocultame",  "esconde",  "escondeme",
        "muestra", "muestrame", "ensena", "ensename", "saca", "enciende", "apaga", "ahora", "favor", "plis",
        "porfa", "vuelve", "volvemos", "regresa", "otra", "vez", "nuevo"};
    std::vector<std::string> palabras;
    std::size_t i = 0;
    while (i < acolchado.size()) {
        // For the last word `find` gives npos, so `min` ends it at the end of the text; `i` then
        // passes the size and the loop stops.
        const auto fin = std::min(acolchado.find(' ', i), acolchado.size());
        const std::string_view w = acolchado.substr(i, fin - i);
        i = fin + 1;
        if (w.size() < 3 || decisor::palabra_vacia(w)) continue;
        if (std::find(std::begin(DE_LA_PETICION), std::end(DE_LA_PETICION), w) != std::end(DE_LA_PETICION)) continue;
        palabras.emplace_back(w);
    }
    return palabras;
}

// The spaces around each verb make it match whole words only. "vuelve" and "regresa" count only
// with the "a" or "con" listed after them. With `con_escena`, the bare word "escena" is enough.
bool pide_poner(std::string_view mensaje, bool con_escena) {
    const std::string t = " " + decisor::clave_nombre(mensaje) + " ";
    for (std::string_view v : {" pon ", " ponme ", " poner ", " pones ", " pongas ", " pondrias ", " cambia ",
                               " cambias ", " cambiame ", " pasa ", " pasame ", " vamos ",
                               " vuelve a ", " vuelve con ", " volvemos a ", " volvemos con ", " regresa a "})
        if (t.find(v) != std::string::npos) return true;
    return con_escena && t.find(" escena ") != std::string::npos;
}

// Finds a source by its whole name, then checks whether the words of the message point to a single
// other name that the found one is part of; if so, that fuller name wins. Without a whole-name hit
// it doesn't try by words, and `varias` may hold the tie.
std::optional<std::string> fuente_nombrada(const std::string& acolchado, const std::vector<std::string>& lista,
                                           std::string_view escrito, std::vector<std::string>* varias) {
    auto fuente = nombre_en_clave(acolchado, lista, escrito, varias);
    if (!fuente) return fuente;
    auto mas = decisor::nombres_por_palabras(palabras_de_nombre(acolchado), lista);
    if (mas.size() == 1 && mas.front() != *fuente && !decisor::nombres_por_parte(*fuente, mas).empty())
        return std::move(mas.front());
    return fuente;
}

// The order of the checks decides. A question word at the start wins over everything, then a
// request to put something on wins over the question marks and complaint words below. So "pon la
// camara que no se ve" is a request despite its " no ".
bool queja_o_pregunta(std::string_view mensaje) {
    const std::string t = " " + decisor::clave_nombre(mensaje) + " ";
    for (std::string_view w : {" que ", " q ", " como ", " por que ", " porque ", " cuando ", " donde ", " cual ",
                               " quien "})
        if (t.starts_with(w)) return true;
    if (pide_poner(mensaje, false)) return false;
    if (mensaje.find('?') != std::string_view::npos || mensaje.find("\u00BF") != std::string_view::npos) return true;
    if (sonido::queja(mensaje) || decisor::simulado::habla_de_eco(mensaje)) return true;
    // Words of a complaint; not «está» («quiero esta escena») nor «deja»
    // («deja la de juego»), which a request says as well.
    static constexpr std::string_view DE_QUEJA[] = {
        " no ",     " ni ",       " nunca ",  " oye ",    " oyen ",    " oir ",       " oirme ",    " oigo ",
        " escucha ", " escucho ", " escucharme ", " suena ", " sonido ", " audio ",   " volumen ",  " fuerte ",
        " alto ",   " alta ",     " bajo ",   " flojo ",  " eco ",     " ruido ",     " funciona ", " falla ",
        " mal ",    " fatal ",    " raro ",   " lag ",    " negro ",   " congela ",   " congelado "};
    for (auto w : DE_QUEJA)
        if (t.find(w) != std::string::npos) return true;
    return false;
}

// Drops each word that is part of one of `nombres`, wherever it stands. Words under three bytes
// stay, since they would match too easily. The result keeps the padding other searches rely on,
// and is a single space when nothing is left.
std::string sin_palabras_de(const std::string& acolchado, const std::vector<std::string>& nombres) {
    std::string resto = " ";
    std::size_t i = 1;
    while (i < acolchado.size()) {
        const auto fin = std::min(acolchado.find(' ', i), acolchado.size());
        const std::string w = acolchado.substr(i, fin - i);
        i = fin + 1;
        if (w.empty()) continue;
        const bool suya = w.size() >= 3 && !decisor::nombres_por_parte(w, nombres).empty();
        if (!suya) resto += w + " ";
    }
    return resto;
}
std::string sin_palabras_de(const std::string& acolchado, const std::string& nombre) {
    return sin_palabras_de(acolchado, std::vector<std::string>{nombre});
}

std::optional<std::string> nombre_por_partes(const std::string& acolchado, const std::vector<std::string>& lista,
                                             std::vector<std::string>& varias) {
    auto nombres = decisor::nombres_por_palabras(palabras_de_nombre(acolchado), lista);
    if (nombres.size() == 1) return std::move(nombres.front());
    // Also runs with no hits, so here `varias` is emptied rather than left as it was.
    varias = std::move(nombres);
    return std::nullopt;
}

// Reads the scene named right after the first "escena" and returns it with the rest of the
// message, so that the rest can be searched for other things. Without that word, or without a
// clear scene, `resto` is the whole padded key.
EscenaNombrada escena_nombrada(std::string_view mensaje, const std::vector<std::string>& escenas) {
    EscenaNombrada r{std::nullopt, " " + decisor::clave_nombre(mensaje) + " "};
    const auto p = r.resto.find(" escena ");
    if (p == std::string::npos) return r;
    std::size_t desde = p + 8;
    // "de la " has to be tried before "de ", which would match first and leave "la" in front of
    // the name.
    for (std::string_view enlace : {"de la ", "del ", "de "})
        if (r.resto.compare(desde, enlace.size(), enlace) == 0) {
            desde += enlace.size();
            break;
        }
    const std::string tras = " " + r.resto.substr(desde);
    const std::string* elegida = nullptr;
    std::size_t largo = 0;
    for (const auto& e : escenas) {
        const std::string k = decisor::clave_nombre(e);
        // The name must start right after the link and end at a space, so a key "juego" doesn't
        // match "juegos".
        if (k.empty() || tras.compare(0, k.size() + 2, " " + k + " ") != 0) continue;
        // Among names with the same key, the one spelt as in the message.
        const bool escrita = mensaje.find(e) != std::string_view::npos;
        // The longest key wins, so "juego" doesn't hide "juego final". On equal length the first
        // one stays unless only the later one is spelt as in the message.
        if (k.size() > largo || (k.size() == largo && escrita && elegida && mensaje.find(*elegida) == std::string_view::npos)) {
            largo = k.size();
            elegida = &e;
        }
    }
    if (!elegida) {
        // «la escena de charla» for «Charla con el Chat»: the words right
        // after it that are parts of scene names, a part of one name.
        std::string nombra = " ";
        for (const auto& w : palabras_de_nombre(tras)) {
            if (decisor::nombres_por_parte(w, escenas).empty()) break;
            nombra += w + " ";
        }
        const auto escena = nombre_por_partes(nombra, escenas, r.varias);
        if (!escena) return r;
        r.escena = *escena;
        // Keeps the text up to the space before "escena"; `substr(1)` drops the second padding
        // space so that the two halves join with one.
        r.resto = r.resto.substr(0, p + 1) + sin_palabras_de(tras, *escena).substr(1);
        return r;
    }
    r.escena = *elegida;
    // With the key "juego", " pon la escena de juego y oculta el chat " has `p` 7, `desde` 18 and
    // `largo` 5. It keeps the first 8 characters and goes on from 24: " pon la y oculta el chat ".
    r.resto = r.resto.substr(0, p + 1) + r.resto.substr(desde + largo + 1);
    return r;
}

// Hiding is looked for first, so a message with both kinds of verb gives `ocultar`. A plain "pon"
// gives `ninguno`; it counts as showing only with "otra vez" or "de nuevo".
Verbo verbo_de_ver(std::string_view mensaje) {
    const std::string t = " " + decisor::clave_nombre(mensaje) + " ";
    for (std::string_view v : {" quita ", " quitame ", " oculta ", " ocultame ", " esconde ", " escondeme ", " apaga "})
        if (t.find(v) != std::string::npos) return Verbo::ocultar;
    // «vuelve a poner la cámara», «pon otra vez el logo»: putting a thing
    // back is showing it again (a scene named so is still put on air below).
    for (std::string_view v : {" muestra ", " muestrame ", " ensena ", " ensename ", " saca ", " enciende ",
                               " vuelve a poner ", " vuelve a sacar ", " vuelve a mostrar ", " vuelve a ensenar ",
                               " pon otra vez ", " pon de nuevo ", " ponme otra vez ", " ponme de nuevo "})
        if (t.find(v) != std::string::npos) return Verbo::mostrar;
    return Verbo::ninguno;
}

// Asks twice, the second time without the words of the item and scene names, so that a source
// whose name sounds like a widget isn't taken for a request to make one.
bool pide_widget(std::string_view mensaje, const ContextoObs& contexto) {
    if (!decisor::simulado::pide_widget_o_diseno(mensaje)) return false;
    auto nombres = nombres_de_items(contexto);
    nombres.insert(nombres.end(), contexto.escenas.begin(), contexto.escenas.end());
    return decisor::simulado::pide_widget_o_diseno(
        sin_palabras_de(" " + decisor::clave_nombre(mensaje) + " ", nombres));
}

// Picks the one candidate the verb would still change: the visible one when hiding, the hidden one
// when showing. With one visible and one hidden, hiding gives the first and showing the second.
// Two different ones left, none left, or a candidate of unknown visibility gives nothing; a
// repeated name counts once.
std::optional<std::string> la_que_falta(const std::vector<std::string>& candidatas, bool ocultar,
                                        const ContextoObs& contexto) {
    std::optional<std::string> una;
    for (const auto& n : candidatas) {
        const auto v = contexto.visibles.find(n);
        if (v == contexto.visibles.end()) return std::nullopt;
        if (v->second != ocultar) continue;
        if (una && *una != n) return std::nullopt;
        una = n;
    }
    return una;
}

// Three names read «A», «B» y «C», two read «A» y «B», and an empty list gives an empty string.
std::string lista_de_nombres(const std::vector<std::string>& nombres) {
    std::string s;
    for (std::size_t i = 0; i < nombres.size(); ++i)
        s += (i == 0 ? "" : i + 1 == nombres.size() ? " y " : ", ") + ("«" + nombres[i] + "»");
    return s;
}

}  // namespace chat::decidir_interno
