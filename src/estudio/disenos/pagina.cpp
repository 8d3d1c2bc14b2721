/*
 * Builds a page as one string: the data is cleaned, prepared for the place it will stand in, and
 * set into the head, body and tail templates, which are joined in that order by html_diseno. Each
 * place has its own treatment: escapar_html for markup, valor_css and rgba for the style element,
 * json_en_script for the script block. rellenar inserts values exactly as given, so that treatment
 * must come first. Cleaning comes before escaping, so limits count the streamer's characters and a
 * cut cannot fall inside an entity.
 */
#include "estudio/disenos/pagina.hpp"

#include <array>
#include <charconv>

#include "json/escritor.hpp"
#include "lib/base/utf8.hpp"

namespace estudio::disenos {

// ---------------------------------------------------------------------------
// Limits.

std::string limpiar_texto(std::string_view texto, std::size_t n) {
    // Trimmed, stripped of control characters, trimmed again (a control
    // character between spaces must not leave a blank start), then cut.
    const std::string sin = texto_sin_controles(lib::utf8::recortar(texto), std::string_view::npos);
    // The cut comes last so that n counts only characters that stay. The views point into sin, so
    // the result is copied into its own string before sin goes away.
    return std::string(lib::utf8::primeros(lib::utf8::recortar(sin), n));
}

std::vector<std::string> limpiar_lista(const std::vector<std::string>& textos, std::size_t n, std::size_t cuantos) {
    std::vector<std::string> out;
    for (const auto& t : textos) {
        // The cap counts kept entries, not inputs: with cuantos 2, the list "", "a", " ", "b", "c"
        // gives "a" and "b".
        if (out.size() >= cuantos) break;
        auto l = limpiar_texto(t, n);
        if (!l.empty()) out.push_back(std::move(l));
    }
    return out;
}

namespace {
// Text that is blank after cleaning becomes absent, which lets html_diseno fall back to the
// default text instead of showing an empty heading.
std::optional<std::string> limpiar_opcional(const std::optional<std::string>& t, std::size_t n) {
    if (!t) return std::nullopt;
    auto l = limpiar_texto(*t, n);
    if (l.empty()) return std::nullopt;
    return l;
}
}  // namespace

// Works on its own copy, so the caller's data keeps its full texts. Both html_diseno and the
// configuration block read the cleaned copy, which keeps the visible page and its script in
// agreement.
Datos limpiar_datos(Datos d) {
    d.nombre = limpiar_texto(d.nombre, kLimiteNombre);
    d.titulo = limpiar_opcional(d.titulo, kLimiteTitulo);
    d.subtitulo = limpiar_opcional(d.subtitulo, kLimiteSubtitulo);
    if (d.minutos > kLimiteMinutos) d.minutos = kLimiteMinutos;
    d.redes = limpiar_lista(d.redes, kLimiteRed, kLimiteRedes);
    d.mensajes = limpiar_lista(d.mensajes, kLimiteMensaje, kLimiteMensajes);
    return d;
}

// ---------------------------------------------------------------------------
// Escaping.

std::string escapar_html(std::string_view texto) {
    std::string out;
    // The extra eighth is only a guess to spare reallocations; the string still grows when many
    // characters need entities.
    out.reserve(texto.size() + texto.size() / 8);
    for (char c : texto) {
        switch (c) {
            case '"': out += "&quot;"; break;
            case '&': out += "&amp;"; break;
            case '\'': out += "&#39;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

namespace {
std::string seguro_en_script(std::string compacto) {
    std::string out;
    out.reserve(compacto.size() + 16);
    for (std::size_t i = 0; i < compacto.size(); ++i) {
        const char c = compacto[i];
        if (c == '<') out += "\\u003c";
        else if (c == '>') out += "\\u003e";
        else if (c == '&') out += "\\u0026";
        else if (c == '\xE2' && i + 2 < compacto.size() && compacto[i + 1] == '\x80' &&
                 (compacto[i + 2] == '\xA8' || compacto[i + 2] == '\xA9')) {
            // In UTF-8, U+2028 is E2 80 A8 and U+2029 is E2 80 A9. Older JavaScript engines take
            // both as line ends inside a string literal, which would break the script.
            out += compacto[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            // Skips the second and third bytes; the loop's own step moves past the first.
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}
}  // namespace

// Those characters only ever stand inside JSON strings, where the escape
// reads back as the same character.
std::string json_en_script(const nlohmann::json& valor) { return seguro_en_script(json::compacto(valor)); }
std::string json_en_script(const nlohmann::ordered_json& valor) { return seguro_en_script(json::compacto(valor)); }

// ---------------------------------------------------------------------------
// Theme variables.

std::string rgba(std::string_view color, double opacidad) {
    while (!color.empty() && color.front() == '#') color.remove_prefix(1);
    // The value of one hexadecimal digit in either case, or -1, which makes the whole pair count
    // as 0.
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out = "rgba(";
    // Reads red, green and blue from digit pairs: "c8" is 12 * 16 + 8 = 200, "fa" is 250 and "4b"
    // is 75. Six digits are expected: missing pairs count as 0, so "#fff" gives 255, 0, 0, and
    // digits after the sixth are ignored.
    for (std::size_t i = 0; i < 3; ++i) {
        int byte = 0;
        if (2 * i + 1 < color.size()) {
            const int a = hex(color[2 * i]), b = hex(color[2 * i + 1]);
            if (a >= 0 && b >= 0) byte = a * 16 + b;
        }
        out += std::to_string(byte);
        out += ", ";
    }
    char buf[32];
    // to_chars ignores the locale, so the decimal mark is a point as CSS needs. It writes no
    // terminating zero, hence the append up to r.ptr.
    const auto r = std::to_chars(buf, buf + sizeof buf, opacidad);
    out.append(buf, r.ptr);
    out += ')';
    return out;
}

namespace {
// A theme value inside the style element: nothing that could end a
// declaration, a rule or the element itself.
std::string valor_css(std::string_view v) {
    std::string out;
    for (char c : v) {
        // Where char is signed, bytes of accented letters are negative and would pass the "below
        // 0x20" test, so they would be dropped without this cast.
        const auto u = static_cast<unsigned char>(c);
        // The backslash goes too because it starts a CSS escape. Quotes and commas stay, since
        // font lists use them.
        if (u < 0x20 || u == 0x7F || c == '<' || c == '>' || c == ';' || c == '{' || c == '}' || c == '\\') continue;
        out += c;
    }
    return out;
}
}  // namespace

std::string variables_tema(const Tema& t) {
    // Colours with an opacity come from rgba, which emits just numbers and fixed punctuation, so
    // they need no valor_css. Keep the 15 equal to the number of rows: a larger size would add
    // empty rows that print as ":;".
    const std::array<std::pair<std::string_view, std::string>, 15> v = {{
        {"--fondo", valor_css(t.fondo)},
        {"--superficie", valor_css(t.superficie)},
        {"--superficie-opaca", rgba(t.superficie, 0.94)},
        {"--acento", valor_css(t.acento)},
        {"--acento2", valor_css(t.acento2)},
        {"--acento-lavado", rgba(t.acento, 0.22)},
        {"--acento2-lavado", rgba(t.acento2, 0.18)},
        {"--texto", valor_css(t.texto)},
        {"--texto2", valor_css(t.texto2)},
        {"--sobre-acento", valor_css(t.sobreAcento)},
        {"--linea", rgba(t.texto, 0.05)},
        {"--linea-fuerte", rgba(t.texto, 0.16)},
        {"--fuente", valor_css(t.fuente)},
        {"--mono", "'Cascadia Mono',Consolas,monospace"},
        {"--radio", std::to_string(t.radioPx) + "px"},
    }};
    std::string out;
    out.reserve(400);
    for (const auto& [nombre, valor] : v) {
        out += nombre;
        out += ':';
        out += valor;
        out += ';';
    }
    return out;
}

// ---------------------------------------------------------------------------
// Configuration and placeholders.

nlohmann::json configuracion(Pieza pieza, const Datos& d) {
    // The texts go in unescaped here; json_en_script treats them when the block is written, and
    // HTML entities would show up literally in the script's strings.
    nlohmann::json c = nlohmann::json::object();
    c["diseno"] = std::string(id_pieza(pieza));
    c["idioma"] = d.ingles ? "en" : "es";
    c["mensajes"] = d.mensajes;
    // Designs without a countdown get 0 even when the stored data holds minutes from an earlier
    // choice.
    c["minutos"] = (pieza == Pieza::Empezamos || pieza == Pieza::Pausa) ? d.minutos : 0u;
    // The data stores the refusal of sound, the script reads the permission, so the value is
    // inverted.
    c["sonido"] = !d.sinSonido;
    return c;
}

std::string rellenar(std::string_view plantilla, const Valores& valores) {
    std::string out;
    std::size_t extra = 0;
    // Adds up the value sizes for one reservation; this is exact enough when each value is used
    // once.
    for (const auto& [n, v] : valores) extra += v.size();
    out.reserve(plantilla.size() + extra);
    std::size_t i = 0;
    while (i < plantilla.size()) {
        const auto abre = plantilla.find("{{", i);
        // No further opening, or an opening without a close, ends the search; the rest is copied
        // as it is after the loop.
        if (abre == std::string_view::npos) break;
        const auto cierra = plantilla.find("}}", abre + 2);
        if (cierra == std::string_view::npos) break;
        const auto nombre = plantilla.substr(abre + 2, cierra - abre - 2);
        const std::string_view* valor = nullptr;
        for (const auto& [n, v] : valores)
            if (n == nombre) { valor = &v; break; }
        // For an unknown name, copy through the two braces and resume right behind them, not after
        // the close. In "{{ {{JS}}" the first try reads the name " {{JS" and fails; the second
        // starts inside it and finds JS.
        if (!valor) {
            out.append(plantilla.substr(i, abre + 2 - i));
            i = abre + 2;
            continue;
        }
        out.append(plantilla.substr(i, abre - i));
        out.append(*valor);
        // Moves on in the template, not in the output, which is why inserted text is not searched
        // for placeholders.
        i = cierra + 2;
    }
    out.append(plantilla.substr(i));
    return out;
}

std::string cola_con_script(const nlohmann::json& config) {
    // Kept in a named string because Valores holds views: the text must live until rellenar has
    // copied it.
    const std::string texto = json_en_script(config);
    return rellenar(plantilla_cola(), {{"CONFIG", texto}, {"JS", guion_comportamiento()}});
}

// ---------------------------------------------------------------------------
// The page.

namespace {
// The views point at string literals, which last for the whole program, so returning them by value
// is enough.
struct Textos {
    std::string_view etiqueta, titulo, subtitulo;
};

Textos por_defecto(Pieza p, bool en) {
    switch (p) {
        case Pieza::Empezamos:
            return en ? Textos{"Live very soon", "Starting soon", "Grab a drink, we're almost there"}
                      : Textos{"En directo muy pronto", "Empezamos pronto", "Ve por algo de tomar: ya casi"};
        case Pieza::Pausa:
            return en ? Textos{"", "Be right back", "Don't go anywhere"}
                      : Textos{"", "Vuelvo enseguida", "No te vayas, que esto sigue"};
        case Pieza::Final:
            return en ? Textos{"That's it for today", "Thanks for watching", "See you next stream"}
                      : Textos{"Eso es todo por hoy", "Gracias por ver", "Nos vemos en el próximo directo"};
        case Pieza::Charla:
            return en ? Textos{"Just chatting", "Let's talk", "Ask me anything in chat"}
                      : Textos{"Charlando", "Hablemos un rato", "Pregunta lo que quieras en el chat"};
        // The remaining pieces have no default texts; a title or subtitle from the data still
        // reaches their templates.
        default: return Textos{"", "", ""};
    }
}

// The clock's starting text, shown before the script takes over: 5 gives "05:00", 180 gives
// "180:00", and 0 gives an empty string.
std::string reloj(std::uint32_t minutos) {
    if (minutos == 0) return {};
    std::string m = std::to_string(minutos);
    if (m.size() < 2) m.insert(0, "0");
    return m + ":00";
}
}  // namespace

std::string html_diseno(Pieza pieza, const Tema& tema, const Datos& datos, bool con_script) {
    // From here on use d, not datos: the limits hold just for the cleaned copy.
    const Datos d = limpiar_datos(datos);
    const bool en = d.ingles;
    const Textos def = por_defecto(pieza, en);

    const std::string estilo = escapar_html(tema.estilo);
    const std::string nombre = escapar_html(d.nombre.empty() ? (en ? "your channel" : "tu canal") : d.nombre);
    const std::string etiqueta = escapar_html(def.etiqueta);
    // Defaults are escaped as well, since some English ones hold an apostrophe. The cast gives
    // both branches one type without copying the text.
    const std::string titulo = escapar_html(d.titulo ? std::string_view(*d.titulo) : def.titulo);
    const std::string subtitulo = escapar_html(d.subtitulo ? std::string_view(*d.subtitulo) : def.subtitulo);
    const std::string cuenta = reloj(d.minutos);
    std::string redes;
    // The span tags are added around text that is already escaped, so REDES goes into the template
    // as markup and must not be escaped again.
    for (const auto& r : d.redes) redes += "<span>" + escapar_html(r) + "</span>";
    // The page itself shows the first message; the full list travels in the configuration block.
    const std::string mensaje = escapar_html(!d.mensajes.empty() ? std::string_view(d.mensajes.front())
                                             : (en ? "Thanks for being here!" : "¡Gracias por estar aquí!"));

    // The strings built inside this list are temporaries that live until the end of the whole
    // statement, so the views in Valores stay valid while rellenar runs.
    std::string pagina = rellenar(plantilla_cabeza(), {
        {"TITULO_PESTANA", escapar_html("david · " + std::string(info_pieza(pieza).nombre))},
        {"VARIABLES", variables_tema(tema)},
        {"CSS", hoja_de_estilo()},
    });
    // Head and body are filled separately, so a name given here does not replace anything in the
    // head. Any new value taken from the streamer must be escaped before it joins this list.
    pagina += rellenar(plantilla_cuerpo(pieza), {
        {"ESTILO", estilo},
        {"NOMBRE", nombre},
        {"ETIQUETA", etiqueta},
        {"TITULO", titulo},
        {"SUBTITULO", subtitulo},
        {"RELOJ", cuenta},
        {"REDES", redes},
        {"MENSAJE", mensaje},
        {"EJEMPLO", "bruma_71"},
        {"ALERTA_TIPO", en ? "New follower" : "Nuevo seguidor"},
        {"ALERTA_DETALLE", en ? "Thanks for the follow!" : "¡Gracias por seguir!"},
    });
    // configuracion needs cleaned data, hence d. Both branches close the body and the document, so
    // nothing may be appended after this.
    if (con_script) pagina += cola_con_script(configuracion(pieza, d));
    else pagina += cierre_sin_script();
    return pagina;
}

}  // namespace estudio::disenos
