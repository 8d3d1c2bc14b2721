/*
 * Reads CSS into a flat token list and checks that list against fixed lists of names, collecting
 * findings as text. A sheet or a style attribute goes through revisar, which cuts the tokens at
 * braces and semicolons, keeps a stack of open blocks and hands each stretch to Revision; a single
 * value skips the cutting and goes to Revision directly. The tokenizer does not stop at an escape
 * but raises a flag, and at something left open it stops early and raises another; anotar_lectura
 * turns both flags into findings. Nothing is kept between calls.
 */
#include "estudio/a_medida/hoja.hpp"

#include <algorithm>
#include <iterator>

#include "lib/base/ascii.hpp"

namespace estudio::a_medida::hoja {

namespace {

// An unquoted url(...) is one Url token holding its address, while a quoted one is a Funcion named
// "url" with a Cadena after it, so code that looks for addresses has to handle both. Otro holds
// numbers with their units and # words.
enum class Tipo { Espacio, Cadena, Ident, Funcion, Url, Arroba, Otro, Delim };

struct Token {
    Tipo tipo;
    std::string texto;  // ident/function/at-keyword name (lower case), string or url content, delimiter
};

struct Tokens {
    std::vector<Token> lista;
    bool barra = false;       // an escape outside a string
    bool sin_cerrar = false;  // a string, comment or url() left open
};

// Each byte from 0x80 up counts as a letter, which keeps UTF-8 names in one piece. The parameter
// is unsigned because a plain char may be negative there and would fail the test.
bool inicio_ident(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80; }
// Digits and hyphens may continue a name but not start one; names with a leading hyphen are
// recognised by ident_en in the tokenizer.
bool parte_ident(unsigned char c) { return inicio_ident(c) || (c >= '0' && c <= '9') || c == '-'; }
bool espacio(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Walks the text once from left to right, with each branch moving i past what it has read. The
// order of the branches matters: comments and strings are taken before anything else, so braces or
// semicolons inside them never become delimiters.
Tokens tokenizar(std::string_view s) {
    Tokens t;
    std::size_t i = 0;
    const std::size_t n = s.size();
    // Whether a name starts at k. "-webkit-x" and "--x" do, because a letter or a second hyphen
    // follows the first one; "-5px" does not and is read further down as a number.
    auto ident_en = [&](std::size_t k) {
        if (k >= n) return false;
        if (inicio_ident(static_cast<unsigned char>(s[k]))) return true;
        if (s[k] == '-' && k + 1 < n) {
            const auto c = static_cast<unsigned char>(s[k + 1]);
            return inicio_ident(c) || c == '-';
        }
        return false;
    };
    while (i < n) {
        const char c = s[i];
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            const auto fin = s.find("*/", i + 2);
            // The rest of the text cannot be split reliably, so reading ends with the tokens found
            // so far, and the flag tells the caller that the list is incomplete.
            if (fin == std::string_view::npos) { t.sin_cerrar = true; return t; }
            i = fin + 2;
            continue;
        }
        if (espacio(c)) {
            while (i < n && espacio(s[i])) ++i;
            t.lista.push_back({Tipo::Espacio, " "});
            continue;
        }
        if (c == '"' || c == '\'') {
            std::string texto;
            ++i;
            bool cerrada = false;
            while (i < n) {
                if (s[i] == c) { cerrada = true; ++i; break; }
                // In CSS a bare line break ends a string as broken, so it counts as left open
                // here, the same as reaching the end of the text.
                if (s[i] == '\n' || s[i] == '\r' || s[i] == '\f') break;
                // The pair is kept undecoded: an escaped quote does not close the string, and an
                // address that spells its # as an escape starts with a backslash and so fails the
                // "#" test in valor.
                if (s[i] == '\\' && i + 1 < n) { texto += s[i]; texto += s[i + 1]; i += 2; continue; }
                texto += s[i++];
            }
            if (!cerrada) { t.sin_cerrar = true; return t; }
            t.lista.push_back({Tipo::Cadena, std::move(texto)});
            continue;
        }
        if (c == '\\') {
            // Only the backslash is skipped and reading goes on, so the same pass can still report
            // other findings.
            t.barra = true;
            ++i;
            continue;
        }
        if (c == '@' && ident_en(i + 1)) {
            std::size_t k = i + 1;
            while (k < n && parte_ident(static_cast<unsigned char>(s[k]))) ++k;
            t.lista.push_back({Tipo::Arroba, lib::ascii::minusculas(s.substr(i + 1, k - i - 1))});
            i = k;
            continue;
        }
        if (ident_en(i)) {
            std::size_t k = i;
            while (k < n && parte_ident(static_cast<unsigned char>(s[k]))) ++k;
            // CSS names ignore case, so "URL(" and "url(" become the same name and the lists need
            // only lower case. String and url contents keep their case, as ids depend on it.
            std::string nombre = lib::ascii::minusculas(s.substr(i, k - i));
            // The parenthesis is consumed together with the name, so no "(" token follows a
            // Funcion; its ")" arrives later as a Delim. With a space in between, the name is a
            // plain Ident.
            if (k < n && s[k] == '(') {
                i = k + 1;
                if (nombre == "url") {
                    // url( with a quoted argument is a function; otherwise the
                    // address runs to the next ")".
                    std::size_t j = i;
                    while (j < n && espacio(s[j])) ++j;
                    if (j < n && (s[j] == '"' || s[j] == '\'')) {
                        // i stays just after the parenthesis, so the next rounds emit any space
                        // and then the quoted address as tokens of their own, which is where valor
                        // looks for them.
                        t.lista.push_back({Tipo::Funcion, "url"});
                        continue;
                    }
                    const auto fin = s.find(')', j);
                    if (fin == std::string_view::npos) { t.sin_cerrar = true; return t; }
                    std::string_view dentro = s.substr(j, fin - j);
                    if (dentro.find('\\') != std::string_view::npos) t.barra = true;
                    while (!dentro.empty() && espacio(dentro.back())) dentro.remove_suffix(1);
                    // Spaces at both ends are dropped, so "url( #a )" gives "#a" and passes the
                    // same test as "url(#a)".
                    t.lista.push_back({Tipo::Url, std::string(dentro)});
                    i = fin + 1;
                    continue;
                }
                t.lista.push_back({Tipo::Funcion, std::move(nombre)});
                continue;
            }
            t.lista.push_back({Tipo::Ident, std::move(nombre)});
            i = k;
            continue;
        }
        if ((c >= '0' && c <= '9') || c == '.' || c == '#' || c == '%' || ((c == '-' || c == '+') && i + 1 < n)) {
            std::size_t k = i + 1;
            while (k < n && (parte_ident(static_cast<unsigned char>(s[k])) || s[k] == '.' || s[k] == '%')) ++k;
            t.lista.push_back({Tipo::Otro, std::string(s.substr(i, k - i))});
            i = k;
            continue;
        }
        // What is left becomes a token of one byte; revisar cuts at "{", "}" and ";", and
        // declaracion looks for ":".
        t.lista.push_back({Tipo::Delim, std::string(1, c)});
        ++i;
    }
    return t;
}

// Properties a kit may set: exact names, and families by their start.
constexpr std::string_view kPropiedades[] = {
    "all", "appearance", "aspect-ratio", "backdrop-filter", "backface-visibility", "block-size", "bottom",
    "box-decoration-break", "box-shadow", "box-sizing", "box-orient", "caret-color", "clip", "clip-path", "clip-rule",
    "color", "color-scheme", "contain", "content", "cursor", "direction", "display", "dominant-baseline", "filter",
    "float", "gap", "height", "hyphens", "image-rendering", "inline-size", "isolation", "left", "letter-spacing",
    "line-clamp", "line-height", "mix-blend-mode", "opacity", "order", "paint-order", "pointer-events", "position",
    "quotes", "right", "rotate", "row-gap", "scale", "shape-rendering", "tab-size", "top", "translate",
    "unicode-bidi", "user-select", "vector-effect", "vertical-align", "visibility", "white-space", "width",
    "will-change", "writing-mode", "z-index", "zoom", "accent-color", "content-visibility"};
constexpr std::string_view kFamilias[] = {
    "align-", "animation", "background", "border", "column", "counter-", "flex", "font", "grid", "inset",
    "justify-", "list-style", "margin", "mask", "max-", "min-", "object-", "outline", "overflow", "padding",
    "perspective", "place-", "stop-", "stroke", "fill", "text-", "transform", "transition", "word-", "line-",
    "scroll-", "overscroll-", "marker", "lighting-"};

// Expects a lower case name. One vendor prefix is taken off before the lookup, so
// "-webkit-mask-image" is looked up as "mask-image" and passes through the "mask" family. Other
// prefixes stay on, and "-ms-filter" is refused although "filter" is listed.
bool propiedad_permitida(std::string_view p) {
    if (p.starts_with("--")) return true;  // custom properties: their values are checked the same way
    for (std::string_view prefijo : {"-webkit-", "-moz-"}) {
        if (p.starts_with(prefijo)) { p.remove_prefix(prefijo.size()); break; }
    }
    if (std::find(std::begin(kPropiedades), std::end(kPropiedades), p) != std::end(kPropiedades)) return true;
    return std::any_of(std::begin(kFamilias), std::end(kFamilias), [&](std::string_view f) { return p.starts_with(f); });
}

// Compared whole and with no prefix taken off, which is why "-webkit-linear-gradient" has an entry
// of its own. "url" is absent on purpose of the check: valor deals with it before it consults this
// list.
constexpr std::string_view kFunciones[] = {
    "rgb", "rgba", "hsl", "hsla", "hwb", "lab", "lch", "oklab", "oklch", "color", "color-mix",
    "linear-gradient", "radial-gradient", "conic-gradient", "repeating-linear-gradient",
    "repeating-radial-gradient", "repeating-conic-gradient", "calc", "min", "max", "clamp", "var", "round", "abs",
    "sign", "sin", "cos", "tan", "mod", "rem", "translate", "translatex", "translatey", "translatez", "translate3d",
    "rotate", "rotatex", "rotatey", "rotatez", "rotate3d", "scale", "scalex", "scaley", "scalez", "scale3d", "skew",
    "skewx", "skewy", "matrix", "matrix3d", "perspective", "cubic-bezier", "steps", "linear", "blur", "brightness",
    "contrast", "drop-shadow", "grayscale", "hue-rotate", "invert", "opacity", "saturate", "sepia", "inset",
    "circle", "ellipse", "polygon", "minmax", "repeat", "fit-content", "counter", "counters", "path",
    "-webkit-linear-gradient", "rect", "env", "light-dark", "hypot", "pow", "sqrt", "exp", "log", "atan2", "asin",
    "acos", "atan"};

// At-rules whose block holds rules (@media, @supports) or keyframes.
bool arroba_permitida(std::string_view a) {
    return a == "media" || a == "supports" || a == "keyframes" || a == "-webkit-keyframes";
}

// Gathers the findings of one reading. Its methods take half-open token ranges, desde included and
// hasta not, so a caller can pass a stretch without copying tokens.
class Revision {
public:
    // Keeps the first of equal findings, so a refused function used ten times is reported once, in
    // the place where it first came up.
    void anotar(std::string h) {
        if (std::find(hallazgos.begin(), hallazgos.end(), h) == hallazgos.end()) hallazgos.push_back(std::move(h));
    }

    // One value: its functions on the list, each url() inside the page. In a
    // selector (:not(), :nth-child()…) only addresses are looked at: a
    // selector loads nothing.
    void valor(const std::vector<Token>& tokens, std::size_t desde, std::size_t hasta, bool selector = false) {
        // Nesting needs no tracking, since each call has its own token: "calc(var(--a))" is
        // checked as calc and then as var.
        for (std::size_t k = desde; k < hasta; ++k) {
            const auto& t = tokens[k];
            if (t.tipo == Tipo::Url) {
                if (!t.texto.starts_with('#')) anotar_url();
            } else if (t.tipo == Tipo::Funcion) {
                if (t.texto == "url") {
                    std::size_t j = k + 1;
                    while (j < hasta && tokens[j].tipo == Tipo::Espacio) ++j;
                    // The first token after the spaces must be a string that starts with "#"; a
                    // range that ends before one is reported too.
                    if (j >= hasta || tokens[j].tipo != Tipo::Cadena || !tokens[j].texto.starts_with('#')) anotar_url();
                } else if (selector) {
                    continue;
                } else if (t.texto == "expression") {
                    anotar("lleva expression(); está prohibido");
                } else if (!funcion_permitida(t.texto)) {
                    anotar("la función " + t.texto + "() no está permitida");
                }
            } else if (t.tipo == Tipo::Arroba) {
                // An at-keyword is reported in selector mode as well, so callers checking an
                // allowed at-rule must start after its keyword.
                anotar("la regla @" + t.texto + " no está permitida");
            }
        }
    }

    void declaracion(const std::vector<Token>& tokens, std::size_t desde, std::size_t hasta) {
        while (desde < hasta && tokens[desde].tipo == Tipo::Espacio) ++desde;
        // An empty stretch, as between the semicolons of ";;", gives no finding.
        if (desde >= hasta) return;
        const auto& nombre = tokens[desde];
        std::size_t k = desde + 1;
        while (k < hasta && tokens[k].tipo == Tipo::Espacio) ++k;
        if (nombre.tipo != Tipo::Ident || k >= hasta || tokens[k].texto != ":") {
            // The browser drops what is not a declaration; anything that could load or run is still looked at.
            valor(tokens, desde, hasta);
            return;
        }
        // These two get a message of their own ahead of the general one. The value is checked in
        // either case, so one declaration can yield a finding for its name and others for its
        // value.
        if (nombre.texto == "behavior" || nombre.texto == "-moz-binding") {
            anotar("la propiedad «" + nombre.texto + "» ejecuta código; está prohibida");
        } else if (!propiedad_permitida(nombre.texto)) {
            anotar("la propiedad «" + nombre.texto + "» no está permitida");
        }
        valor(tokens, k + 1, hasta);
    }

    std::vector<std::string> hallazgos;

private:
    void anotar_url() { anotar("un url(…) que no es url(#id); las imágenes van en SVG en línea"); }
};

void anotar_lectura(Revision& r, const Tokens& t) {
    if (t.barra) r.anotar("lleva una barra invertida fuera de una cadena; escribe los caracteres tal cual");
    if (t.sin_cerrar) r.anotar("deja abierto un comentario, una cadena o un url(; ciérralo");
}

// How the stretches inside an open block are read: as rules, as declarations, or not at all when
// the block belongs to a refused at-rule.
enum class Bloque { Reglas, Declaraciones, Ignorar };

// Each "{", "}" or ";" closes the stretch that began at inicio, and the top of the stack says how
// to read it. For "a{color:red}", the "{" checks "a" as a selector and pushes Declaraciones; the
// "}" checks "color:red" as a declaration and pops. solo_declaraciones picks the outermost
// reading, as a style attribute has no selector around it.
std::vector<std::string> revisar(std::string_view css, bool solo_declaraciones) {
    const Tokens t = tokenizar(css);
    Revision r;
    anotar_lectura(r, t);
    const auto& v = t.lista;
    // The bottom entry is the text outside all braces and must stay, or pila.back() would read an
    // empty vector. Both other branches check the size before popping, and Ignorar is only ever
    // pushed above the bottom.
    std::vector<Bloque> pila = {solo_declaraciones ? Bloque::Declaraciones : Bloque::Reglas};
    std::size_t inicio = 0;
    for (std::size_t k = 0; k < v.size(); ++k) {
        const auto& tk = v[k];
        // The type is tested along with the text, so a brace or semicolon inside a string does not
        // cut anything.
        if (tk.tipo != Tipo::Delim || (tk.texto != "{" && tk.texto != "}" && tk.texto != ";")) continue;
        const Bloque actual = pila.back();
        if (actual == Bloque::Ignorar) {
            // Inner braces are pushed too, so that the matching "}" ends the refused block. Its
            // contents add no findings beyond the one for the at-rule.
            if (tk.texto == "{") pila.push_back(Bloque::Ignorar);
            else if (tk.texto == "}") pila.pop_back();
            inicio = k + 1;
            continue;
        }
        if (actual == Bloque::Reglas) {
            std::size_t a = inicio;
            while (a < k && v[a].tipo == Tipo::Espacio) ++a;
            const bool arroba = a < k && v[a].tipo == Tipo::Arroba;
            if (tk.texto == "{") {
                if (arroba && !arroba_permitida(v[a].texto)) {
                    r.anotar(v[a].texto == "import" ? "lleva @import; está prohibido"
                                                    : "la regla @" + v[a].texto + " no está permitida");
                    pila.push_back(Bloque::Ignorar);
                } else if (arroba) {
                    // Starts after the keyword, which valor would otherwise report. The block is
                    // read as rules again, so in @keyframes "from" or "50%" take the place of
                    // selectors and their blocks hold declarations.
                    r.valor(v, a + 1, k, true);
                    pila.push_back(Bloque::Reglas);
                } else {
                    r.valor(v, a, k, true);
                    pila.push_back(Bloque::Declaraciones);
                }
            } else if (tk.texto == ";") {
                // An at-rule that ends in ";" is refused whatever its name; even the permitted
                // ones are accepted only with a block.
                if (arroba) {
                    r.anotar(v[a].texto == "import" ? "lleva @import; está prohibido"
                                                    : "la regla @" + v[a].texto + " no está permitida");
                } else {
                    r.valor(v, a, k);
                }
            } else {
                r.valor(v, a, k);
                if (pila.size() == 1) r.anotar("cierra una llave «}» que no está abierta");
                else pila.pop_back();
            }
        } else {  // declarations
            if (tk.texto == "{") {
                // The range includes a leading at-keyword, so an at-rule nested among declarations
                // is refused, even @media, which is accepted at rule level.
                r.valor(v, inicio, k, true);  // a nested rule's selector
                pila.push_back(Bloque::Declaraciones);
            } else {
                // Runs for "}" as well as ";", so a last declaration without a semicolon is
                // checked too.
                r.declaracion(v, inicio, k);
                if (tk.texto == "}") {
                    if (pila.size() == 1) r.anotar("cierra una llave «}» que no está abierta");
                    else pila.pop_back();
                }
            }
        }
        inicio = k + 1;
    }
    // What follows the last cut has not been checked yet. For a style attribute such as
    // "color:red", which has no delimiter at all, this is the only check it gets.
    if (pila.back() == Bloque::Declaraciones) r.declaracion(v, inicio, v.size());
    else if (pila.back() == Bloque::Reglas) r.valor(v, inicio, v.size());
    if (pila.size() > 1) r.anotar("deja una llave «{» sin cerrar");
    // The explicit move avoids a copy: a member of a local object is not moved from automatically
    // on return.
    return std::move(r.hallazgos);
}

}  // namespace

bool funcion_permitida(std::string_view f) {
    return std::find(std::begin(kFunciones), std::end(kFunciones), f) != std::end(kFunciones);
}

std::vector<std::string> revisar_hoja(std::string_view css) { return revisar(css, false); }

// The whole text is a single value, so braces and semicolons have no special meaning and no
// property name is checked.
std::vector<std::string> revisar_valor(std::string_view valor) {
    const Tokens t = tokenizar(valor);
    Revision r;
    anotar_lectura(r, t);
    r.valor(t.lista, 0, t.lista.size());
    return std::move(r.hallazgos);
}

// Both forms of url come out as "url" and repeats are kept. Text with something left open gives
// just the calls before that point, without any sign of it.
std::vector<std::string> funciones(std::string_view css) {
    std::vector<std::string> out;
    for (const auto& t : tokenizar(css).lista) {
        if (t.tipo == Tipo::Funcion) out.push_back(t.texto);
        else if (t.tipo == Tipo::Url) out.push_back("url");
    }
    return out;
}
std::vector<std::string> revisar_declaraciones(std::string_view css) { return revisar(css, true); }

}  // namespace estudio::a_medida::hoja
