// The page of a kit design: its head, the embedded fonts, the configuration,
// the filled markup, the content policy and the photo copies.

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "estudio/a_medida/fuentes.hpp"
#include "estudio/a_medida/pagina.hpp"
#include "estudio/disenos/pagina.hpp"
#include "lib/base/archivos.hpp"
#include "soporte/carpeta_temporal.hpp"

namespace unidad_estudio_a_medida_pagina_test {

namespace fs = std::filesystem;
using namespace estudio::a_medida;
using estudio::disenos::Datos;
using estudio::disenos::Pieza;

namespace {

// Builds pages from small kits and compares the resulting HTML, font rules and JSON configuration
// with exact text or with values worked out separately. A kit and a Datos go into html_pieza,
// which puts style, markup, configuration and script into one document; configuracion_kit is also
// called directly to see how values are cleaned. The policy test recomputes the script hash with
// OpenSSL, so page and policy have to agree on the same bytes. config_de cuts the configuration
// out of a page up to the first closing script tag, as a browser would, and expects the opening
// tag to be there.
nlohmann::json config_de(const std::string& pagina) {
    const std::string abre = "<script id=\"david-config\" type=\"application/json\">";
    const auto a = pagina.find(abre) + abre.size();
    return nlohmann::json::parse(pagina.substr(a, pagina.find("</script>", a) - a));
}

TEST(PaginaKit, CabezaYCuerpo) {
    Kit k;
    k.json.nombre = "Lía <&\"";
    k.json.extra = {{"LOGO", "<svg><b>&amp;</b></svg>"}};
    k.estilo = ".a{}";
    // The sheets are given as z, b but come out as b, z: key order decides, not the order of
    // insertion.
    k.mas = {{"z", ".z{}"}, {"b", ".b{}"}};
    // The name is escaped, while LOGO is inserted as raw markup and its &amp; is not escaped
    // again. A placeholder with inner spaces or with an unknown name stays as it is.
    k.piezas = {{"marco", "<p>{{NOMBRE}} {{ LOGO }} {{LOGO}} {{OTRO}}</p>"}};
    Datos d;
    d.ingles = true;
    const auto p = html_pieza(Pieza::Marco, k, d);
    const std::string cabeza =
        "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"" + politica_de_pagina() + "\">\n"
        "<meta name=\"viewport\" content=\"width=640, height=360\">\n<meta name=\"generator\" content=\"david\">\n"
        "<title>Lía &lt;&amp;&quot; · Camera Frame</title>\n<style>\n"
        "*,*::before,*::after{box-sizing:border-box;margin:0;padding:0}html,body{width:1920px;height:1080px;overflow:"
        "hidden}body[data-diseno=marco]{width:640px;height:360px}body.capa{background:transparent}[data-alerta]."
        "oculta{opacity:0}.a{}\n.b{}\n.z{}</style>\n</head>\n<body class=\"capa\" data-diseno=\"marco\" data-kit=\"kit\">\n"
        "<p>Lía &lt;&amp;&quot; {{ LOGO }} <svg><b>&amp;</b></svg> {{OTRO}}</p>\n<script id=\"david-config\"";
    // Only the head and the start of the body are compared; the configuration that follows has its
    // own test.
    EXPECT_EQ(p.substr(0, cabeza.size()), cabeza);
    EXPECT_TRUE(p.ends_with("</script>\n</body>\n</html>\n"));

    const auto e = html_pieza(Pieza::Empezamos, Kit{}, Datos{});
    EXPECT_NE(e.find("<meta name=\"viewport\" content=\"width=1920, height=1080\">"), std::string::npos);
    // A kit without this piece still gives a full page: the empty markup leaves just a blank line
    // between the body tag and the script.
    EXPECT_NE(e.find("<body class=\"pantalla\" data-diseno=\"empezamos\" data-kit=\"kit\">\n\n<script"), std::string::npos);
}

TEST(PaginaKit, LaPoliticaDejaSoloElGuionDeLaPagina) {
    const auto& pol = politica_de_pagina();
    EXPECT_TRUE(pol.starts_with("default-src 'none'; script-src 'sha256-")) << pol;
    for (const char* parte : {"style-src 'unsafe-inline'", "img-src data:", "font-src data:", "base-uri 'none'", "form-action 'none'"})
        EXPECT_NE(pol.find(parte), std::string::npos) << parte;
    const auto guion = estudio::disenos::guion_comportamiento();
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(guion.data(), guion.size(), d, &n, EVP_sha256(), nullptr);
    // A SHA-256 digest has 32 bytes, which make 44 base64 characters and a closing null, 45 in
    // all. The null lets the buffer be read as a C string below.
    unsigned char b64[64];
    EVP_EncodeBlock(b64, d, static_cast<int>(n));
    EXPECT_NE(pol.find("'sha256-" + std::string(reinterpret_cast<char*>(b64)) + "'"), std::string::npos);
    // The script the page runs is exactly the hashed text.
    const auto p = html_pieza(Pieza::Pausa, Kit{}, Datos{});
    // Browsers hash the exact text between the tags, so even one added line break would make the
    // policy block the script.
    EXPECT_NE(p.find("<script>" + std::string(guion) + "</script>"), std::string::npos);
}

TEST(PaginaKit, Fuentes) {
    const auto& cat = catalogo_fuentes();
    for (const auto& f : cat) {
        SCOPED_TRACE(std::string(f.id));
        ASSERT_GT(f.woff.size(), 1000u);
        // The length is given because the literal contains null bytes; without it the view would
        // end after the first four characters.
        EXPECT_EQ(f.woff.substr(0, 8), std::string_view("wOFF\0\1\0\0", 8));  // WOFF 1.0 with TrueType outlines
        EXPECT_LT(f.woff.size(), 64u * 1024);
    }
    EXPECT_EQ(fuente_del_catalogo("exo2-cursiva")->estilo, "italic");
    // The lookup goes by id and is case-sensitive, so teko would be found where Teko is not.
    EXPECT_EQ(fuente_del_catalogo("Teko"), nullptr);

    Kit k;
    EXPECT_NE(html_pieza(Pieza::Final, k, Datos{}).find("<style>\n*,"), std::string::npos);
    k.json.fuentes = {"nada"};
    EXPECT_EQ(reglas_de_fuentes(k), "");
    // An unknown id is skipped, and a repeated one gives its rule again.
    k.json.fuentes = {"russo", "nada", "russo"};
    const auto reglas = reglas_de_fuentes(k);
    const std::string una = "@font-face{font-family:'Russo One';src:url(data:font/woff;base64,";
    EXPECT_TRUE(reglas.starts_with(una));
    EXPECT_NE(reglas.find(") format('woff');font-weight:400;font-style:normal;font-display:block}@font-face{"), std::string::npos);
    // Two equal rules of length n with nothing between them make 2n, so the second one starts at
    // n, exactly half. Searching from 1 steps over the first.
    EXPECT_EQ(reglas.find(una, 1), reglas.size() / 2);
}

TEST(PaginaKit, Configuracion) {
    Kit k;
    // Messages 1 and 4 are blank and get dropped, which leaves 10 of 12 and moves m2 to index 1.
    // The others are longer than 120 characters and are cut to 100.
    for (int i = 0; i < 12; ++i) k.json.mensajes.push_back(i == 1 || i == 4 ? "   " : "m" + std::to_string(i) + std::string(120, 'x'));
    k.json.sonido.onda = "Square";
    // The notes 30 and 6000 are out of range and go first; then the list is cut to three, which
    // drops 783.99. Cutting before filtering would leave only 440.
    k.json.sonido.notas = {{"chico", {30, 440, 6000, 523.25, 659.25, 783.99}}, {"medio", {100}}};
    k.json.sonido.dura = 10;
    k.json.sonido.paso = 0;
    k.json.sonido.volumen = -1;
    // An alert needs both a type and an icon, so sub (blank type) and otro (empty icon) disappear.
    // The icon of raid is shortened to its first symbol.
    k.json.alertas = {{"sub", {"  ", "x"}}, {"raid", {"¡Raid!", "⚔️🔥🔥"}}, {"otro", {"x", ""}}};
    Datos d;
    d.titulo = "T";
    d.subtitulo = "S";
    const auto c = configuracion_kit(Pieza::Empezamos, k, estudio::disenos::limpiar_datos(d));
    ASSERT_EQ(c["mensajes"].size(), 10u);
    EXPECT_EQ(c["mensajes"][0].get<std::string>().size(), 100u);
    EXPECT_EQ(c["mensajes"][1].get<std::string>().substr(0, 2), "m2");
    EXPECT_EQ(c["minutos"], 5);
    EXPECT_EQ(c["segundosAlerta"], 7);
    EXPECT_EQ(c["titulo"], "T");
    EXPECT_EQ(c["subtitulo"], "S");
    // Numbers are brought into range rather than refused: 10 becomes 3.0, 0 becomes 0.02 and -1
    // becomes 0.0. The wave name Square, with a capital, falls back to triangle, and a size
    // without notes gets an empty list.
    EXPECT_EQ(c["sonidoKit"], nlohmann::json::parse(R"({"dura":3.0,"notas":{"chico":[440.0,523.25,659.25],"grande":[],
        "medio":[100.0]},"onda":"triangle","paso":0.02,"volumen":0.0})"));
    EXPECT_EQ(c["tiposAlerta"], nlohmann::json::parse(R"({"raid":{"icono":"⚔️","nivel":"grande","tipo":"¡Raid!"}})"));

    d.minutos = 12;
    d.mensajes = {"propio"};
    const auto f = configuracion_kit(Pieza::Final, k, estudio::disenos::limpiar_datos(d));
    // The final screen has no countdown, so the 12 minutes in the data are ignored here, and the
    // user's own messages replace those of the kit.
    EXPECT_EQ(f["minutos"], 0);
    EXPECT_EQ(f["mensajes"], nlohmann::json::array({"propio"}));
    EXPECT_FALSE(configuracion_kit(Pieza::Banner, k, d).contains("titulo"));

    // A message that closes the script element stays inside it.
    Kit m;
    m.json.mensajes = {"</script><script>alert(1)</script>"};
    const auto p = html_pieza(Pieza::Banner, m, Datos{});
    // The parsed value is unchanged though the raw closing tag is not in the page: it is escaped
    // inside the JSON. Left raw, it would end the element early and this parse would fail.
    EXPECT_EQ(config_de(p)["mensajes"][0], "</script><script>alert(1)</script>");
    EXPECT_EQ(p.find("</script><script>alert"), std::string::npos);
}

class CopiasFotos : public unidad::CarpetaTemporal {};

TEST_F(CopiasFotos, SieteConLaHojaDeFotos) {
    Kit k;
    k.piezas = {{"charla", "<p>hola</p>"}};
    // The copy once put its sheet in front of this one too, which made the
    // markup after it live elements of the head.
    k.estilo = "/* </head> */ <img src=x onerror=alert(1)> .a{}";
    // Neither fotos nor uno is created by the test; the writer has to make the nested folder.
    auto r = copias_para_fotos(dir / "fotos" / "uno", k, Datos{});
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->size(), 7u);
    const auto pagina = lib::leer_archivo(dir / "fotos" / "uno" / "charla.html").valor();
    EXPECT_NE(pagina.find("<style id=\"david-mirar\">" + std::string(hoja_para_fotos()) + "</style>\n</head>"), std::string::npos);
    // The sheet must come after the page's own style and before the real end of the head, not at
    // the </head> written inside the kit's comment.
    EXPECT_NE(pagina.find("</style>\n<style id=\"david-mirar\">" + std::string(hoja_para_fotos()) + "</style>\n</head>\n<body"),
              std::string::npos);
    // First and last match at the same place means that the sheet was put in once.
    EXPECT_EQ(pagina.find("david-mirar"), pagina.rfind("david-mirar"));

    ASSERT_TRUE(lib::escribir_archivo_atomico(dir / "archivo", "x"));
    // No folder can be made under a plain file, so the call has to return an error.
    EXPECT_FALSE(copias_para_fotos(dir / "archivo" / "dentro", k, Datos{}));
}

}  // namespace

}  // namespace unidad_estudio_a_medida_pagina_test
