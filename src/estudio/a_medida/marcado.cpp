/*
 * Checks a piece of markup against allow-lists of HTML and inline SVG and reports, in Spanish,
 * what has to change. The text first goes through a tag reader that yields a flat list of tags,
 * with names lowercased and attribute values decoded, plus an error if reading stopped early. The
 * checker then walks that list with a stack of open elements, which tells it whether a tag sits in
 * HTML or in SVG and so which lists apply. Style attributes and SVG presentation attributes are
 * passed on to the style sheet checks in hoja. Event handlers are looked up by a separate function
 * over the same tag list, and the checker skips them.
 */
#include "estudio/a_medida/marcado.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>

#include "estudio/a_medida/hoja.hpp"
#include "lib/base/ascii.hpp"
#include "lib/base/utf8.hpp"

namespace estudio::a_medida::marcado {

namespace {

// The browser's white space inside tags (a carriage return becomes a line feed first).
bool espacio(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
// ASCII letters by range, so the answer does not depend on the locale and a byte of a multibyte
// character is not a letter.
bool letra(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Shortens model text for quoting in a message, adding "…" when something was cut. Text that is
// not valid UTF-8 is shown as "…" alone, so a message does not carry broken bytes.
std::string muestra(std::string_view texto, std::size_t n = 40) {
    auto corto = lib::utf8::valido(texto) ? lib::utf8::primeros(texto, n) : texto.substr(0, 0);
    std::string out(corto);
    if (corto.size() < texto.size()) out += "…";
    return out;
}

// One pass over the text, with i_ moving forward until the end or the first error. The step
// methods return false once they have set l.error, and leer then stops; tags read up to that point
// stay in the result.
class Lector {
public:
    explicit Lector(std::string_view s) : s_(s) {}

    Lectura leer() {
        Lectura l;
        // Refused before any tag is read, so the tag list is empty in this case. It also leaves
        // '\0' free to mean "no next character" below.
        if (s_.find('\0') != std::string_view::npos) {
            l.error = "lleva un carácter nulo; está prohibido";
            return l;
        }
        while (i_ < s_.size()) {
            const auto k = s_.find('<', i_);
            if (k == std::string_view::npos) break;
            i_ = k;
            // A "<" as the last byte gives '\0' here, matches none of the branches and ends up as
            // plain text.
            const char sig = k + 1 < s_.size() ? s_[k + 1] : '\0';
            if (letra(sig)) {
                if (!etiqueta(l, false)) return l;
            } else if (sig == '/') {
                if (k + 2 < s_.size() && letra(s_[k + 2])) {
                    // Moves onto the "/" because etiqueta expects i_ one byte before the name, for
                    // both kinds of tag.
                    ++i_;
                    if (!etiqueta(l, true)) return l;
                } else {
                    l.error = "lleva «</» sin el nombre de una etiqueta detrás; está prohibido";
                    return l;
                }
            } else if (sig == '!') {
                if (!comentario(l)) return l;
            } else if (sig == '?') {
                l.error = "lleva «<?»; está prohibido";
                return l;
            } else {
                ++i_;  // a "<" that opens nothing is text, for us as for the browser
            }
        }
        return l;
    }

private:
    // "<!--" + body + "-->", with a body the browser cannot end earlier or later.
    bool comentario(Lectura& l) {
        const auto malo = [&] {
            l.error = "lleva un comentario mal escrito o <!…>; usa <!-- texto --> o quítalo";
            return false;
        };
        // Doctypes and CDATA sections also begin with "<!" and are refused here.
        if (s_.substr(i_, 4) != "<!--") return malo();
        const auto fin = s_.find("-->", i_ + 4);
        if (fin == std::string_view::npos) return malo();
        const auto cuerpo = s_.substr(i_ + 4, fin - i_ - 4);
        // Browsers end a comment early at "<!-->" or "<!--->", and also at "--!>", which the "--"
        // test catches. For "<!-- a --->" the first "-->" starts at the second dash, so the body
        // is " a -" and is refused for its last character.
        if (cuerpo.starts_with('>') || cuerpo.starts_with('-') || cuerpo.ends_with('-') ||
            cuerpo.find("--") != std::string_view::npos || cuerpo.find("<!--") != std::string_view::npos)
            return malo();
        i_ = fin + 3;
        return true;
    }

    // Records the tag that ran off the end of the text, with the attributes stored so far, so that
    // callers walking the list still see them. Returns false so etiqueta can return its result
    // directly.
    bool abierta(Lectura& l, const Etiqueta& e) {
        l.etiquetas.push_back(e);
        l.error = "una etiqueta <" + (e.cierre ? "/" : std::string()) + muestra(e.nombre) +
                  " queda abierta (falta «>» o una comilla)";
        return false;
    }

    // At "<" (start tag) or "/" (end tag), as the browser's tag states read it.
    bool etiqueta(Lectura& l, bool cierre) {
        Etiqueta e;
        e.cierre = cierre;
        // The offset of the "<" itself; for an end tag i_ is already on the "/", one byte later.
        e.posicion = cierre ? i_ - 1 : i_;
        ++i_;
        const std::size_t n = s_.size();
        while (i_ < n && !espacio(s_[i_]) && s_[i_] != '/' && s_[i_] != '>') e.nombre += lib::ascii::minuscula(s_[i_++]);
        // Each turn reads one attribute, skips a lone "/", or leaves the loop at the ">" that ends
        // the tag. Reaching the end of the text anywhere in between makes the tag an open one.
        for (;;) {
            while (i_ < n && espacio(s_[i_])) ++i_;
            if (i_ >= n) return abierta(l, e);
            if (s_[i_] == '>') { ++i_; break; }
            if (s_[i_] == '/') {
                ++i_;
                if (i_ >= n) return abierta(l, e);
                // Only "/" directly followed by ">" counts as self-closing, so "<br / >" is an
                // ordinary start tag.
                if (s_[i_] == '>') { e.autocerrada = true; ++i_; break; }
                continue;  // a lone "/" between attributes is skipped
            }
            Atributo a;
            a.nombre += lib::ascii::minuscula(s_[i_++]);  // even "=" starts a name here
            while (i_ < n && !espacio(s_[i_]) && s_[i_] != '/' && s_[i_] != '>' && s_[i_] != '=')
                a.nombre += lib::ascii::minuscula(s_[i_++]);
            while (i_ < n && espacio(s_[i_])) ++i_;
            if (i_ < n && s_[i_] == '=') {
                ++i_;
                while (i_ < n && espacio(s_[i_])) ++i_;
                if (i_ >= n) return abierta(l, e);
                std::string_view crudo;
                if (s_[i_] == '"' || s_[i_] == '\'') {
                    // The value runs to the next quote of the same kind, so ">" and the other
                    // quote may appear inside it.
                    const auto fin = s_.find(s_[i_], i_ + 1);
                    if (fin == std::string_view::npos) { e.atributos.push_back(a); return abierta(l, e); }
                    crudo = s_.substr(i_ + 1, fin - i_ - 1);
                    i_ = fin + 1;
                } else if (s_[i_] != '>') {
                    // An unquoted value ends at white space or ">", not at "/". In "<a href=#x/>"
                    // the value is "#x/" and the tag is not self-closing. With "a=>" the value
                    // stays empty and the next turn ends the tag.
                    const auto desde = i_;
                    while (i_ < n && !espacio(s_[i_]) && s_[i_] != '>') ++i_;
                    crudo = s_.substr(desde, i_ - desde);
                }
                // Decoded here so that later checks compare what the value means, not how it was
                // spelled: "&#35;a" arrives as "#a".
                a.valor = decodificar(crudo, a.referencia_desconocida);
            }
            // A repeated attribute is kept each time, so a second one with the same name is
            // checked as well.
            e.atributos.push_back(std::move(a));
        }
        l.etiquetas.push_back(std::move(e));
        return true;
    }

    // A view, so the text must outlive the reader.
    std::string_view s_;
    std::size_t i_ = 0;
};

// A name paired with its text, used both for character references and for the wording of refused
// elements.
struct Nombrada {
    std::string_view nombre;
    std::string_view texto;
};
// Names are compared exactly, including case. One that is not listed is left undecoded and flagged
// by decodificar, and the caller decides whether that matters.
constexpr Nombrada kReferencias[] = {
    {"amp", "&"},    {"lt", "<"},     {"gt", ">"},    {"quot", "\""},  {"apos", "'"},    {"nbsp", "\xC2\xA0"},
    {"colon", ":"},  {"sol", "/"},    {"lpar", "("},  {"rpar", ")"},   {"semi", ";"},    {"comma", ","},
    {"period", "."}, {"num", "#"},    {"excl", "!"},  {"equals", "="}, {"hyphen", "-"},  {"dash", "-"},
    {"tab", "\t"},   {"newline", "\n"}, {"middot", "\xC2\xB7"}, {"hellip", "\xE2\x80\xA6"}, {"copy", "\xC2\xA9"},
    {"reg", "\xC2\xAE"}, {"trade", "\xE2\x84\xA2"}, {"laquo", "\xC2\xAB"}, {"raquo", "\xC2\xBB"},
    {"bull", "\xE2\x80\xA2"}, {"mdash", "\xE2\x80\x94"}, {"ndash", "\xE2\x80\x93"}};

bool alfanumerico(char c) { return letra(c) || (c >= '0' && c <= '9'); }

// Element and attribute allow-lists.
constexpr std::string_view kHtml[] = {
    "a",    "abbr",   "article", "aside", "b",      "blockquote", "br",     "cite", "code",    "del",  "div",
    "em",   "figcaption", "figure", "footer", "h1", "h2",         "h3",     "h4",   "h5",      "h6",   "header",
    "hr",   "i",      "ins",     "kbd",   "li",     "main",       "mark",   "nav",  "ol",      "p",    "q",
    "s",    "section", "small",  "span",  "strong", "sub",        "sup",    "svg",  "time",    "u",    "ul",
    "wbr"};
// Elements without content or end tag. They must not go on the stack of open elements, since
// nothing would take them off.
constexpr std::string_view kVacios[] = {"br", "hr", "wbr"};
// SVG names are written in lowercase because the reader folds them: linearGradient arrives as
// "lineargradient". An entry with capitals would match nothing. The same holds for the attribute
// list below.
constexpr std::string_view kSvg[] = {
    "a", "circle", "clippath", "defs", "desc", "ellipse", "feblend", "fecolormatrix", "fecomponenttransfer",
    "fecomposite", "feconvolvematrix", "fediffuselighting", "fedisplacementmap", "fedistantlight", "fedropshadow",
    "feflood", "fefunca", "fefuncb", "fefuncg", "fefuncr", "fegaussianblur", "femerge", "femergenode",
    "femorphology", "feoffset", "fepointlight", "fespecularlighting", "fespotlight", "fetile", "feturbulence",
    "filter", "g", "line", "lineargradient", "marker", "mask", "path", "pattern", "polygon", "polyline",
    "radialgradient", "rect", "stop", "svg", "symbol", "text", "textpath", "title", "tspan", "use"};
// Elements that may point inside the page with href / xlink:href.
constexpr std::string_view kConEnlace[] = {"a",       "use",    "textpath",       "lineargradient",
                                           "radialgradient", "pattern", "filter"};
constexpr std::string_view kAtributosHtml[] = {"datetime"};
constexpr std::string_view kAtributosSvg[] = {
    "alignment-baseline", "amplitude", "azimuth", "basefrequency", "baseline-shift", "bias", "clip", "clip-path",
    "clip-rule", "clippathunits", "color", "color-interpolation", "color-interpolation-filters", "cx", "cy", "d",
    "diffuseconstant", "display", "divisor", "dominant-baseline", "dx", "dy", "edgemode", "elevation", "exponent",
    "fill", "fill-opacity", "fill-rule", "filter", "filterunits", "flood-color", "flood-opacity", "focusable",
    "font-family", "font-size", "font-stretch", "font-style", "font-variant", "font-weight", "fr", "fx", "fy",
    "gradienttransform", "gradientunits", "height", "in", "in2", "intercept", "k1", "k2", "k3", "k4",
    "kernelmatrix", "kernelunitlength", "lengthadjust", "letter-spacing", "lighting-color", "limitingconeangle",
    "marker-end", "marker-mid", "marker-start", "markerheight", "markerunits", "markerwidth", "mask",
    "maskcontentunits", "maskunits", "method", "mode", "numoctaves", "offset", "opacity", "operator", "order",
    "orient", "overflow", "paint-order", "path", "pathlength", "patterncontentunits", "patterntransform",
    "patternunits", "points", "pointsatx", "pointsaty", "pointsatz", "preserveaspectratio", "preservealpha",
    "primitiveunits", "r", "radius", "refx", "refy", "result", "rotate", "rx", "ry", "scale", "seed",
    "shape-rendering", "side", "slope", "spacing", "specularconstant", "specularexponent", "spreadmethod",
    "startoffset", "stddeviation", "stitchtiles", "stop-color", "stop-opacity", "stroke", "stroke-dasharray",
    "stroke-dashoffset", "stroke-linecap", "stroke-linejoin", "stroke-miterlimit", "stroke-opacity",
    "stroke-width", "surfacescale", "tablevalues", "targetx", "targety", "text-anchor", "text-decoration",
    "text-rendering", "textlength", "transform", "transform-origin", "type", "values", "vector-effect", "version",
    "viewbox", "visibility", "width", "word-spacing", "writing-mode", "x", "x1", "x2", "xchannelselector", "y",
    "y1", "y2", "ychannelselector", "z", "xml:space", "xml:lang", "mask-type"};
// Accepted on HTML and SVG elements alike. Being listed here does not end the checks: id and style
// values are examined further in revisar.
constexpr std::string_view kGlobales[] = {"class", "dir", "id", "lang", "role", "style", "title"};

// Exact linear search, so x must already be in lowercase.
template <std::size_t N>
bool en(const std::string_view (&lista)[N], std::string_view x) {
    return std::find(std::begin(lista), std::end(lista), x) != std::end(lista);
}

// "on" plus at least one letter and nothing but letters. "onclick" matches; "on" and "on-x" do
// not, and go through the attribute allow-lists like other names.
bool manejador(std::string_view nombre) {
    return nombre.size() > 2 && nombre.starts_with("on") &&
           std::all_of(nombre.begin() + 2, nombre.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Besides the fixed names, accepts data- and aria- names with at least one more character from
// a-z, 0-9, "-" and "_". A bare "data-" is refused.
bool atributo_global(std::string_view nombre) {
    if (en(kGlobales, nombre)) return true;
    for (std::string_view prefijo : {"data-", "aria-"}) {
        if (nombre.size() > prefijo.size() && nombre.starts_with(prefijo) &&
            std::all_of(nombre.begin() + static_cast<std::ptrdiff_t>(prefijo.size()), nombre.end(),
                        [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'; }))
            return true;
    }
    return false;
}

// A url(…) in an attribute value that does not point inside the page.
bool url_de_fuera(std::string_view valor) {
    const std::string bajo = lib::ascii::minusculas(valor);
    // Every url( in the value is looked at, since an inside reference may be followed by an
    // outside one.
    for (auto k = bajo.find("url("); k != std::string::npos; k = bajo.find("url(", k + 4)) {
        std::size_t j = k + 4;
        while (j < bajo.size() && espacio(bajo[j])) ++j;
        while (j < bajo.size() && (bajo[j] == '"' || bajo[j] == '\'')) ++j;
        // The first character after white space and quotes must be "#". A value that ends right
        // after "url(" also counts as pointing outside.
        if (j >= bajo.size() || bajo[j] != '#') return true;
    }
    return false;
}

// After trimming, the value must be "#" followed by ASCII letters, digits or "-_.:". A bare "#"
// passes, because there is nothing left to test. An empty value fails at starts_with, which keeps
// begin() + 1 from being evaluated.
bool enlace_interno(std::string_view valor) {
    const auto v = lib::utf8::recortar(valor);
    return v.starts_with('#') && std::all_of(v.begin() + 1, v.end(), [](char c) {
               return alfanumerico(c) || c == '-' || c == '_' || c == '.' || c == ':';
           });
}

// Elements whose refusal the model knows by these words.
std::string_view texto_conocido(std::string_view nombre) {
    static constexpr Nombrada conocidos[] = {
        {"link", "<link>"},     {"script", "<script>"}, {"iframe", "<iframe>"}, {"object", "<object>"},
        {"embed", "<embed>"},   {"img", "<img>"},       {"video", "<video>"},   {"audio", "<audio>"},
        {"style", "<style> dentro de una pieza (el CSS va en estilo.css o mas.css)"},
        {"meta", "<meta>"},     {"base", "<base>"},     {"form", "<form>"},     {"input", "<input>"},
        {"body", "<body> (david lo pone)"},             {"html", "<html> (david lo pone)"},
        {"head", "<head> (david lo pone)"},             {"foreignobject", "<foreignObject>"}};
    for (const auto& c : conocidos) {
        if (c.nombre == nombre) return c.texto;
    }
    // An empty result means there is no special wording, and revisar goes on to its more general
    // messages.
    return {};
}

// Findings in the order first met, without repeats: the same mistake made twenty times reaches the
// model as one line.
class Hallazgos {
public:
    void anotar(std::string h) {
        if (std::find(lista.begin(), lista.end(), h) == lista.end()) lista.push_back(std::move(h));
    }
    std::vector<std::string> lista;
};

}  // namespace

// Trims and ignores ASCII case first, so " David-x" is reserved too. It is a prefix test, which
// means "davidson" is refused as well.
bool id_reservado(std::string_view id) {
    return lib::ascii::minusculas(lib::utf8::recortar(id)).starts_with("david");
}

Lectura leer(std::string_view texto) { return Lector(texto).leer(); }

// Decodes in one pass and does not read its own output again: "&amp;lt;" becomes "&lt;", not "<".
// The flag is only ever raised here, so the caller must start it at false.
std::string decodificar(std::string_view t, bool& desconocida) {
    std::string out;
    out.reserve(t.size());
    std::size_t i = 0;
    while (i < t.size()) {
        if (t[i] != '&') { out += t[i++]; continue; }
        std::size_t j = i + 1;
        if (j < t.size() && t[j] == '#') {
            ++j;
            const bool hex = j < t.size() && (t[j] == 'x' || t[j] == 'X');
            if (hex) ++j;
            const auto desde = j;
            while (j < t.size() && (hex ? std::isxdigit(static_cast<unsigned char>(t[j])) : (t[j] >= '0' && t[j] <= '9'))) ++j;
            // "&#" or "&#x" without digits is no reference; the "&" is copied and the rest follows
            // as plain text.
            if (j == desde) { out += t[i++]; continue; }
            std::uint32_t cp = 0;
            auto r = std::from_chars(t.data() + desde, t.data() + j, cp, hex ? 16 : 10);
            // Zero, surrogates, values above 0x10FFFF and numbers too large for 32 bits become
            // U+FFFD. On overflow from_chars reports an error and leaves cp at 0.
            if (r.ec != std::errc() || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
            lib::utf8::anexar(out, static_cast<char32_t>(cp));
            // The semicolon is optional after a number, so "&#65;" and "&#65" both give "A".
            if (j < t.size() && t[j] == ';') ++j;
            i = j;
            continue;
        }
        while (j < t.size() && alfanumerico(t[j])) ++j;
        const auto nombre = t.substr(i + 1, j - i - 1);
        const Nombrada* hallada = nullptr;
        for (const auto& r : kReferencias) {
            if (r.nombre == nombre) { hallada = &r; break; }
        }
        // A named reference needs its semicolon. For "&amp" without one, or an unlisted name, the
        // flag is raised and only the "&" is copied; the name follows in the next turns. An "&"
        // with no letter or digit after it is plain text and raises no flag.
        if (hallada && j < t.size() && t[j] == ';') {
            out += hallada->texto;
            i = j + 1;
        } else {
            if (!nombre.empty()) desconocida = true;
            out += t[i++];
        }
    }
    return out;
}

// Returns the lowercased name of the first event handler in text order, or an empty string. Tags
// read before a reading error are searched too, as are attributes on end tags.
std::string primer_manejador(std::string_view texto) {
    const auto l = leer(texto);
    for (const auto& e : l.etiquetas) {
        for (const auto& a : e.atributos) {
            if (manejador(a.nombre)) return a.nombre;
        }
    }
    return {};
}

// Walks the tags once, collecting findings instead of stopping at the first, so that the model
// gets them together. An empty result means no finding, though event handlers are left to
// primer_manejador.
std::vector<std::string> revisar(std::string_view texto) {
    const auto l = leer(texto);
    Hallazgos h;
    struct Abierta {
        std::string nombre;
        bool svg;
    };
    std::vector<Abierta> pila;
    for (const auto& e : l.etiquetas) {
        // Whether the parent is SVG, as opposed to es_svg further down, which is about the element
        // itself.
        const bool en_svg = !pila.empty() && pila.back().svg;
        if (e.cierre) {
            // A mismatched end tag leaves the stack untouched. In "<b><i></b></i>" the "</b>" is
            // reported against <i>, "</i>" then closes <i>, and <b> is reported as unclosed at the
            // end.
            if (pila.empty() || pila.back().nombre != e.nombre) {
                h.anotar("</" + muestra(e.nombre) + "> no cierra la última etiqueta abierta" +
                         (pila.empty() ? std::string() : " (<" + pila.back().nombre + ">)"));
            } else {
                pila.pop_back();
            }
            if (!e.atributos.empty()) h.anotar("</" + muestra(e.nombre) + "> lleva atributos; quítalos");
            continue;
        }
        // An outer <svg> is looked up among the HTML elements, because its parent is HTML, but its
        // attributes are judged by the SVG list.
        const bool es_svg = en_svg || e.nombre == "svg";
        bool permitida = en_svg ? en(kSvg, e.nombre) : en(kHtml, e.nombre);
        // The most specific message wins: known wording first, then an element in the wrong
        // context, then the general refusal. The tag is still processed afterwards, so
        // "<form></form>" yields one finding and its end tag matches.
        if (!permitida) {
            if (auto t = texto_conocido(e.nombre); !t.empty()) h.anotar("lleva " + std::string(t) + "; está prohibido");
            else if (en_svg && en(kHtml, e.nombre)) h.anotar("<" + e.nombre + "> no va dentro de <svg>");
            else if (!en_svg && en(kSvg, e.nombre)) h.anotar("<" + e.nombre + "> sólo va dentro de <svg>");
            else h.anotar("la etiqueta <" + muestra(e.nombre) + "> no está permitida; usa HTML sencillo y SVG en línea");
        }
        for (const auto& a : e.atributos) {
            if (manejador(a.nombre)) continue;  // reported once, with the event handlers
            const bool enlace = a.nombre == "href" || a.nombre == "xlink:href";
            if (enlace) {
                if (!en(kConEnlace, e.nombre)) {
                    h.anotar("el atributo «" + a.nombre + "» no está permitido en <" + e.nombre + ">");
                } else if (!enlace_interno(a.valor)) {
                    h.anotar(a.nombre + "=\"" + muestra(a.valor) +
                             "\" sale de la página; sólo vale un enlace dentro de ella (#id)");
                }
                continue;
            }
            // A namespace declaration is accepted only on an SVG element and with the standard
            // value for that name.
            if (a.nombre == "xmlns" || a.nombre == "xmlns:xlink") {
                const bool bueno = es_svg && (a.nombre == "xmlns" ? a.valor == "http://www.w3.org/2000/svg"
                                                                   : a.valor == "http://www.w3.org/1999/xlink");
                if (!bueno) h.anotar("el atributo «" + a.nombre + "=\"" + muestra(a.valor) + "\"» no está permitido");
                continue;
            }
            if (a.nombre == "src") {
                h.anotar("lleva un atributo src= (las imágenes van en SVG o CSS); está prohibido");
                continue;
            }
            const bool vale = atributo_global(a.nombre) || (!es_svg && e.nombre == "time" && en(kAtributosHtml, a.nombre)) ||
                              (es_svg && en(kAtributosSvg, a.nombre));
            if (!vale) {
                h.anotar("el atributo «" + muestra(a.nombre) + "» no está permitido en <" + muestra(e.nombre) + ">");
                continue;
            }
            if (a.nombre == "id" && id_reservado(a.valor)) {
                h.anotar("el id «" + muestra(a.valor) + "» es de la página de david; usa otro que no empiece por «david»");
                continue;
            }
            if (a.nombre == "style") {
                // With an unread reference, the value checked below may differ from the one the
                // browser sees, so this is a finding in itself.
                if (a.referencia_desconocida) h.anotar("un style=\"…\" con una referencia «&…;» que david no lee; escríbelo sin ella");
                for (auto& x : hoja::revisar_declaraciones(a.valor)) h.anotar("en style=\"…\": " + x);
            } else if (url_de_fuera(a.valor) || (a.referencia_desconocida && a.valor.find('(') != std::string::npos)) {
                // Also reached when a value holds both an unread reference and a "(", since the
                // reference could hide part of a url(.
                h.anotar("un url(…) que no es url(#id); las imágenes van en SVG en línea");
            } else if (es_svg && en(kAtributosSvg, a.nombre)) {
                // A presentation attribute is the property of the same name: the same functions as in CSS.
                for (auto& x : hoja::revisar_valor(a.valor)) h.anotar("en " + a.nombre + "=\"…\": " + x);
            }
        }
        // "/>" closes an element in SVG, but HTML ignores the slash, so "<div/>" would stay open
        // in the browser. Void elements such as "<br/>" are fine. Nothing goes on the stack in
        // either case.
        if (e.autocerrada) {
            if (!es_svg && !en(kVacios, e.nombre))
                h.anotar("<" + muestra(e.nombre) + "/> no se cierra así en HTML; escribe <" + muestra(e.nombre) + "></" +
                         muestra(e.nombre) + ">");
            continue;
        }
        if (!es_svg && en(kVacios, e.nombre)) continue;
        // Stores es_svg so that the children know their context; popping the outer <svg> brings
        // back the HTML rules.
        pila.push_back({e.nombre, es_svg});
    }
    // After a reading error the rest of the text was not seen, so open elements prove nothing and
    // only the error is reported. Otherwise just the innermost open element is named.
    if (!l.error.empty()) h.anotar(l.error);
    else if (!pila.empty()) h.anotar("<" + muestra(pila.back().nombre) + "> queda sin cerrar");
    // The explicit move is needed because a member of a local object is not moved automatically on
    // return.
    return std::move(h.lista);
}

}  // namespace estudio::a_medida::marcado
