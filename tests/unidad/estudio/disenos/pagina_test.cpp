// The stock page: escaping helpers, the page limits (every field at and past
// its limit, emoji, combining marks, right-to-left text), markup and script in
// every text field, the one-pass placeholders, and the page's fixed parts.

#include <gtest/gtest.h>

#include <string>

#include "estudio/disenos/pagina.hpp"

namespace unidad_estudio_disenos_pagina_test {

namespace ed = estudio::disenos;

namespace {

// Counts matches that don't overlap: the search resumes after the whole match, so "aa" in "aaaa"
// gives 2. The piece must not be empty, because an empty one matches again at the same position
// and the loop would not end.
std::size_t cuenta(const std::string& texto, std::string_view trozo) {
    std::size_t n = 0;
    for (auto i = texto.find(trozo); i != std::string::npos; i = texto.find(trozo, i + trozo.size())) ++n;
    return n;
}

// The configuration block's JSON text of a page built with the script.
std::string config_de(const std::string& pagina) {
    // The tag is matched as exact text, so a change in its attributes or their order makes this
    // return an empty string, which the JSON parser then refuses in the tests that parse it. The
    // block ends at the first closing script tag after it, which works because the page writes "<"
    // inside the JSON as an escape.
    const std::string abre = "<script id=\"david-config\" type=\"application/json\">";
    const auto i = pagina.find(abre);
    if (i == std::string::npos) return {};
    const auto j = pagina.find("</script>", i);
    return pagina.substr(i + abre.size(), j - i - abre.size());
}

// Taken by position, so the tests here depend on the row order of the stock table as well as on
// its values.
const ed::Tema& lima() { return ed::temas_stock()[0]; }

TEST(DisenosEscapar, Html) {
    // The ampersand between the quotes is escaped once, and the ampersands that the new entities
    // bring in are not escaped again.
    EXPECT_EQ(ed::escapar_html(R"(<a href="x">'&'</a>)"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
    // Braces pass through unchanged, so escaping does nothing against text shaped like a
    // placeholder; that protection comes from filling the template in one pass.
    EXPECT_EQ(ed::escapar_html("ñandú 😀 {{X}} \xd7\xa9\xd7\x9c"), "ñandú 😀 {{X}} \xd7\xa9\xd7\x9c");
    // Text that already looks escaped is escaped again, so the reader sees what was typed. It also
    // means a value must go through this function once, not twice.
    EXPECT_EQ(ed::escapar_html("&amp;"), "&amp;amp;");
}

TEST(DisenosEscapar, JsonEnScript) {
    // The bytes e2 80 a8 and e2 80 a9 are the line and paragraph separators U+2028 and U+2029,
    // legal in JSON strings but line ends in older JavaScript.
    nlohmann::json v = {{"m", "</script><!-- & \xe2\x80\xa8\xe2\x80\xa9 >"}, {"a", 1}};
    // Keys come out sorted, "a" before "m", because the plain json type orders them. The escapes
    // are ordinary JSON ones, so no "<" is left that could end the surrounding script element.
    EXPECT_EQ(ed::json_en_script(v),
              R"({"a":1,"m":"\u003c/script\u003e\u003c!-- \u0026 \u2028\u2029 \u003e"})");
    // Reads back as the same value.
    EXPECT_EQ(nlohmann::json::parse(ed::json_en_script(v)), v);
    // The ordered type keeps insertion order, so "z" stays ahead of "a" where the plain type would
    // swap them.
    nlohmann::ordered_json o;
    o["z"] = "<";
    o["a"] = 0;
    EXPECT_EQ(ed::json_en_script(o), R"({"z":"\u003c","a":0})");
}

TEST(DisenosEscapar, RgbaYVariables) {
    // Channels are pairs of hex digits: c8 is 200, fa is 250 and 4b is 75.
    EXPECT_EQ(ed::rgba("#c8fa4b", 0.22), "rgba(200, 250, 75, 0.22)");
    EXPECT_EQ(ed::rgba("##C8FA4B", 0.94), "rgba(200, 250, 75, 0.94)");
    // Bad digits do not fail here: "zz" gives 0, "0a" gives 10 and the missing third pair gives 0.
    // The strict reader, leer_color, returns nothing for malformed text instead.
    EXPECT_EQ(ed::rgba("#zz0a", 0.05), "rgba(0, 10, 0, 0.05)");
    // The whole string is compared, so names, order and number format are fixed together. The
    // washed and line colours are theme colours with an alpha: #1b1e23 becomes 27, 30, 35 at 0.94,
    // and both line colours are the text colour #f4f5f3 at 0.05 and 0.16.
    EXPECT_EQ(ed::variables_tema(lima()),
              "--fondo:#0b0c0e;--superficie:#1b1e23;--superficie-opaca:rgba(27, 30, 35, 0.94);--acento:#c8fa4b;"
              "--acento2:#4bd6fa;--acento-lavado:rgba(200, 250, 75, 0.22);--acento2-lavado:rgba(75, 214, 250, 0.18);"
              "--texto:#f4f5f3;--texto2:#a3a8b0;--sobre-acento:#0b0c0e;--linea:rgba(244, 245, 243, 0.05);"
              "--linea-fuerte:rgba(244, 245, 243, 0.16);"
              "--fuente:'Segoe UI Variable Display', 'Segoe UI', system-ui, sans-serif;"
              "--mono:'Cascadia Mono',Consolas,monospace;--radio:18px;");
    // A theme value can never close the style element or open a rule.
    ed::Tema raro = lima();
    // The edit is made on a copy, so the stock row stays as the other tests expect it. The value
    // tries both ways out: "<" to close the element and "}" to close the rule.
    raro.fuente = "x;}</style><script>alert(1)</script>{";
    const auto v = ed::variables_tema(raro);
    EXPECT_EQ(v.find('<'), std::string::npos);
    EXPECT_EQ(v.find('}'), std::string::npos);
}

TEST(DisenosLimites, CadaCampoEnYTrasSuLimite) {
    const std::string a40(40, 'a'), a41(41, 'a');
    struct Caso {
        const char* nombre;
        std::string entrada;
        // Counted in Unicode characters, not bytes or visible glyphs: forty emoji take 160 bytes
        // and still fit a limit of 40.
        std::size_t limite;
        std::string esperado;
    };
    const std::string emoji = "😀";                     // one character, four bytes
    // Woman, joiner, woman, joiner, girl. A limit of 3 therefore cuts inside what is drawn as one
    // glyph.
    const std::string familia = "👩\u200d👩\u200d👧";  // five characters
    const std::string acento = "e\xcc\x81";             // e + combining acute: two characters
    const std::string hebreo = "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d";  // four right-to-left letters
    std::string emojis40, emojis41;
    for (int i = 0; i < 40; ++i) emojis40 += emoji;
    emojis41 = emojis40 + emoji;
    // Outer spaces and controls go before the cut, so they use up none of the limit. Controls must
    // also go before the trim is final: " \x07 x" would otherwise leave a space in front of "x". A
    // lone lead byte becomes one U+FFFD. String literals are split after a hex escape because a
    // following "b" or "c" would be read as another hex digit.
    const Caso casos[] = {
        {"en el límite", a40, 40, a40},
        {"pasado", a41, 40, a40},
        {"espacios fuera no cuentan", "  \t" + a40 + " \n", 40, a40},
        {"controles fuera", "a\x01" "b\x7f" "c\xc2\x90", 40, "abc"},
        {"control entre espacios", " \x07 x", 40, "x"},
        {"solo espacios", " \u3000 ", 40, ""},
        {"emoji en el límite", emojis40, 40, emojis40},
        {"emoji pasado", emojis41, 40, emojis40},
        {"secuencia de emoji", familia, 3, "👩\u200d👩"},
        {"marcas combinadas", acento + acento, 3, acento + "e"},
        {"derecha a izquierda", hebreo, 3, "\xd7\xa9\xd7\x9c\xd7\x95"},
        {"UTF-8 roto", "a\xc3", 40, "a\xEF\xBF\xBD"},
    };
    for (const auto& c : casos) EXPECT_EQ(ed::limpiar_texto(c.entrada, c.limite), c.esperado) << c.nombre;

    ed::Datos d;
    d.nombre = std::string(45, 'n');
    d.titulo = std::string(61, 't');
    d.subtitulo = std::string(130, 's');
    d.minutos = 500;
    // Entry 1 is blank and is dropped before the count: eight entries leave seven, and the limit
    // keeps six. The digit sits past character 40, so it is cut off and the kept entries hold just
    // the letter.
    for (int i = 0; i < 8; ++i) d.redes.push_back(i == 1 ? "   " : std::string(41, 'r') + std::to_string(i));
    for (int i = 0; i < 12; ++i) d.mensajes.push_back(std::string(101, 'm') + std::to_string(i));
    const auto l = ed::limpiar_datos(d);
    EXPECT_EQ(l.nombre, std::string(40, 'n'));
    EXPECT_EQ(l.titulo, std::string(60, 't'));
    EXPECT_EQ(l.subtitulo, std::string(120, 's'));
    // Minutes are clamped to 180 rather than refused.
    EXPECT_EQ(l.minutos, 180u);
    ASSERT_EQ(l.redes.size(), 6u);
    EXPECT_EQ(l.redes[0], std::string(40, 'r'));
    ASSERT_EQ(l.mensajes.size(), 10u);
    EXPECT_EQ(l.mensajes[9], std::string(100, 'm'));

    // Starts from defaults again so that no long value from above hides a result. Optional text
    // that is blank once cleaned becomes unset, not an empty string, and unset is what makes a
    // page use its default wording.
    d = {};
    d.titulo = "   ";
    d.subtitulo = "\x01\x02";
    d.minutos = 180;
    d.redes = {"", " "};
    const auto vacio = ed::limpiar_datos(d);
    EXPECT_FALSE(vacio.titulo);
    EXPECT_FALSE(vacio.subtitulo);
    EXPECT_EQ(vacio.minutos, 180u);
    EXPECT_TRUE(vacio.redes.empty());
    // The second argument is the length limit and the third the number of entries. The blank entry
    // takes no place, so "b" is still kept as the second.
    EXPECT_EQ(ed::limpiar_lista({"a", "", "b", "c"}, 5, 2), (std::vector<std::string>{"a", "b"}));
}

TEST(DisenosPagina, CabezaYCola) {
    const auto p = ed::html_diseno(ed::Pieza::Marco, ed::temas_stock()[1], {}, true);
    EXPECT_EQ(p.substr(0, p.find("<style>")),
              "<!doctype html>\n<html lang=\"es\">\n<head>\n<meta charset=\"utf-8\">\n"
              "<meta name=\"viewport\" content=\"width=1920, height=1080\">\n"
              "<meta name=\"generator\" content=\"david\">\n<title>david · Marco de cámara</title>\n");
    // The theme variables open the style element, ahead of the shared sheet, whose first rule must
    // follow the closing brace directly.
    EXPECT_NE(p.find("<style>:root{ --fondo:#0a0614;"), std::string::npos);
    EXPECT_NE(p.find("--radio:14px; }\n*,*::before"), std::string::npos);
    EXPECT_NE(p.find("<body class=\"capa\" data-diseno=\"marco\" data-estilo=\"neon\">"), std::string::npos);
    // The behaviour script is the last element of the body, so the design's elements and the
    // configuration block are already parsed when it runs.
    const std::string cola = std::string("<script>") + std::string(ed::guion_comportamiento()) +
                             "</script>\n</body>\n</html>\n";
    // The sizes are unsigned: with a page shorter than the tail, the subtraction below would wrap
    // round and substr would throw.
    ASSERT_GE(p.size(), cola.size());
    EXPECT_EQ(p.substr(p.size() - cola.size()), cola);
    EXPECT_EQ(config_de(p), R"({"diseno":"marco","idioma":"es","mensajes":[],"minutos":0,"sonido":true})");

    // Without the script: the body's content, then the two closing lines.
    const auto previa = ed::html_diseno(ed::Pieza::Alertas, lima(), {}, false);
    // Searched without the closing bracket, so it catches the configuration block, whose tag has
    // attributes, as well as the plain behaviour script.
    EXPECT_EQ(previa.find("<script"), std::string::npos);
    const std::string fin = "</div>\n</div>\n</body>\n</html>\n";
    EXPECT_EQ(previa.substr(previa.size() - fin.size()), fin);
    EXPECT_NE(previa.find("<div class=\"tipo\">Nuevo seguidor</div>\n<div class=\"quien\">bruma_71</div>\n"
                          "<div class=\"detalle\">¡Gracias por seguir!</div>"),
              std::string::npos);
    // The sakura row carries the plain look.
    EXPECT_NE(ed::html_diseno(ed::Pieza::Final, ed::temas_stock()[4], {}, false).find("data-estilo=\"lima\""),
              std::string::npos);
}

TEST(DisenosPagina, TextosPorDefectoEIdioma) {
    // With the name empty and the title and subtitle unset, the page falls back to its own
    // wording.
    ed::Datos d;
    auto es = ed::html_diseno(ed::Pieza::Empezamos, lima(), d, false);
    EXPECT_NE(es.find("<div class=\"firma\">tu canal<b>.</b></div>"), std::string::npos);
    EXPECT_NE(es.find("<div class=\"etiqueta\">En directo muy pronto</div>\n<h1 class=\"titulo\">Empezamos pronto</h1>"
                      "\n<p class=\"subtitulo\">Ve por algo de tomar: ya casi</p>\n"
                      "<div class=\"reloj\" data-reloj></div>"),
              std::string::npos);
    d.ingles = true;
    auto en = ed::html_diseno(ed::Pieza::Charla, lima(), d, true);
    // English changes the visible defaults and the "idioma" entry, while the document's lang
    // attribute stays "es".
    EXPECT_NE(en.find("<html lang=\"es\">"), std::string::npos);
    EXPECT_NE(en.find("<span class=\"nombre\">your channel</span>"), std::string::npos);
    // Default wording is escaped like the streamer's text, hence the entity for the apostrophe.
    EXPECT_NE(en.find("<h2>Let&#39;s talk</h2>"), std::string::npos);
    EXPECT_NE(config_de(en).find("\"idioma\":\"en\""), std::string::npos);
    auto banner = ed::html_diseno(ed::Pieza::Banner, lima(), d, false);
    EXPECT_NE(banner.find("<div class=\"mensaje\">Thanks for being here!</div>"), std::string::npos);
    auto pausa = ed::html_diseno(ed::Pieza::Pausa, lima(), {}, false);
    EXPECT_NE(pausa.find("<div class=\"puntos\"><i></i><i></i><i></i></div>"), std::string::npos);
    EXPECT_EQ(pausa.find("class=\"etiqueta\""), std::string::npos);
}

TEST(DisenosPagina, RelojYConfiguracion) {
    struct Caso {
        ed::Pieza pieza;
        std::uint32_t minutos;
        // An empty string and nullptr differ: the first expects the clock element with nothing in
        // it, the second expects no such element.
        const char* reloj;   // text in the clock element, nullptr when the design has none
        std::uint32_t en_config;
    };
    // Zero minutes leaves the clock blank. Minutes are padded to two digits and do not roll over
    // into hours, so 120 shows as 120:00, and 500 is clamped to 180 in both the clock and the
    // configuration. Designs without a clock write 0 in the configuration even when the data says
    // 5.
    const Caso casos[] = {
        {ed::Pieza::Empezamos, 0, "", 0},     {ed::Pieza::Empezamos, 5, "05:00", 5},
        {ed::Pieza::Pausa, 120, "120:00", 120}, {ed::Pieza::Pausa, 500, "180:00", 180},
        {ed::Pieza::Final, 5, nullptr, 0},    {ed::Pieza::Banner, 5, nullptr, 0},
    };
    for (const auto& c : casos) {
        ed::Datos d;
        d.minutos = c.minutos;
        const auto p = ed::html_diseno(c.pieza, lima(), d, true);
        if (c.reloj) {
            EXPECT_NE(p.find(std::string("data-reloj>") + c.reloj + "</div>"), std::string::npos) << c.minutos;
        } else {
            // The closing bracket keeps the search on the element's tag; a selector such as
            // [data-reloj] would not match.
            EXPECT_EQ(p.find("data-reloj>"), std::string::npos);
        }
        EXPECT_EQ(nlohmann::json::parse(config_de(p))["minutos"], c.en_config) << c.minutos;
    }
    ed::Datos d;
    d.sinSonido = true;
    // The configuration carries the cleaned list, trimmed and without the blank entry, and its
    // "sonido" is the opposite of sinSonido.
    d.mensajes = {" uno ", "", "dos"};
    const auto c = nlohmann::json::parse(config_de(ed::html_diseno(ed::Pieza::Alertas, lima(), d, true)));
    EXPECT_EQ(c["sonido"], false);
    EXPECT_EQ(c["mensajes"], nlohmann::json::array({"uno", "dos"}));
}

TEST(DisenosPagina, RedesComoPildoras) {
    ed::Datos d;
    // Eight entries with one blank leave seven; the first six become pills and "@siete" falls past
    // the limit.
    d.redes = {"@uno", "  ", "<b>negrita</b>", "@tres", "@cuatro", "@cinco", "@seis", "@siete"};
    const auto p = ed::html_diseno(ed::Pieza::Final, lima(), d, false);
    // The bare tag is counted, so a span with a class is not mistaken for a pill.
    EXPECT_EQ(cuenta(p, "<span>"), 6u);
    EXPECT_NE(p.find("<div class=\"redes\"><span>@uno</span><span>&lt;b&gt;negrita&lt;/b&gt;</span><span>@tres</span>"),
              std::string::npos);
    EXPECT_EQ(p.find("@siete"), std::string::npos);
    // An empty list keeps its container, so the layout element exists with nothing inside.
    d.redes.clear();
    EXPECT_NE(ed::html_diseno(ed::Pieza::Final, lima(), d, false).find("<div class=\"redes\"></div>"),
              std::string::npos);
}

// Markup and script in every text field: every page keeps exactly its two
// script elements, no element of the streamer's, and a configuration that
// parses back to the cleaned values.
TEST(DisenosPagina, MarcadoEnCadaCampo) {
    // This text is 69 characters long, so cleaning cuts the name at 40, in the middle of the image
    // tag, while the subtitle and messages keep it whole. Both truncated and complete markup are
    // therefore tried.
    const std::string malo = "</script><script>alert(1)</script><img src=x onerror=alert(2)>\"'&<!--";
    ed::Datos d;
    d.nombre = malo;
    d.titulo = malo;
    d.subtitulo = malo;
    d.redes = {malo};
    d.mensajes = {malo, "<style>*{display:none}</style>"};
    const auto limpios = ed::limpiar_datos(d);
    for (auto pieza : ed::kPiezas) {
        for (bool con_script : {true, false}) {
            SCOPED_TRACE(ed::escribir_pieza(pieza) + (con_script ? " con script" : " sin script"));
            const auto p = ed::html_diseno(pieza, lima(), d, con_script);
            // The two are the configuration block and the behaviour script. Openings and closings
            // are counted separately, since a stray closing tag alone would end an element early.
            EXPECT_EQ(cuenta(p, "<script"), con_script ? 2u : 0u);
            EXPECT_EQ(cuenta(p, "</script"), con_script ? 2u : 0u);
            EXPECT_EQ(cuenta(p, "<style"), 1u);
            EXPECT_EQ(cuenta(p, "</style"), 1u);
            EXPECT_EQ(p.find("<img"), std::string::npos);
            EXPECT_EQ(p.find("<!--"), std::string::npos);
            EXPECT_EQ(p.find("<b>negrita"), std::string::npos);
            if (con_script) {
                const auto c = nlohmann::json::parse(config_de(p));
                // Compared with the cleaned list rather than the raw one. It holds for each
                // design, including those that do not show messages.
                EXPECT_EQ(c["mensajes"], nlohmann::json(limpios.mensajes));
            }
        }
    }
    const auto banner = ed::html_diseno(ed::Pieza::Banner, lima(), d, true);
    EXPECT_NE(config_de(banner).find("\\u003c/script\\u003e"), std::string::npos);
}

// Placeholders are filled once, over the template only: a streamer's text
// that looks like a placeholder stays that text.
TEST(DisenosPagina, MarcadoresEnUnaSolaPasada) {
    ed::Datos d;
    d.nombre = "{{REDES}}";
    // These names belong to the template itself, so a second pass over the filled page would
    // expand them.
    d.titulo = "{{CSS}}";
    d.subtitulo = "{{RELOJ}} {{TITULO_PESTANA}}";
    d.redes = {"@luna"};
    d.mensajes = {"{{JS}}", "{{CONFIG}}"};
    d.minutos = 5;
    for (auto pieza : ed::kPiezas) {
        SCOPED_TRACE(ed::escribir_pieza(pieza));
        const auto p = ed::html_diseno(pieza, lima(), d, true);
        // A second copy would mean that the "{{JS}}" message had been expanded.
        EXPECT_EQ(cuenta(p, ed::guion_comportamiento()), 1u);
        // This rule stands for the stylesheet: a title of "{{CSS}}" that got filled would bring it
        // in twice.
        EXPECT_EQ(cuenta(p, ".fondo-vivo{"), 1u);
        // At most one, because not every design shows the networks; a second would come from the
        // name "{{REDES}}".
        EXPECT_LE(cuenta(p, "<span>@luna</span>"), 1u);
        // None of the data above uses this name, so finding it would mean the template was left
        // unfilled.
        EXPECT_EQ(p.find("{{ESTILO}}"), std::string::npos);
    }
    const auto banner = ed::html_diseno(ed::Pieza::Banner, lima(), d, true);
    EXPECT_NE(banner.find("<div class=\"quien\">{{REDES}}</div>"), std::string::npos);
    EXPECT_NE(banner.find("<div class=\"mensaje\">{{JS}}</div>"), std::string::npos);
    EXPECT_EQ(config_de(banner),
              R"({"diseno":"banner","idioma":"es","mensajes":["{{JS}}","{{CONFIG}}"],"minutos":0,"sonido":true})");
    const auto inicio = ed::html_diseno(ed::Pieza::Empezamos, lima(), d, false);
    EXPECT_NE(inicio.find("<div class=\"firma\">{{REDES}}<b>.</b></div>"), std::string::npos);
    EXPECT_NE(inicio.find("<h1 class=\"titulo\">{{CSS}}</h1>"), std::string::npos);
    EXPECT_NE(inicio.find("<p class=\"subtitulo\">{{RELOJ}} {{TITULO_PESTANA}}</p>"), std::string::npos);

    // X brings in the text "{{Y}}", which stays as it is, while the template's own "{{Y}}" becomes
    // 1. The unclosed braces at the end are copied.
    EXPECT_EQ(ed::rellenar("a{{X}}b{{Y}}c{{", {{"X", "{{Y}}"}, {"Y", "1"}}), "a{{Y}}b1c{{");
    // With a third brace in front, the name no longer matches X, and the text is kept whole.
    EXPECT_EQ(ed::rellenar("{{{X}}}", {{"X", "1"}}), "{{{X}}}");
    // An opening pair that leads to no known name is kept as text and does not hide the real
    // placeholder after it.
    EXPECT_EQ(ed::rellenar("{{ {{X}}", {{"X", "1"}}), "{{ 1");
}

TEST(DisenosPagina, GuionSinRedNiCierre) {
    const std::string js(ed::guion_comportamiento());
    // The script is pasted inside a script element, where "</" could end it and "<!--" changes how
    // the parser reads it. The rest are network addresses and calls, ways to write raw markup, and
    // eval. It is a plain text search, so a mention in a script comment fails too.
    for (const char* prohibido : {"</", "<!--", "http:", "https:", "fetch(", "XMLHttpRequest", "WebSocket",
                                  "import(", "innerHTML", "outerHTML", "insertAdjacentHTML", "document.write", "eval("})
        EXPECT_EQ(js.find(prohibido), std::string::npos) << prohibido;
    const std::string css(ed::hoja_de_estilo());
    // The first three would make the page load something from outside the sheet, and the last
    // could close the style element.
    for (const char* prohibido : {"url(", "@import", "@font-face", "</"})
        EXPECT_EQ(css.find(prohibido), std::string::npos) << prohibido;
}

}  // namespace

}  // namespace unidad_estudio_disenos_pagina_test
