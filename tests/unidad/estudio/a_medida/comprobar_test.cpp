// The kit checks: the kit record, the designs, the style sheets, and markup
// and CSS written to get past them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "estudio/a_medida/comprobar.hpp"
#include "estudio/a_medida/marcado.hpp"

namespace unidad_estudio_a_medida_comprobar_test {

using namespace estudio::a_medida;
using estudio::disenos::Pieza;

namespace {

// A kit that passes every check.
Kit kit_bueno() {
    // The base of most tests here: each takes a fresh copy and spoils a few fields, so any finding
    // comes from what was spoiled. It also holds forms that must keep passing, so a check made too
    // strict shows up in UnKitBuenoPasa.
    Kit k;
    k.json.nombre = "LíaJuega";
    k.json.fuentes = {"teko", "exo2"};
    k.json.alertas = {{"sub", {"Nuevo sub", "★"}}};
    // References inside the page are allowed, both as url(#g) and as href="#g". The key has to be
    // LOGO, as the pieces use it through {{LOGO}}.
    k.json.extra = {{"LOGO",
                     "<svg viewBox=\"0 0 100 100\"><defs><linearGradient id=\"g\"><stop offset=\"0\" "
                     "stop-color=\"#f0f\"/></linearGradient></defs><circle cx=\"50\" cy=\"50\" r=\"40\" "
                     "fill=\"url(#g)\"/><use href=\"#g\"/></svg>"}};
    // Several near misses that must pass: "a < b" has a space after the sign and so isn't tag
    // text, the backslash of "\201C" stands inside a string, the url points to an id, and the
    // keyframes move only transform and opacity.
    k.estilo =
        "/* a < b en un comentario */ .marca{font-family:'Teko';color:#fff;background:linear-gradient(90deg,#000,"
        "rgba(0,0,0,.5))} @media (max-width:800px){.marca{font-size:2rem}} "
        "@keyframes latir{0%{transform:scale(1)}50%{opacity:.5}} .x{animation:latir 2s infinite;fill:url(#g)}"
        ".x:not(.y):nth-child(2n+1)::before{content:\"\\201C\";transform:translate(-50%,-50%) rotate(3deg);"
        "filter:drop-shadow(0 0 8px var(--brillo, #f0f));width:calc(100% - 2px)}";
    const std::string logo = "{{LOGO}}";
    // The pieces vary what the checks have to read: classes in double quotes, single quotes or
    // none, a clock with or without text in it, and {{NOMBRE}}, which is accepted though it isn't
    // in "extra". The marco and alertas pieces show no text and still pass, so the rule about
    // visible text doesn't reach them.
    k.piezas = {
        {"empezamos", "<div class=\"marco\">" + logo + "<h1>{{NOMBRE}}</h1><p>Empezamos pronto</p><span data-reloj>05:00</span></div>"},
        {"pausa", "<section><h1>Vuelvo enseguida</h1><span data-reloj></span></section>"},
        {"final", "<div>Gracias por ver<br><a href=\"#arriba\">arriba</a></div>"},
        {"charla", "<div style=\"position:absolute;left:10px;transform:rotate(2deg)\">Charlando</div>"},
        {"banner", "<div data-mensajes><div class='mensaje'>Hola</div></div>"},
        {"marco", "<div aria-hidden=\"true\"></div>"},
        {"alertas",
         "<div data-alerta class=\"oculta\"><span class=tipo></span><b class=\"quien grande\"></b><i "
         "class=\"detalle\"></i></div>"},
    };
    return k;
}

// The order of kPiezas matters to the tests that compare complete lists, because findings come out
// piece by piece.
std::vector<Pieza> todas() { return {estudio::disenos::kPiezas.begin(), estudio::disenos::kPiezas.end()}; }

TEST(ComprobarKit, UnKitBuenoPasa) {
    const Kit k = kit_bueno();
    EXPECT_EQ(comprobar_kit(k), Hallazgos{});
    EXPECT_EQ(comprobar_pieza(k, todas()), Hallazgos{});
    EXPECT_EQ(comprobar_kit_y_estilo(k), Hallazgos{});
    // The kit has no sheet in "mas" for this group, and that alone is no finding.
    EXPECT_EQ(comprobar_grupo(k, {"capas", {Pieza::Banner, Pieza::Marco, Pieza::Alertas}}), Hallazgos{});
}

TEST(ComprobarKit, ElRegistroDelKit) {
    Kit k = kit_bueno();
    // Outer spaces don't count: what is left is 41 characters, one over the limit of 40.
    k.json.nombre = "  " + std::string(41, 'n') + "  ";
    // Two separate findings come from this list: six fonts where four is the most, and "Teko",
    // since the catalogue's ids are compared with their case. The other five exist. The check goes
    // on after its first finding so that everything can be corrected in one go.
    k.json.fuentes = {"Teko", "exo2", "russo", "lilita", "fredoka", "orbitron"};
    k.json.extra = {};
    EXPECT_EQ(comprobar_kit(k),
              (Hallazgos{"kit.json: «nombre» tiene que ser el nombre del canal (1 a 40 caracteres)",
                         "kit.json: «fuentes» lleva de 1 a 4 ids del catálogo",
                         "kit.json: la fuente «Teko» no está en el catálogo; sólo: teko, saira-black, saira-bold, russo, "
                         "orbitron, audiowide, exo2, exo2-cursiva, rajdhani-bold, rajdhani-semibold, sharetech, lilita, "
                         "fredoka, mrdafoe",
                         "kit.json: en «extra» falta «LOGO», el logotipo a medida en SVG"}));

    k = kit_bueno();
    // After trimming this is 39 characters, or 40 bytes because "ñ" takes two in UTF-8, so it
    // passes. With the four outer spaces counted it would go over the limit.
    k.json.nombre = "  " + std::string(38, 'n') + "ñ  ";
    // "Logo" doesn't stand in for LOGO, so it gives two findings: the missing key and the badly
    // written one. The limit is inclusive: 40000 characters pass and 40001 don't. The keys are
    // reported in sorted order, which puts GRANDE ahead of Logo although it is written after it.
    k.json.extra = {{"Logo", "<b>x</b>"}, {"GRANDE", std::string(40001, 'a')}, {"BIEN", std::string(40000, 'a')}};
    k.json.alertas = {{"raid", {std::string(41, 'r'), ""}}};
    // A sheet of nothing but spaces is reported as empty.
    k.estilo = "  ";
    EXPECT_EQ(comprobar_kit(k),
              (Hallazgos{"kit.json: el texto de la alerta «raid» pasa de 40 caracteres",
                         "kit.json: en «extra» falta «LOGO», el logotipo a medida en SVG",
                         "kit.json: extra «GRANDE» tiene 40001 caracteres; el máximo es 40000",
                         "kit.json: la clave de extra «Logo» va en MAYÚSCULAS, sin espacios", "estilo.css: está vacío"}));
}

TEST(ComprobarKit, LasPiezas) {
    Kit k = kit_bueno();
    k.piezas.erase("final");
    // A piece of only white space gets the same finding as one that isn't there, which is what the
    // erased "final" gives.
    k.piezas["charla"] = " \n ";
    // Placeholder names keep their case, so {{logo}} isn't LOGO, and each use is reported, here
    // twice. {{}} and {{a b}} aren't taken for placeholders and give nothing.
    k.piezas["pausa"] = "<p>{{logo}} {{}} {{a b}} {{logo}} OK</p>";
    // Neither the class nor the element is the one wanted here: "mensajes" in a <p> where a <div>
    // with "mensaje" is required.
    k.piezas["banner"] = "<div data-mensajes><p class=\"mensajes\"></p></div>";
    // The missing data-alerta doesn't cut the check short: the classes are still looked for in the
    // piece. "quien" is found, even without quotes, so only "tipo" and "detalle" are reported.
    k.piezas["alertas"] = "<div class=\"mapa\"><span class=quien></span></div>";
    // Three rules fail at once: a class kept for the body, no clock, and no visible text. The lone
    // "OK" among blanks isn't enough to count as text.
    k.piezas["empezamos"] = "<div class=\"capa fondo\">\n OK \t</div>";
    EXPECT_EQ(comprobar_pieza(k, todas()),
              (Hallazgos{
                  "empezamos.html: no uses las clases «capa» ni «pantalla» (son del body)",
                  "empezamos.html: falta un elemento con data-reloj (la cuenta atrás)",
                  "empezamos.html: sin script no se ve ningún texto; escribe los textos en el HTML",
                  "pausa.html: usa {{logo}} pero no está en el «extra» de kit.json",
                  "pausa.html: usa {{logo}} pero no está en el «extra» de kit.json",
                  "pausa.html: falta un elemento con data-reloj (la cuenta atrás)",
                  "final.html: falta",
                  "charla.html: falta",
                  "banner.html: falta el contenedor data-mensajes con un <div class=\"mensaje\"> dentro",
                  "alertas.html: falta el elemento con data-alerta",
                  "alertas.html: dentro de data-alerta falta un elemento con la clase «tipo»",
                  "alertas.html: dentro de data-alerta falta un elemento con la clase «detalle»",
              }));
    k = kit_bueno();
    // The length is that of the whole markup, not of the text: 5 for <div>, 60001 and 6 for </div>
    // make 60012.
    k.piezas["marco"] = "<div>" + std::string(60001, 'x') + "</div>";
    // "left" is fine in the ordinary rule and refused only inside the keyframes, where it appears
    // twice and is reported once.
    k.mas = {{"capas", "a{color:red;left:0} @keyframes mal{from{left:0}to{left:4px}}"}};
    EXPECT_EQ(comprobar_pieza(k, {Pieza::Marco}),
              (Hallazgos{"marco.html: 60012 caracteres; el máximo es 60000",
                         "mas.css (capas): @keyframes mal anima «left»; sólo transform y opacity"}));
    // With no pieces asked for, the oversized marco goes unmentioned, but the sheets in "mas" are
    // checked all the same.
    EXPECT_EQ(comprobar_pieza(k, {}), (Hallazgos{"mas.css (capas): @keyframes mal anima «left»; sólo transform y opacity"}));
}

TEST(ComprobarKit, LasHojasDeEstilo) {
    // Property names are compared without case, so "Opacity" is allowed. The two frames that move
    // "left" share one finding, because it names the animation and the property, not the frame.
    EXPECT_EQ(comprobar_css("estilo.css", "@keyframes latido { 0% { transform: scale(1); } 50% { Opacity: .5; left: 4px } "
                                          "90% { left: 2px } }"),
              Hallazgos{"estilo.css: @keyframes latido anima «left»; sólo transform y opacity"});
    // An embedded data: image is refused like any other url that isn't #id, with quotes and inner
    // spaces or without. The two bad ones give a single finding, and the filter's url(#sombra)
    // gives none.
    EXPECT_EQ(comprobar_css("estilo.css", ".a{background:url(data:image/png;base64,AAA)}.b{background:url( \"data:x\")}"
                                          ".c{filter:url(#sombra)}"),
              Hallazgos{"estilo.css: un url(…) que no es url(#id); las imágenes van en SVG en línea"});
    // One line can break several rules, and each is reported by itself, in this order.
    EXPECT_EQ(comprobar_css("estilo.css", "@import 'https://fonts.example/x.css';"),
              (Hallazgos{"estilo.css: lleva una dirección de internet; está prohibido",
                         "estilo.css: lleva fuentes de internet; está prohibido",
                         "estilo.css: lleva @import; está prohibido"}));
    // Being inside a CSS comment doesn't help: an HTML parser ends a <style> element at the first
    // </style> it meets, whatever the style sheet thinks of it. That is why comments are searched
    // too.
    EXPECT_EQ(comprobar_css("estilo.css", "/* </style><script> */ a{color:red}"),
              (Hallazgos{"estilo.css: lleva </style>; está prohibido",
                         "estilo.css: lleva texto de etiqueta («</…»), también en comentarios; en una hoja de estilo no "
                         "van etiquetas"}));
    // These are warnings, kept apart from the findings of comprobar_css. Spaces around the colon
    // don't hide a property. The ellipsis comes out first although the clock's rule is written
    // first, and the overflow-wrap of .o adds nothing because that rule isn't about the clock.
    EXPECT_EQ(avisos_css("mas.css (capas)", "[data-reloj]{ word-break : break-all } .t{text-overflow: ellipsis}"
                                            "@media (x){.o{overflow-wrap:anywhere}}"),
              (Hallazgos{"mas.css (capas): «text-overflow:ellipsis» corta el texto (en pantalla sale «pasen y…»); haz "
                         "que quepa entero: dos líneas, menos letra o más caja",
                         "mas.css (capas): el reloj (data-reloj) se puede partir y sale «05:0»; quítale "
                         "overflow-wrap/word-break y dale a su caja ancho para «00:00» entero"}));
    EXPECT_EQ(avisos_css("x", ".o{overflow-wrap:anywhere}"), Hallazgos{});
}

// What kit.txt would give back changed: a line that reads as a header or a
// fence once the kit is stored.
TEST(ComprobarKit, LoQueNoSeGuardaIgualNoPasa) {
    // The model's line: once the namespace is taken off it is a header.
    auto leido = leer_kit_json(
        "=== banner.html ===\n<div data-mensajes><div class=\"mensaje\"><p title=\"\n"
        "=== a === xmlns=\"http://www.w3.org/2000/svg\"\n\">x</p></div></div>\n",
        nullptr, {}, "");
    ASSERT_TRUE(leido);
    Kit k = kit_bueno();
    // The piece has to be the one leer_kit_json gave back. Written directly into the kit, the line
    // would still carry its xmlns and wouldn't yet look like a header.
    k.piezas["banner"] = leido->piezas.at("banner");
    const std::string no_se_guarda =
        ": no se guardaría tal cual en el kit (una línea se leería como cabecera «=== … ===» o valla «```», o sobran "
        "espacios en los extremos); cambia esa línea";
    EXPECT_EQ(comprobar_pieza(k, {Pieza::Banner}), Hallazgos{"banner.html" + no_se_guarda});

    k = kit_bueno();
    // Other ways to come back changed: a fence on its own line, a carriage return before the line
    // end, and in the extra sheet an indented header with four equals signs instead of three.
    k.piezas["final"] = "<p>Gracias\n```\npor ver</p>";
    k.piezas["charla"] = "<p>Charla\r\n</p>";
    k.mas = {{"capas", ".a{color:red}\n  ==== b ====  \n"}};
    EXPECT_EQ(comprobar_pieza(k, {Pieza::Final, Pieza::Charla}),
              (Hallazgos{"final.html" + no_se_guarda, "charla.html" + no_se_guarda, "mas.css (capas)" + no_se_guarda}));
    // A line of equals signs with no name between them is refused as well. This sheet belongs to
    // comprobar_kit, while those in "mas" are looked at by comprobar_pieza.
    k.estilo = ".a{color:red}\n=======";
    EXPECT_EQ(comprobar_kit(k), Hallazgos{"estilo.css" + no_se_guarda});
}

TEST(ComprobarKit, TieneClase) {
    // The class list is split at any white space, line breaks included, and compared without case,
    // as is the attribute's own name. Quotes may be double, single or absent.
    EXPECT_TRUE(tiene_clase("<b class='quien grande'>", "quien"));
    EXPECT_TRUE(tiene_clase("<b CLASS=quien>", "quien"));
    EXPECT_TRUE(tiene_clase("<b class=\"a\n  Quien\">", "quien"));
    EXPECT_FALSE(tiene_clase("<b class=\"mapa\">", "capa"));
    // The attribute is only recognised with its equals sign directly after the name, so the spaces
    // here make the answer false.
    EXPECT_FALSE(tiene_clase("<b class = \"capa\">", "capa"));
}

// Markup and CSS a model could write to get code or the network into OBS.
struct Hostil {
    // Shown when a case fails, but not just a label: the loop in MarcadoHostil picks out the case
    // called "nulo" by it.
    const char* nombre;
    const char* texto;
    const char* hallazgo;  // one finding that must be among those of limpiar_html
};

TEST(ComprobarKit, MarcadoHostil) {
    // The cases go by how HTML is really read. A ">" inside quotes doesn't end a tag; a form feed,
    // a slash or a closing quote can come before the next attribute; names ignore case. Values are
    // compared after resolving character references, so "&#106;avascript" is seen as "javascript"
    // and "u&#114;l(" as "url(". Tags and attributes outside the permitted set are refused even
    // when harmless, and presentation attributes such as mask or fill go through the CSS rules.
    const std::vector<Hostil> casos = {
        {"mayor que dentro de un valor", "<svg x=\">\" onload=alert(1)>", "p: el atributo «onload=» ejecuta código; está prohibido"},
        {"salto de página antes de onload", "<svg\fonload=alert(1)></svg>", "p: el atributo «onload=» ejecuta código; está prohibido"},
        {"barra entre atributos", "<div/onclick=x></div>", "p: el atributo «onclick=» ejecuta código; está prohibido"},
        {"atributo pegado a una comilla", "<div title=\"a\"onmouseover=x></div>", "p: el atributo «onmouseover=» ejecuta código; está prohibido"},
        {"mayúsculas y espacios", "<div ONLOAD = x></div>", "p: el atributo «onload=» ejecuta código; está prohibido"},
        {"manejador sin valor", "<div onfocus></div>", "p: el atributo «onfocus=» ejecuta código; está prohibido"},
        {"foreignObject", "<svg><foreignObject><div></div></foreignObject></svg>", "p: lleva <foreignObject>; está prohibido"},
        {"script en svg", "<svg><script>alert(1)</script></svg>", "p: lleva <script>; está prohibido"},
        {"enlace a fuera", "<a href=\"//evil.example/\">x</a>", "p: href=\"//evil.example/\" sale de la página; sólo vale un enlace dentro de ella (#id)"},
        {"javascript con referencias", "<a href=\"&#106;avascript&colon;x\">x</a>",
         "p: href=\"javascript:x\" sale de la página; sólo vale un enlace dentro de ella (#id)"},
        {"use a un archivo", "<svg><use xlink:href=\"file:///etc/passwd#a\"/></svg>",
         "p: xlink:href=\"file:///etc/passwd#a\" sale de la página; sólo vale un enlace dentro de ella (#id)"},
        {"datos en image", "<svg><image href=\"data:image/png;base64,AA\"/></svg>",
         "p: la etiqueta <image> no está permitida; usa HTML sencillo y SVG en línea"},
        {"animación que cambia un enlace", "<svg><a><set attributeName=\"href\" to=\"x\"/></a></svg>",
         "p: la etiqueta <set> no está permitida; usa HTML sencillo y SVG en línea"},
        {"url escondida con una referencia", "<svg><rect fill=\"u&#114;l(https://x/y)\"/></svg>",
         "p: un url(…) que no es url(#id); las imágenes van en SVG en línea"},
        {"src con espacios", "<svg><feImage src = \"x\"/></svg>", "p: lleva un atributo src= (las imágenes van en SVG o CSS); está prohibido"},
        {"estilo con url de fuera", "<div style=\"background:u\\72l(//x)\"></div>",
         "p: en style=\"…\": lleva una barra invertida fuera de una cadena; escribe los caracteres tal cual"},
        {"estilo con propiedad rara", "<div style=\"behavior:url(#x)\"></div>", "p: en style=\"…\": la propiedad «behavior» ejecuta código; está prohibida"},
        {"etiqueta sin cerrar", "<div class=\"a", "p: una etiqueta <div queda abierta (falta «>» o una comilla)"},
        {"elemento sin cerrar", "<svg><g>", "p: <g> queda sin cerrar"},
        {"cierre cruzado", "<b><i></b></i>", "p: </b> no cierra la última etiqueta abierta (<i>)"},
        {"comentario abrupto", "<!--><img src=x onerror=y>-->", "p: lleva un comentario mal escrito o <!…>; usa <!-- texto --> o quítalo"},
        {"cdata", "<svg><![CDATA[<img>]]></svg>", "p: lleva un comentario mal escrito o <!…>; usa <!-- texto --> o quítalo"},
        {"instrucción", "<?xml version=\"1.0\"?>", "p: lleva «<?»; está prohibido"},
        {"nulo", "<div>\0</div>", "p: lleva un carácter nulo; está prohibido"},
        {"html fuera de svg", "<svg><p>x</p></svg>", "p: <p> no va dentro de <svg>"},
        {"svg fuera de svg", "<path d=\"M0\"/>", "p: <path> sólo va dentro de <svg>"},
        {"div autocerrado", "<div/>", "p: <div/> no se cierra así en HTML; escribe <div></div>"},
        {"iframe", "<iframe srcdoc=\"x\"></iframe>", "p: lleva <iframe>; está prohibido"},
        {"atributo desconocido", "<div formaction=\"x\"></div>", "p: el atributo «formaction» no está permitido en <div>"},
        {"textarea", "<textarea><script></textarea>", "p: la etiqueta <textarea> no está permitida; usa HTML sencillo y SVG en línea"},
        {"math", "<math><mi>x</mi></math>", "p: la etiqueta <math> no está permitida; usa HTML sencillo y SVG en línea"},
        // The page's own settings block is found by its id.
        {"ajustes de la página", "<div id=\"david-config\" class=\"cfg\">{\"minutos\":1}</div>",
         "p: el id «david-config» es de la página de david; usa otro que no empiece por «david»"},
        {"id reservado en svg, escrito de otra forma", "<svg><g id=\" DAVID-mirar\"></g></svg>",
         "p: el id « DAVID-mirar» es de la página de david; usa otro que no empiece por «david»"},
        {"id reservado con referencias", "<p id=\"&#100;avid-config\">x</p>",
         "p: el id «david-config» es de la página de david; usa otro que no empiece por «david»"},
        // A presentation attribute is CSS: the same functions as in a style sheet.
        {"image-set en mask", "<svg><rect mask=\"image-set('x.png' 1x)\"/></svg>",
         "p: en mask=\"…\": la función image-set() no está permitida"},
        {"-webkit-image-set en mask", "<svg><rect mask=\"-webkit-image-set('x.png' 1x)\"/></svg>",
         "p: en mask=\"…\": la función -webkit-image-set() no está permitida"},
        {"cross-fade en mask", "<svg><rect mask=\"cross-fade(url(#a), url(#b), 50%)\"/></svg>",
         "p: en mask=\"…\": la función cross-fade() no está permitida"},
        {"image-set en fill con mayúsculas", "<svg><rect FILL=\"Image-Set(x 1x)\"/></svg>",
         "p: en fill=\"…\": la función image-set() no está permitida"},
        {"barra en un atributo de svg", "<svg><rect clip-path=\"\\75rl(x)\"/></svg>",
         "p: en clip-path=\"…\": lleva una barra invertida fuera de una cadena; escribe los caracteres tal cual"},
    };
    for (const auto& c : casos) {
        // Measuring a C string stops at the null character, so the "nulo" case would lose its
        // point: "<div>\0</div>" measures 5. Adding 7, one for the null and 6 for "</div>", gives
        // the full 12. If that literal changes, this number has to change with it.
        const std::string texto(c.texto, std::char_traits<char>::length(c.texto) + (std::string_view(c.nombre) == "nulo" ? 7 : 0));
        const auto h = limpiar_html("p", texto, Modo::Marcado);
        // The search is for the complete text of the finding, prefix included, so rewording a
        // message means updating the table. Extra findings don't fail a case, and the printed list
        // shows them when the expected one is absent.
        EXPECT_NE(std::find(h.begin(), h.end(), c.hallazgo), h.end())
            << c.nombre << ":\n  " << ::testing::PrintToString(h);
    }
    // One event-handler finding however many handlers there are; button= and son= give none.
    const auto h = limpiar_html("p", "<div onclick=a onmouseover=b>son=</div>", Modo::Marcado);
    // The exact list is compared here, so the one finding names the first handler in the text, and
    // the "son=" between the tags adds nothing.
    EXPECT_EQ(h, Hallazgos{"p: el atributo «onclick=» ejecuta código; está prohibido"});
    EXPECT_EQ(marcado::primer_manejador("<p>son=x</p><div data-button=1></div>"), "");
    // HTTPS in capitals is an address wherever it stands.
    EXPECT_EQ(limpiar_html("p", "<p>HTTPS://x</p>", Modo::Marcado),
              Hallazgos{"p: lleva una dirección de internet; está prohibido"});
}

TEST(ComprobarKit, HojasHostiles) {
    // Here the escape "\72 " is CSS for "r", which would turn the text into url(. The backslash
    // itself is refused outside strings, so nothing has to be decoded first. Rules, functions and
    // properties are checked by name, and values also inside custom properties such as --f.
    // Unclosed comments and braces are findings too, since they could swallow whatever follows the
    // sheet.
    const std::vector<Hostil> casos = {
        {"url escrita con escapes", ".a{background:u\\72 l(//x)}", "h: lleva una barra invertida fuera de una cadena; escribe los caracteres tal cual"},
        {"image-set", ".a{background:image-set('x.png' 1x)}", "h: la función image-set() no está permitida"},
        {"src() de fuentes", "@font-face{font-family:x;src:local(y)}", "h: la regla @font-face no está permitida"},
        {"import sin arroba visible", "@IMPORT 'x';", "h: lleva @import; está prohibido"},
        {"binding", ".a{-moz-binding:url(#x)}", "h: la propiedad «-moz-binding» ejecuta código; está prohibida"},
        {"propiedad desconocida", ".a{offset-path:path('M0')}", "h: la propiedad «offset-path» no está permitida"},
        {"url sin comillas tras comentario", ".a{background:url(/*x*/https://y)}", "h: lleva una dirección de internet; está prohibido"},
        {"comentario abierto", ".a{color:red}/*", "h: deja abierto un comentario, una cadena o un url(; ciérralo"},
        {"llave sin cerrar", ".a{color:red", "h: deja una llave «{» sin cerrar"},
        {"url en una variable", ".a{--f:url(x.png)}", "h: un url(…) que no es url(#id); las imágenes van en SVG en línea"},
        {"namespace", "@namespace url(#x);", "h: la regla @namespace no está permitida"},
        // The photo copy once looked for "</head>" in the page and found this one.
        {"cabeza en un comentario", "/* </head> */ <img src=x>",
         "h: lleva texto de etiqueta («</…»), también en comentarios; en una hoja de estilo no van etiquetas"},
        {"etiqueta en una cadena", ".a::after{content:'<b>'}",
         "h: lleva texto de etiqueta («<b…»), también en comentarios; en una hoja de estilo no van etiquetas"},
    };
    for (const auto& c : casos) {
        const auto h = comprobar_css("h", c.texto);
        // As with the markup, one expected finding has to be present and others may come with it;
        // the "h" at its start is the name passed to comprobar_css.
        EXPECT_NE(std::find(h.begin(), h.end(), c.hallazgo), h.end()) << c.nombre << ":\n  " << ::testing::PrintToString(h);
    }
}

}  // namespace

}  // namespace unidad_estudio_a_medida_comprobar_test
