// The kit text reader, the loader, the stored kit text and saving a kit.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "estudio/a_medida/guardar.hpp"
#include "estudio/a_medida/kit.hpp"
#include "estudio/a_medida/pagina.hpp"
#include "fakes/modelo/kit_guion.hpp"
#include "lib/base/archivos.hpp"
#include "soporte/carpeta_temporal.hpp"

namespace unidad_estudio_a_medida_kit_test {

namespace fs = std::filesystem;
using namespace estudio::a_medida;
using estudio::disenos::Datos;

namespace {

// Feeds hand-written block texts to the kit reader and compares the parsed kit or the list of
// problems, then sends whole kits through texto_kit and escribir_kit and reads them back.
// leer_bien and leer_mal wrap the reader, so a result of the wrong kind is reported there and the
// test still gets a value to compare. The disk tests rest on the text tests, since cargar_kit
// rebuilds the kit from the stored kit.txt. Within a disk test the order of the saves matters,
// because a save can replace kit.anterior with the kit already there.
const std::vector<std::string> kTodos = {"kit.json",    "estilo.css",  "empezamos.html", "pausa.html", "final.html",
                                         "charla.html", "banner.html", "marco.html",     "alertas.html"};

// The expectation is not fatal: after a failed read the caller gets an empty Kit and goes on, so
// its own comparisons fail too, and a lookup with at() throws.
Kit leer_bien(std::string_view texto, const Kit* base = nullptr, std::vector<std::string> requeridos = {},
              std::string_view grupo = "") {
    auto r = leer_kit_json(texto, base, requeridos, grupo);
    EXPECT_TRUE(r) << (r ? "" : r.error().front());
    return r ? *r : Kit{};
}

// Gives an empty list when the read unexpectedly succeeds, so callers check the size with
// ASSERT_EQ before they index into it.
Problemas leer_mal(std::string_view texto, std::vector<std::string> requeridos, const Kit* base = nullptr) {
    auto r = leer_kit_json(texto, base, requeridos, "");
    EXPECT_FALSE(r);
    return r ? Problemas{} : r.error();
}

TEST(KitTexto, BloquesSinProsaNiVallasYConCabecerasFlexibles) {
    const auto k = leer_bien(
        "Aquí tienes tu kit:\n=== kit.json ===\n```json\n{\"nombre\":\"Lía\"}\n```\n"
        "  ==== estilo.css ====  \r\nbody{color:red}\r\n== pausa.html ==\n=== Estilo.css ===\nignorado\n"
        "=== pausa.html ===\n\n  <div>\n    <p>uno</p>\n  </div>\n\n=== pausa.html ===\n<p>segunda</p>\n");
    EXPECT_EQ(k.json.nombre, "Lía");
    // Four equals signs, outer spaces and a carriage return still make a header, but two equals
    // signs do not, so that line stays in the style. Names are case-sensitive: the text under
    // Estilo.css does not end up in estilo.css.
    EXPECT_EQ(k.estilo, "body{color:red}\n== pausa.html ==");
    // Of two blocks with the same name the later one wins.
    EXPECT_EQ(k.piezas.at("pausa"), "<p>segunda</p>");
    // Trimming works on the block as a whole: the blank lines and the indent before the first tag
    // go, while the inner lines keep theirs. A line of equals signs alone is a header with an
    // empty name, so z lands under the empty key.
    const auto bloques = bloques_de_texto("=== a ===\n\n  <div>\n    x\n  </div>\n\n======= \nz");
    EXPECT_EQ(bloques.at("a"), "<div>\n    x\n  </div>");
    EXPECT_EQ(bloques.at(""), "z");
}

TEST(KitTexto, ElJsonDelKit) {
    // The object is picked out of the prose around it, and the unknown key is ignored rather than
    // refused.
    const auto k = leer_bien("=== kit.json ===\nEl kit: {\"nombre\":\"A\",\"raro\":1} y ya está.");
    EXPECT_EQ(k.json.nombre, "A");
    EXPECT_EQ(k.json.sonido, Sonido{});
    EXPECT_EQ(k.json.sonido.onda, "triangle");
    EXPECT_DOUBLE_EQ(k.json.sonido.volumen, 0.16);

    // Records also as arrays; a repeated key in a map keeps the later value.
    const auto a = leer_bien(
        "=== kit.json ===\n{\"alertas\":{\"sub\":[\"Sub\",\"★\"],\"sub\":{\"tipo\":\"Nuevo\"}},"
        "\"sonido\":[\"sine\",{\"chico\":[440]},0.1],\"extra\":{\"LOGO\":\"<svg xmlns=\\\"http://www.w3.org/2000/svg\\\"></svg>\"}}");
    // The first sub is an array and the second an object; the tipo of the second one shows that
    // both forms are accepted and that the later one replaces the earlier.
    EXPECT_EQ(a.json.alertas.at("sub").tipo, "Nuevo");
    EXPECT_EQ(a.json.sonido.onda, "sine");
    // In the array form the position decides the field: wave, notes, then step, so 0.1 is the step
    // and not the volume.
    EXPECT_DOUBLE_EQ(a.json.sonido.paso, 0.1);
    EXPECT_EQ(a.json.extra.at("LOGO"), "<svg></svg>");

    struct Caso {
        const char* nombre;
        const char* bloque;
        // Only the start of the message is compared, because what follows it is detail about the
        // particular parse error.
        const char* empieza;
    };
    // A key given twice is an error in the record itself, unlike in the alert map above. The extra
    // closing brace is not cut off but makes the JSON invalid, and a closing brace that comes
    // before the opening one counts as no object at all.
    for (const auto& c : std::vector<Caso>{
             {"llave de más", "{\"nombre\":\"A\"}}", "kit.json no es un JSON válido: "},
             {"clave dos veces", "{\"nombre\":\"A\",\"nombre\":\"B\"}", "kit.json no es un JSON válido: "},
             {"tipo malo", "{\"fuentes\":\"teko\"}", "kit.json no es un JSON válido: "},
             {"sin llaves", "nombre: A", "kit.json no trae un objeto JSON"},
             {"llave al revés", "} {", "kit.json no trae un objeto JSON"},
         }) {
        const auto p = leer_mal(std::string("=== kit.json ===\n") + c.bloque, {});
        // Has to be fatal, because p[0] is read next.
        ASSERT_EQ(p.size(), 1u) << c.nombre;
        EXPECT_TRUE(p[0].starts_with(c.empieza)) << c.nombre << ": " << p[0];
    }
    const auto p = leer_mal("=== kit.json ===\n{\"nombre\":1}", {"kit.json"});
    // With no base kit to fall back on, an unreadable kit.json is reported twice: first the
    // reading error with its position, then the required block as missing.
    ASSERT_EQ(p.size(), 2u);
    EXPECT_NE(p[0].find("line 1 column"), std::string::npos) << p[0];
    EXPECT_EQ(p[1], "falta el bloque «=== kit.json ===»");
}

TEST(KitTexto, BloquesQueFaltan) {
    // Problems come in the order of the required list, one for each missing block.
    EXPECT_EQ(leer_mal("", {"kit.json", "estilo.css", "pausa.html"}),
              (Problemas{"falta el bloque «=== kit.json ===»", "falta el bloque «=== estilo.css ===»",
                         "falta el bloque «=== pausa.html ===»"}));
    // A style block of blanks counts as missing, but an empty HTML block counts as present. That
    // difference lets a kit without some piece be stored and read again.
    EXPECT_EQ(leer_mal("=== estilo.css ===\n   \n=== alertas.html ===\n", {"estilo.css", "alertas.html"}),
              (Problemas{"falta el bloque «=== estilo.css ===»"}));
}

TEST(KitTexto, SobreUnKitAnterior) {
    Kit base;
    base.json.nombre = "Lía";
    base.json.fuentes = {"teko"};
    base.estilo = "a{}";
    base.mas = {{"capas", "b{}"}};
    base.piezas = {{"pausa", "<p>x</p>"}};

    // kit.json is required but not in this text; the base already has a name, and that satisfies
    // the requirement.
    auto k = leer_bien("=== marco.html ===\n<div>m</div>", &base, {"kit.json", "marco.html"});
    EXPECT_EQ(k.piezas.at("marco"), "<div>m</div>");
    EXPECT_EQ(k.piezas.at("pausa"), "<p>x</p>");
    // The new piece went into a copy, so the base still holds its single piece.
    EXPECT_EQ(base.piezas.size(), 1u);

    k = leer_bien("=== kit.json ===\n{\"nombre\":\"Otro\"}", &base);
    EXPECT_EQ(k.json.nombre, "Otro");
    // A new kit.json replaces the old one whole. Fields it leaves out go back to their defaults
    // and are not taken from the base, while style and pieces stay.
    EXPECT_TRUE(k.json.fuentes.empty());
    EXPECT_EQ(k.estilo, "a{}");
    EXPECT_EQ(k.mas, base.mas);

    // A broken kit.json over a named base gives only its reading problem.
    EXPECT_EQ(leer_mal("=== kit.json ===\n{", {"kit.json"}, &base).size(), 1u);

    // The group only chooses the key under which mas.css is kept; with an empty group the key is
    // otros.
    EXPECT_EQ(leer_bien("=== mas.css ===\nc{}", &base, {}, "aperturas").mas.at("aperturas"), "c{}");
    EXPECT_EQ(leer_bien("=== mas.css ===\nc{}", &base).mas.at("otros"), "c{}");
    // With a group, a new estilo.css leaves the extra sheets alone; without one it starts the
    // style afresh and drops them.
    EXPECT_EQ(leer_bien("=== estilo.css ===\nd{}", &base, {}, "capas").mas, base.mas);
    EXPECT_TRUE(leer_bien("=== estilo.css ===\nd{}", &base).mas.empty());
}

TEST(KitTexto, QuitarXmlnsSoloLosDelEstandar) {
    // Both kinds of quotes and the prefixed xlink form are matched, and the space before the
    // attribute goes too, which leaves a bare tag. Any other address must stay as written.
    EXPECT_EQ(quitar_xmlns("<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink=\"http://www.w3.org/1999/xlink\">"),
              "<svg>");
    EXPECT_EQ(quitar_xmlns("<svg xmlns=\"http://otra\">"), "<svg xmlns=\"http://otra\">");
}

// The sample holds what a careless writer would spoil: accents, an ampersand and angle brackets in
// the name, fractional notes, quotes inside the SVG and two extra sheets.
Kit kit_completo() {
    Kit k;
    k.json.nombre = "Lía & <Co>";
    k.json.fuentes = {"teko", "exo2"};
    k.json.alertas = {{"sub", {"Nuevo sub", "★"}}};
    k.json.mensajes = {"Hola"};
    k.json.sonido.notas = {{"chico", {440, 523.25}}};
    k.json.sonido.paso = 0.1;
    k.json.extra = {{"LOGO", "<svg viewBox=\"0 0 10 10\"><circle r=\"4\"/></svg>"}};
    k.json.porque = "Porque sí";
    k.estilo = "body{color:#fff}";
    k.mas = {{"aperturas", ".a{opacity:1}"}, {"capas", ".c{opacity:.5}"}};
    for (auto p : estudio::disenos::kPiezas) {
        const std::string id(estudio::disenos::id_pieza(p));
        // The markup has inner line breaks and indents but no blanks at its ends, since the reader
        // trims those and the round trip would no longer be equal.
        k.piezas[id] = "<div class=\"" + id + "\">\n  <p>{{NOMBRE}}</p>\n</div>";
    }
    return k;
}

TEST(KitTexto, ElTextoGuardadoSeLeeIgual) {
    const Kit k = kit_completo();
    const std::string texto = texto_kit(k);
    EXPECT_TRUE(texto.starts_with("=== kit.json ===\n{\n  \"nombre\": \"Lía & <Co>\",\n  \"fuentes\": [\n"));
    // The extra sheets follow the main style in key order, one per line, inside the same block.
    // That is why the kit read back has a longer estilo and an empty mas.
    EXPECT_NE(texto.find("\n=== estilo.css ===\nbody{color:#fff}\n.a{opacity:1}\n.c{opacity:.5}\n=== empezamos.html ===\n"),
              std::string::npos);
    EXPECT_TRUE(texto.ends_with("=== alertas.html ===\n<div class=\"alertas\">\n  <p>{{NOMBRE}}</p>\n</div>\n"));
    const auto leido = leer_bien(texto, nullptr, kTodos);
    EXPECT_EQ(leido.json, k.json);
    EXPECT_EQ(leido.piezas, k.piezas);
    EXPECT_EQ(leido.estilo, "body{color:#fff}\n.a{opacity:1}\n.c{opacity:.5}");
    EXPECT_TRUE(leido.mas.empty());

    Kit sin_pieza = k;
    sin_pieza.piezas.erase("charla");
    // A kit without charla still writes its header with nothing under it, so the required block is
    // found and the piece comes back as an empty string.
    EXPECT_EQ(leer_bien(texto_kit(sin_pieza), nullptr, kTodos).piezas.at("charla"), "");
}

// Every kit fixture survives its own file: kit.txt read back gives the same
// kit (its extra style sheets joined into estilo.css), and storing that kit
// again gives the same text.
TEST(KitTexto, LosKitsDePruebaVuelvenIgualesDeKitTxt) {
    using namespace prueba::kit_guion;
    Kit guion;
    for (const auto& [parte, grupo] : std::vector<std::pair<std::string, std::string>>{
             {kSistema, ""}, {kAperturas, "aperturas"}, {kCierres, "cierres"}, {kCapas, "capas"}}) {
        // The kit being built is also the base of the read. The new kit is complete before it is
        // assigned, so the base is not changed while it is being read.
        guion = leer_bien(parte, &guion, {}, grupo);
    }
    // Makes sure this kit has an extra sheet, or the joining of styles below would not be tried on
    // it.
    ASSERT_EQ(guion.mas.size(), 1u);
    for (const Kit& k : {kit_completo(), guion}) {
        const std::string texto = texto_kit(k);
        const Kit leido = leer_bien(texto, nullptr, kTodos);
        EXPECT_EQ(leido.json, k.json) << k.json.nombre;
        EXPECT_EQ(leido.piezas, k.piezas) << k.json.nombre;
        EXPECT_EQ(leido.estilo, css_del_kit(k)) << k.json.nombre;
        EXPECT_TRUE(leido.mas.empty());
        EXPECT_EQ(texto_kit(leido), texto) << k.json.nombre;
        // Ties the predicate to the proof above: pieces that came back equal must also be accepted
        // by se_guarda_igual.
        for (const auto& [id, pieza] : k.piezas) EXPECT_TRUE(se_guarda_igual(pieza)) << id;
    }
}

class GuardarKit : public unidad::CarpetaTemporal {
protected:
    fs::path disenos() const { return dir / "disenos"; }
    std::string leer(const fs::path& p) { return lib::leer_archivo(p).valor(); }
};

TEST_F(GuardarKit, SeGuardaYSeCarga) {
    EXPECT_FALSE(cargar_kit(disenos()));
    // The values are given by position; the text of origen.json checked below shows which field
    // each one fills.
    Origen o{"una ficha", "modelo-x", "low", 1700000000, 0.25, 2, "sin mirar: prueba"};
    auto r = escribir_kit(disenos(), kit_completo(), Datos{}, o, Anterior::Guardar);
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->size(), 7u);
    EXPECT_EQ(r->front().second, disenos() / "kit" / "empezamos.html");
    // Asking to keep the previous kit does nothing on the first save, when there is none.
    EXPECT_FALSE(fs::exists(disenos() / "kit.anterior"));
    EXPECT_EQ(leer(disenos() / "kit" / "origen.json"),
              "{\n  \"ficha\": \"una ficha\",\n  \"modelo\": \"modelo-x\",\n  \"esfuerzo\": \"low\",\n  \"cuando\": "
              "1700000000,\n  \"dolares\": 0.25,\n  \"intentos\": 2,\n  \"revision\": \"sin mirar: prueba\"\n}");

    auto cargado = cargar_kit(disenos());
    ASSERT_TRUE(cargado);
    EXPECT_EQ(cargado->origen, o);
    EXPECT_EQ(cargado->kit.piezas, kit_completo().piezas);

    // A broken origen.json gives the default one; a kit.txt without a design gives nothing.
    ASSERT_TRUE(lib::escribir_archivo_atomico(disenos() / "kit" / "origen.json", "no es json"));
    ASSERT_TRUE(cargar_kit(disenos()));
    EXPECT_EQ(cargar_kit(disenos())->origen, Origen{});
    Kit sin_charla = kit_completo();
    std::string texto = texto_kit(sin_charla);
    // The header is 19 characters long (4 + 11 + 4), so only it is swapped and its line break
    // stays. The markup now belongs to an unknown block and charla is missing.
    texto.replace(texto.find("=== charla.html ==="), 19, "=== otra.html ===");
    ASSERT_TRUE(lib::escribir_archivo_atomico(disenos() / "kit" / "kit.txt", texto));
    EXPECT_FALSE(cargar_kit(disenos()));
    // The bytes FF and FE never occur in UTF-8; the loader must answer with no kit.
    ASSERT_TRUE(lib::escribir_archivo_atomico(disenos() / "kit" / "kit.txt", "\xff\xfe=== kit.json ==="));
    EXPECT_FALSE(cargar_kit(disenos()));
}

TEST_F(GuardarKit, SoloUnKitNuevoGuardaElAnterior) {
    Kit primero = kit_completo();
    Kit segundo = kit_completo();
    segundo.json.nombre = "Segundo";
    Origen o1;
    o1.ficha = "primera";
    Origen o2;
    o2.ficha = "segunda";
    ASSERT_TRUE(escribir_kit(disenos(), primero, Datos{}, o1, Anterior::Guardar));
    // Read now, because the next save overwrites these paths and the copy has to be compared with
    // the first kit's own bytes.
    const std::string txt1 = leer(disenos() / "kit" / "kit.txt");
    const std::string pagina1 = leer(disenos() / "kit" / "pausa.html");

    ASSERT_TRUE(escribir_kit(disenos(), segundo, Datos{}, o2, Anterior::Guardar));
    const auto anterior = disenos() / "kit.anterior";
    EXPECT_EQ(leer(anterior / "kit.txt"), txt1);
    EXPECT_EQ(leer(anterior / "pausa.html"), pagina1);
    EXPECT_NE(leer(anterior / "origen.json").find("primera"), std::string::npos);

    // Rendering the saved kit again with new data keeps the copy of the first kit.
    Datos d;
    d.titulo = "Otro título";
    // Anterior::Dejar is what protects the copy: with Guardar this save would put the second kit
    // over the first.
    auto r = escribir_kit(disenos(), segundo, d, o2, Anterior::Dejar);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(leer(anterior / "kit.txt"), txt1);
    EXPECT_NE(leer(disenos() / "kit" / "pausa.html").find("Otro título"), std::string::npos);

    // A third kit replaces the copy with the second one, nothing of the first left.
    ASSERT_TRUE(lib::escribir_archivo_atomico(anterior / "sobra.txt", "x"));
    ASSERT_TRUE(escribir_kit(disenos(), primero, Datos{}, o1, Anterior::Guardar));
    EXPECT_NE(leer(anterior / "kit.txt").find("Segundo"), std::string::npos);
    EXPECT_FALSE(fs::exists(anterior / "sobra.txt"));
}

TEST_F(GuardarKit, UnFalloDelDiscoSeDice) {
    // A plain file holds the name the kit folder needs, so the failure comes from the file system
    // and must return as a message.
    ASSERT_TRUE(lib::escribir_archivo_atomico(disenos() / "kit", "un archivo donde va la carpeta"));
    auto r = escribir_kit(disenos(), kit_completo(), Datos{}, Origen{}, Anterior::Guardar);
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().empty());
}

}  // namespace

}  // namespace unidad_estudio_a_medida_kit_test
