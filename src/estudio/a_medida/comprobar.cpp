/*
 * Checks a made-to-measure kit and returns what is wrong as Spanish sentences, each starting with
 * the part it belongs to, so that the kit's writer can correct it. The checks gather findings
 * instead of stopping at the first problem, and an empty list means that nothing was found. One
 * text cleaner serves both markup and style sheets, the CSS check adds the animation rules on top
 * of it, and the kit and piece checks apply them to each part. The functions at the end combine
 * these for one stage of the work or for a whole kit; layout warnings take part only in the stage
 * checks.
 */
#include "estudio/a_medida/comprobar.hpp"

#include <algorithm>
#include <charconv>

#include "estudio/a_medida/fuentes.hpp"
#include "estudio/a_medida/hoja.hpp"
#include "estudio/a_medida/marcado.hpp"
#include "estudio/a_medida/pagina.hpp"
#include "lib/base/ascii.hpp"
#include "lib/base/unicode.hpp"
#include "lib/base/utf8.hpp"

namespace estudio::a_medida {

namespace {

// 24 bytes hold the 20 digits of the largest 64-bit value, so the conversion cannot run out of
// room.
std::string entero(std::size_t n) {
    char b[24];
    auto r = std::to_chars(b, b + sizeof b, n);
    return std::string(b, r.ptr);
}

// Counts decoded characters, not bytes: «ñ» is one, though it takes two bytes in UTF-8.
std::size_t caracteres(std::string_view texto) { return lib::utf8::decodificar(texto).size(); }

// Lowercasing can change the byte length of a character, so a position found in the result must
// not be used on the original text.
std::string minusculas(std::string_view texto) {
    return lib::utf8::codificar(lib::unicode::minusculas(lib::utf8::decodificar(texto)));
}

// Keeps the order of first appearance and drops repeats. Text with both "http:" and "https:" gives
// one finding, because the two patterns share their wording.
void anotar_una(Hallazgos& h, std::string texto) {
    if (std::find(h.begin(), h.end(), texto) == h.end()) h.push_back(std::move(texto));
}

void anexar(Hallazgos& h, Hallazgos mas) {
    for (auto& x : mas) h.push_back(std::move(x));
}

// Things a kit must never carry, looked for in the lowercased text. The
// markup itself is also read with a tokenizer against an allow-list below;
// these words are the ones the model has learnt to fix.
struct Prohibido {
    // Has to be written in lower case, since it is searched for in the lowercased text and would
    // otherwise never match.
    std::string_view patron;
    std::string_view texto;
    // Whether the pattern is also looked for in style sheets. The tag patterns that are not are
    // covered there by the general test for tag-like text.
    bool en_hojas;
};
// These are plain substring searches with no regard to context, so a match inside a comment
// counts, and so does the namespace address of an xmlns attribute. The order here is the order of
// the findings.
constexpr Prohibido kProhibidos[] = {
    {"http:", "una dirección de internet", true},
    {"https:", "una dirección de internet", true},
    {"//fonts", "fuentes de internet", true},
    {"@import", "@import", true},
    {"<link", "<link>", false},
    {"src=", "un atributo src= (las imágenes van en SVG o CSS)", true},
    {"<script", "<script>", false},
    {"javascript:", "javascript:", true},
    {"<iframe", "<iframe>", false},
    {"<object", "<object>", false},
    {"<embed", "<embed>", false},
    {"<img", "<img>", false},
    {"<video", "<video>", false},
    {"<audio", "<audio>", false},
    {"<style", "<style> dentro de una pieza (el CSS va en estilo.css o mas.css)", false},
    {"</style", "</style>", true},
    {"<meta", "<meta>", false},
    {"<base", "<base>", false},
    {"<form", "<form>", false},
    {"<input", "<input>", false},
    {"<body", "<body> (david lo pone)", false},
    {"</body", "</body> (david lo pone)", false},
    {"<html", "<html> (david lo pone)", false},
    {"<head", "<head> (david lo pone)", false},
    {"expression(", "expression()", true},
    {"<foreignobject", "<foreignObject>", false},
};

bool espacio_ascii(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Every word of the text (split at Unicode white space) joined by one space.
std::string palabras(std::string_view texto) {
    std::u32string out;
    // A gap is only remembered here and written when the next word starts, so spaces at the start
    // and end leave nothing: "  a   b " becomes "a b".
    bool hueco = false;
    for (char32_t c : lib::utf8::decodificar(texto)) {
        if (lib::utf8::es_espacio(c)) {
            hueco = true;
            continue;
        }
        if (hueco && !out.empty()) out += U' ';
        hueco = false;
        out += c;
    }
    return lib::utf8::codificar(out);
}

// The text outside the tags: each "<" up to the next ">" removed, the ">" as one space.
std::string sin_etiquetas(std::string_view marcado) {
    std::string out;
    std::size_t i = 0;
    while (i < marcado.size()) {
        const auto abre = marcado.find('<', i);
        if (abre == std::string_view::npos) {
            out.append(marcado.substr(i));
            break;
        }
        out.append(marcado.substr(i, abre - i));
        const auto cierra = marcado.find('>', abre);
        // An opening bracket with no closing one swallows the rest of the text.
        if (cierra == std::string_view::npos) break;
        // The space keeps the words of neighbouring elements apart: "<b>Ya</b><i>voy</i>" must not
        // read as "Yavoy".
        out += ' ';
        i = cierra + 1;
    }
    return out;
}

// Tells a real placeholder from other text between double braces: 1 to 30 ASCII letters, digits or
// underscores. Anything else, spaces included, is left unreported.
bool es_placeholder(std::string_view nombre) {
    return !nombre.empty() && nombre.size() <= 30 && std::all_of(nombre.begin(), nombre.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

bool clave_extra_valida(std::string_view clave) {
    return !clave.empty() && std::all_of(clave.begin(), clave.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Text that kit.txt would not give back as it is.
std::string no_se_guarda(std::string_view etiqueta) {
    return std::string(etiqueta) +
           ": no se guardaría tal cual en el kit (una línea se leería como cabecera «=== … ===» o valla «```», "
           "o sobran espacios en los extremos); cambia esa línea";
}

std::string ids_del_catalogo() {
    std::string out;
    for (const auto& f : catalogo_fuentes()) {
        if (!out.empty()) out += ", ";
        out += f.id;
    }
    return out;
}

}  // namespace

// Looks for a whole class name, so "mensaje" is found in class="mensaje grande" but not in
// class="mensajes". The markup is lowercased first, so `clase` must be given in lower case.
bool tiene_clase(std::string_view marcado, std::string_view clase) {
    const std::string bajo = minusculas(marcado);
    for (auto k = bajo.find("class="); k != std::string::npos; k = bajo.find("class=", k + 6)) {
        std::size_t desde = k + 6;
        std::size_t hasta;
        if (desde < bajo.size() && (bajo[desde] == '"' || bajo[desde] == '\'')) {
            const char comilla = bajo[desde++];
            hasta = bajo.find(comilla, desde);
        } else {
            // A value without quotes ends at the first space or at the end of the tag.
            hasta = bajo.find_first_of(" >", desde);
        }
        // An attribute that is never closed is read up to the end of the text.
        if (hasta == std::string::npos) hasta = bajo.size();
        // Joins the names with single spaces, so the loop below can split on one character even
        // when the markup separates them with tabs or line breaks.
        const std::string valor = palabras(std::string_view(bajo).substr(desde, hasta - desde));
        std::size_t p = 0;
        // With <= the last name is compared too: there q becomes the size, and p ends up one past
        // it.
        while (p <= valor.size()) {
            auto q = valor.find(' ', p);
            if (q == std::string::npos) q = valor.size();
            if (std::string_view(valor).substr(p, q - p) == clase) return true;
            p = q + 1;
        }
    }
    return false;
}

// The check shared by both kinds of text: forbidden words and url() in each mode, then either the
// sheet rules or the markup rules. The lowercased copy serves only the substring searches; the
// specialised readers get the original text.
Hallazgos limpiar_html(std::string_view etiqueta, std::string_view texto, Modo modo) {
    const std::string e(etiqueta);
    const std::string bajo = minusculas(texto);
    Hallazgos h;
    for (const auto& p : kProhibidos) {
        // Tag patterns are skipped in a sheet because the search for "<" further down reports them
        // with its own wording.
        if (modo == Modo::Hoja && !p.en_hojas) continue;
        if (bajo.find(p.patron) != std::string::npos) anotar_una(h, e + ": lleva " + std::string(p.texto) + "; está prohibido");
    }
    for (auto k = bajo.find("url("); k != std::string::npos; k = bajo.find("url(", k + 4)) {
        std::size_t j = k + 4;
        while (j < bajo.size() && espacio_ascii(bajo[j])) ++j;
        while (j < bajo.size() && (bajo[j] == '"' || bajo[j] == '\'')) ++j;
        // After blanks and quotes the target must begin with "#": url( "#brillo" ) passes, while
        // url(fondo.png) and an unfinished "url(" do not. One finding is enough for the whole
        // text.
        if (j >= bajo.size() || bajo[j] != '#') {
            anotar_una(h, e + ": un url(…) que no es url(#id); las imágenes van en SVG en línea");
            break;
        }
    }
    if (modo == Modo::Hoja) {
        // The sheet sits inside the page's <style>: text that reads as a tag
        // has no place in it, and a copy of the page that looks for its own
        // tags must never find one in the kit's CSS.
        for (auto k = texto.find('<'); k != std::string_view::npos; k = texto.find('<', k + 1)) {
            // Only a "<" directly followed by a letter, "/", "!" or "?" reads as a tag, so "a < b"
            // and "<3" pass. At the very end of the text the zero byte stands in for the next
            // character and matches none of them.
            const char sig = k + 1 < texto.size() ? texto[k + 1] : '\0';
            if ((sig >= 'a' && sig <= 'z') || (sig >= 'A' && sig <= 'Z') || sig == '/' || sig == '!' || sig == '?') {
                anotar_una(h, e + ": lleva texto de etiqueta («<" + std::string(1, sig) +
                                  "…»), también en comentarios; en una hoja de estilo no van etiquetas");
                break;
            }
        }
        for (const auto& x : hoja::revisar_hoja(texto)) anotar_una(h, e + ": " + x);
        return h;
    }
    if (auto m = marcado::primer_manejador(texto); !m.empty())
        anotar_una(h, e + ": el atributo «" + m + "=» ejecuta código; está prohibido");
    for (const auto& x : marcado::revisar(texto)) anotar_una(h, e + ": " + x);
    // The body of the page carries these two classes, so a piece that used them would pick up the
    // styles meant for it.
    if (tiene_clase(texto, "capa") || tiene_clase(texto, "pantalla"))
        anotar_una(h, e + ": no uses las clases «capa» ni «pantalla» (son del body)");
    return h;
}

// First the rules for any sheet, then a walk through each @keyframes block that collects the
// animated properties with the name of their animation. The reporting comes afterwards, in order
// of appearance.
Hallazgos comprobar_css(std::string_view etiqueta, std::string_view css) {
    Hallazgos h = limpiar_html(etiqueta, css, Modo::Hoja);
    // Animated properties: @keyframes blocks may only move and fade.
    std::vector<std::pair<std::string, std::string>> vistos;
    std::size_t pos = 0;
    for (;;) {
        // The search leaves out the "@", so prefixed forms such as @-webkit-keyframes are found as
        // well.
        const auto k = css.find("keyframes", pos);
        if (k == std::string_view::npos) break;
        const auto abre = css.find('{', k);
        if (abre == std::string_view::npos) break;
        // The 9 is the length of "keyframes"; what lies between it and the brace, trimmed, is the
        // animation's name.
        const std::string nombre(lib::utf8::recortar(css.substr(k + 9, abre - k - 9)));
        std::size_t fin = abre + 1;
        int nivel = 1;
        // Counts braces to find the one that closes the whole block, not that of its first step.
        // The index does not advance once the level reaches 0, so fin stays on that closing brace.
        while (fin < css.size() && nivel > 0) {
            if (css[fin] == '{') ++nivel;
            else if (css[fin] == '}') --nivel;
            if (nivel > 0) ++fin;
        }
        if (nivel > 0) break;
        std::size_t i = abre + 1;
        // Each turn takes one step of the animation, such as "from{…}" or "50%{…}", and splits its
        // body at the semicolons. With "opacity:0;left:10px" the properties noted are opacity and
        // left, and only left is reported later.
        for (;;) {
            const auto a = css.find('{', i);
            if (a == std::string_view::npos || a >= fin) break;
            const auto z = css.find('}', a);
            if (z == std::string_view::npos || z > fin) break;
            const auto cuerpo = css.substr(a + 1, z - a - 1);
            std::size_t p = 0;
            while (p <= cuerpo.size()) {
                auto q = cuerpo.find(';', p);
                if (q == std::string_view::npos) q = cuerpo.size();
                const auto parte = cuerpo.substr(p, q - p);
                // The empty piece after a final semicolon has no colon and is passed over.
                if (auto dos = parte.find(':'); dos != std::string_view::npos) {
                    auto prop = lib::ascii::minusculas(lib::utf8::recortar(parte.substr(0, dos)));
                    if (!prop.empty()) vistos.emplace_back(nombre, std::move(prop));
                }
                p = q + 1;
            }
            i = z + 1;
        }
        pos = fin + 1;
    }
    std::vector<std::pair<std::string, std::string>> dichos;
    for (const auto& par : vistos) {
        const auto& prop = par.second;
        // Four properties pass although the message names two: transform-origin and
        // animation-timing-function only shape the allowed movement.
        if (prop == "opacity" || prop == "transform" || prop == "transform-origin" || prop == "animation-timing-function")
            continue;
        // Repeats are judged by animation and property together: "left" in both from and to gives
        // one finding, while "left" in another animation gives its own.
        if (std::find(dichos.begin(), dichos.end(), par) != dichos.end()) continue;
        dichos.push_back(par);
        h.push_back(std::string(etiqueta) + ": @keyframes " + par.first + " anima «" + prop + "»; sólo transform y opacity");
    }
    return h;
}

// Looks for declarations that would make text show badly: an ellipsis that cuts it, or wrapping
// that can split the countdown. comprobar_kit_entero does not call this, so a stored kit is never
// faulted for them.
Hallazgos avisos_css(std::string_view etiqueta, std::string_view css) {
    bool cortado = false, reloj = false;
    constexpr std::size_t kSinMarca = std::string_view::npos;
    std::size_t marca = kSinMarca;  // where the open rule's '{' is
    for (std::size_t i = 0; i < css.size(); ++i) {
        if (css[i] == '{') {
            // A later opening brace replaces the earlier one, so only innermost blocks are
            // examined. In "@media x{.a{…}}" the rule of .a is read, and the outer closing brace
            // finds no mark and is ignored.
            marca = i;
        } else if (css[i] == '}' && marca != kSinMarca) {
            const auto abre = marca;
            marca = kSinMarca;
            std::string cuerpo;
            // Dropping all white space and lowercasing ASCII lets one fixed string match every
            // spacing: "Text-Overflow : ellipsis" becomes "text-overflow:ellipsis".
            for (char32_t c : lib::utf8::decodificar(css.substr(abre + 1, i - abre - 1))) {
                if (lib::utf8::es_espacio(c)) continue;
                if (c >= U'A' && c <= U'Z') c = c - U'A' + U'a';
                lib::utf8::anexar(cuerpo, c);
            }
            // The selector starts after the nearest brace or semicolon before the block, or at the
            // start of the sheet when there is none.
            const auto antes = css.substr(0, abre).find_last_of("};{");
            const auto desde = antes == std::string_view::npos ? 0 : antes + 1;
            const auto selector = lib::utf8::recortar(css.substr(desde, abre - desde));
            if (cuerpo.find("text-overflow:ellipsis") != std::string::npos) cortado = true;
            // The last pattern is a prefix on purpose wide enough for both break-all and
            // break-word.
            if (selector.find("data-reloj") != std::string_view::npos &&
                (cuerpo.find("overflow-wrap:anywhere") != std::string::npos ||
                 cuerpo.find("overflow-wrap:break-word") != std::string::npos ||
                 cuerpo.find("word-wrap:break-word") != std::string::npos ||
                 cuerpo.find("word-break:break") != std::string::npos))
                reloj = true;
        }
    }
    Hallazgos h;
    const std::string e(etiqueta);
    if (cortado)
        h.push_back(e + ": «text-overflow:ellipsis» corta el texto (en pantalla sale «pasen y…»); haz que quepa entero: "
                        "dos líneas, menos letra o más caja");
    if (reloj)
        h.push_back(e + ": el reloj (data-reloj) se puede partir y sale «05:0»; quítale overflow-wrap/word-break y dale "
                        "a su caja ancho para «00:00» entero");
    return h;
}

// Covers what all pieces share: name, fonts, alert texts, extras and the main sheet. It does not
// look at the pieces, so it can run before any exists.
Hallazgos comprobar_kit(const Kit& kit) {
    Hallazgos h;
    const auto& j = kit.json;
    const auto nombre = lib::utf8::recortar(j.nombre);
    if (nombre.empty() || caracteres(nombre) > kMaxNombre)
        h.push_back("kit.json: «nombre» tiene que ser el nombre del canal (1 a 40 caracteres)");
    if (j.fuentes.empty() || j.fuentes.size() > kMaxFuentes)
        h.push_back("kit.json: «fuentes» lleva de 1 a 4 ids del catálogo");
    for (const auto& id : j.fuentes) {
        // The message lists the valid ids, so the correction needs no other source.
        if (!fuente_del_catalogo(id))
            h.push_back("kit.json: la fuente «" + id + "» no está en el catálogo; sólo: " + ids_del_catalogo());
    }
    for (const auto& [clave, alerta] : j.alertas) {
        if (caracteres(alerta.tipo) > kMaxTextoAlerta)
            h.push_back("kit.json: el texto de la alerta «" + clave + "» pasa de 40 caracteres");
    }
    if (!j.extra.contains("LOGO")) h.push_back("kit.json: en «extra» falta «LOGO», el logotipo a medida en SVG");
    for (const auto& [clave, valor] : j.extra) {
        if (!clave_extra_valida(clave)) h.push_back("kit.json: la clave de extra «" + clave + "» va en MAYÚSCULAS, sin espacios");
        if (valor.size() > kMaxExtra)
            h.push_back("kit.json: extra «" + clave + "» tiene " + entero(valor.size()) + " caracteres; el máximo es " +
                        entero(kMaxExtra));
        // Extras are markup that ends up inside the pieces, so they pass the same rules here,
        // under their own label.
        anexar(h, limpiar_html("extra «" + clave + "»", valor, Modo::Marcado));
    }
    // An empty sheet gets only the finding that it is empty; asking whether it survives being
    // saved would add nothing.
    if (lib::utf8::recortar(kit.estilo).empty()) h.push_back("estilo.css: está vacío");
    else if (!se_guarda_igual(kit.estilo)) h.push_back(no_se_guarda("estilo.css"));
    anexar(h, comprobar_css("estilo.css", kit.estilo));
    return h;
}

// Checks the given pieces after filling them with the kit's extras, because that is the markup
// shown. Whether the text survives being saved is asked of the unfilled design instead, as that is
// what is stored.
Hallazgos comprobar_pieza(const Kit& kit, const std::vector<disenos::Pieza>& piezas) {
    Hallazgos h;
    for (auto pieza : piezas) {
        const std::string id(disenos::id_pieza(pieza));
        const std::string e = id + ".html";
        std::string marcado;
        if (auto m = kit.piezas.find(id); m != kit.piezas.end()) marcado = rellenar_pieza(kit, m->second);
        // A piece that is absent and one that fills to nothing get the same finding. Moving on
        // here also guarantees that the id exists in kit.piezas for the at() that follows, which
        // would throw otherwise.
        if (lib::utf8::recortar(marcado).empty()) {
            h.push_back(e + ": falta");
            continue;
        }
        // kit.txt keeps the design as written, before it is filled.
        if (!se_guarda_igual(kit.piezas.at(id))) h.push_back(no_se_guarda(e));
        anexar(h, limpiar_html(e, marcado, Modo::Marcado));
        // Runs over the filled text, so a placeholder found here is one that filling left in
        // place. An opening pair without its closing pair ends the search.
        for (std::size_t pos = 0;;) {
            const auto abre = marcado.find("{{", pos);
            if (abre == std::string::npos) break;
            const auto cierra = marcado.find("}}", abre + 2);
            if (cierra == std::string::npos) break;
            const auto nombre = std::string_view(marcado).substr(abre + 2, cierra - abre - 2);
            if (es_placeholder(nombre))
                h.push_back(e + ": usa {{" + std::string(nombre) + "}} pero no está en el «extra» de kit.json");
            pos = cierra + 2;
        }
        // Measures the filled piece, so a large extra counts in each piece that uses it.
        if (marcado.size() > kMaxPieza)
            h.push_back(e + ": " + entero(marcado.size()) + " caracteres; el máximo es " + entero(kMaxPieza));
        using disenos::Pieza;
        // Each of these pieces needs certain attributes or classes in its markup to work; the
        // others have no such demand here.
        switch (pieza) {
            case Pieza::Empezamos:
            case Pieza::Pausa:
                if (marcado.find("data-reloj") == std::string::npos)
                    h.push_back(e + ": falta un elemento con data-reloj (la cuenta atrás)");
                break;
            case Pieza::Banner:
                // Both are needed: the container alone would have no message to show.
                if (marcado.find("data-mensajes") == std::string::npos || !tiene_clase(marcado, "mensaje"))
                    h.push_back(e + ": falta el contenedor data-mensajes con un <div class=\"mensaje\"> dentro");
                break;
            case Pieza::Alertas:
                if (marcado.find("data-alerta") == std::string::npos) h.push_back(e + ": falta el elemento con data-alerta");
                for (std::string_view clase : {"tipo", "quien", "detalle"}) {
                    if (!tiene_clase(marcado, clase))
                        h.push_back(e + ": dentro de data-alerta falta un elemento con la clase «" + std::string(clase) + "»");
                }
                break;
            default: break;
        }
        if (pieza == Pieza::Empezamos || pieza == Pieza::Pausa || pieza == Pieza::Final || pieza == Pieza::Charla) {
            // Counts visible characters with single spaces included: "<h1>Ya</h1>" leaves 2 and is
            // reported, while "A B" leaves 3 and passes.
            if (caracteres(palabras(sin_etiquetas(marcado))) < 3)
                h.push_back(e + ": sin script no se ve ningún texto; escribe los textos en el HTML");
        }
    }
    // Goes over the sheets of all groups in the kit, whichever pieces were asked for.
    for (const auto& [grupo, hoja] : kit.mas) {
        const std::string e = "mas.css (" + grupo + ")";
        anexar(h, comprobar_css(e, hoja));
        if (!se_guarda_igual(hoja)) h.push_back(no_se_guarda(e));
    }
    return h;
}

// The check for the stage that writes the shared part of the kit: its rules plus the layout
// warnings for the main sheet.
Hallazgos comprobar_kit_y_estilo(const Kit& kit) {
    Hallazgos h = comprobar_kit(kit);
    anexar(h, avisos_css("estilo.css", kit.estilo));
    return h;
}

Hallazgos comprobar_grupo(const Kit& kit, const Grupo& grupo) {
    Hallazgos h = comprobar_pieza(kit, grupo.piezas);
    const auto mas = kit.mas.find(grupo.nombre);
    // A group without a sheet of its own is read as empty text, which gives no warnings.
    anexar(h, avisos_css("mas.css (" + grupo.nombre + ")", mas == kit.mas.end() ? std::string_view() : mas->second));
    return h;
}

Hallazgos comprobar_kit_entero(const Kit& kit) {
    Hallazgos h = comprobar_kit(kit);
    const std::vector<disenos::Pieza> todas(disenos::kPiezas.begin(), disenos::kPiezas.end());
    anexar(h, comprobar_pieza(kit, todas));
    // Adds the limit that no single part can show: the size of the sheets once joined.
    if (const std::size_t n = css_del_kit(kit).size(); n > kMaxCssEntero)
        h.push_back("el CSS entero tiene " + entero(n) + " caracteres; el máximo es " + entero(kMaxCssEntero));
    return h;
}

// With no stored kit the findings stay empty as well, so a caller must look at guardado before
// taking an empty list as a pass.
KitComprobado cargar_kit_comprobado(const std::filesystem::path& disenos) {
    KitComprobado c;
    c.guardado = cargar_kit(disenos);
    if (c.guardado) c.hallazgos = comprobar_kit_entero(c.guardado->kit);
    return c;
}

}  // namespace estudio::a_medida
