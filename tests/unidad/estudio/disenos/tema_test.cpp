// The seven designs, themes and the derived palette as tables; the design data and the
// last choice through their field lists (exact text written, strict reading,
// the array form); the designs folder's complete sets and the newest theme.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <chrono>
#include <filesystem>

#include "decisor/texto.hpp"
#include "estudio/disenos/tema.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/variable_entorno.hpp"

namespace unidad_estudio_disenos_tema_test {

namespace ed = estudio::disenos;
namespace fs = std::filesystem;

namespace {

TEST(DisenosPiezas, OrdenIdsYTextos) {
    std::string ids;
    // Joining the ids checks their order and their number at once. The order matters elsewhere:
    // rutas_disenos lists the pages in it, with marco at position 5.
    for (auto p : ed::kPiezas) ids += ed::escribir_pieza(p) + " ";
    EXPECT_EQ(ids, "empezamos pausa final charla banner marco alertas ");
    EXPECT_EQ(ed::info_pieza(ed::Pieza::Marco).nombre, "Marco de cámara");
    EXPECT_EQ(ed::info_pieza(ed::Pieza::Marco).ancho, 640u);
    EXPECT_EQ(ed::info_pieza(ed::Pieza::Marco).alto, 360u);
    EXPECT_TRUE(ed::info_pieza(ed::Pieza::Banner).capa);
    EXPECT_FALSE(ed::info_pieza(ed::Pieza::Charla).capa);
    // Writing and reading must be inverses, since the written id is also the name of the page's
    // file.
    for (auto p : ed::kPiezas) EXPECT_EQ(ed::leer_pieza(ed::escribir_pieza(p)).valor(), p);
    // Ids are matched by case, so a capital letter is enough to be refused, and the error lists
    // the accepted ids in table order.
    auto mal = ed::leer_pieza("Pausa");
    ASSERT_FALSE(mal);
    EXPECT_EQ(mal.error(),
              "unknown variant `Pausa`, expected one of `empezamos`, `pausa`, `final`, `charla`, `banner`, `marco`, "
              "`alertas`");
}

TEST(DisenosTemas, FilasYBusquedaPorId) {
    const auto& t = ed::temas_stock();
    // Positions are checked because the page tests pick their themes by index.
    EXPECT_EQ(t[0].id, "lima");
    EXPECT_EQ(t[1].nombre, "Neón");
    EXPECT_EQ(t[3].fuente, "'Cascadia Mono', Consolas, ui-monospace, monospace");
    EXPECT_EQ(t[4].estilo, "lima");  // sakura looks like lima in its own colours
    EXPECT_EQ(t[4].radioPx, 28u);
    // The kit theme is fetched through its own function and is not found by id below, although its
    // folder still takes part in the search for the newest theme.
    EXPECT_EQ(ed::tema_kit().nombre, "A medida");
    EXPECT_TRUE(ed::tema_por_id("sakura"));
    // The lookup is exact. Trimming and lowercasing a typed name is the work of tema_de_peticion,
    // not of this function.
    for (const char* no : {"kit", "a_medida", "Lima", " lima", ""}) EXPECT_FALSE(ed::tema_por_id(no)) << no;
    // Every stock colour is "#" and six lowercase hex digits.
    for (const auto& x : t)
        for (const auto* c : {&x.fondo, &x.superficie, &x.acento, &x.acento2, &x.texto, &x.texto2, &x.sobreAcento})
            EXPECT_EQ(ed::texto_color(*ed::leer_color(*c)), *c);
}

TEST(DisenosColor, LecturaYContraste) {
    // Leading hashes are optional and may repeat, but exactly six hex digits must follow: no
    // three-digit form, no alpha pair, no space inside.
    const std::pair<const char*, bool> casos[] = {
        {"#8b5cf6", true}, {"##8B5CF6", true}, {"8b5cf6", true},  {"#fff", false},
        {"#8b5cf", false}, {"#8b5cf6a", false}, {"#8b5cg6", false}, {"", false}, {"# 8b5cf6", false},
    };
    for (auto [texto, vale] : casos) EXPECT_EQ(ed::leer_color(texto).has_value(), vale) << texto;
    EXPECT_EQ(ed::texto_color(*ed::leer_color("##8B5CF6")), "#8b5cf6");
    // White on black is the top of the scale: (1 + 0.05) / (0 + 0.05) = 21. The next line swaps
    // the colours, since the order must not matter.
    EXPECT_NEAR(ed::contraste("#ffffff", "#000000"), 21.0, 1e-9);
    EXPECT_NEAR(ed::contraste("#000000", "#ffffff"), 21.0, 1e-9);
    EXPECT_DOUBLE_EQ(ed::contraste("#123456", "#123456"), 1.0);
    // An unreadable colour gives the ratio of two equal colours, the lowest there is, instead of
    // an error.
    EXPECT_DOUBLE_EQ(ed::contraste("azul", "#ffffff"), 1.0);
    // Channels outside 0..1 are clamped before writing.
    EXPECT_EQ(ed::texto_color({1.4, -0.2, 0.5}), "#ff0080");
}

// One row of the palette table: the two inputs, then the expected theme. The last four colours may
// be nullptr, which leaves them unchecked.
struct CasoPaleta {
    const char* nombre;
    const char* colores;
    const char* ambiente;
    const char* estilo;
    std::uint32_t radio;
    const char* fondo;
    const char* superficie;
    const char* acento;
    const char* acento2;
    const char* texto;
    const char* texto2;
    const char* sobre;
};

TEST(DisenosPaleta, TemasDerivados) {
    // In the dark rows the background matches 0.14 of the given colour and the surface 0.24: for
    // 8b, which is 139, that is 19.46 or 13 in hex, and 33.36 or 21. "neón claro" takes its look
    // and radius from one word and its light palette from the other. For #222222 the accent is
    // raised to 5f, yet the background still comes from the original 22: 34 × 0.14 = 4.76, or 05.
    const CasoPaleta casos[] = {
        {"un color oscuro", "#8b5cf6", "", "lima", 18, "#130d22", "#21163b", "#8b5cf6", "#b495f9", "#f8f5fe",
         "#d3c1fc", "#130d22"},
        {"palabras que no son color", "#8b5cf6, morado", "", "lima", 18, "#130d22", "#21163b", "#8b5cf6", "#b495f9",
         "#f8f5fe", "#d3c1fc", "#130d22"},
        {"claro", "#8b5cf6", "claro", "minimal", 8, "#f7f4fe", "#ffffff", "#8b5cf6", "#997fd4", "#121212", "#5c5c5c",
         "#ffffff"},
        {"neón claro: aspecto neon, paleta clara", "#8b5cf6", "neón claro", "neon", 14, "#f7f4fe", "#ffffff",
         "#8b5cf6", "#997fd4", "#121212", "#5c5c5c", "#ffffff"},
        {"muy oscuro: el acento sube hacia el blanco", "#222222", "", "lima", 18, "#050505", "#080808", "#5f5f5f",
         nullptr, nullptr, nullptr, nullptr},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto r = ed::tema_derivado(c.colores, c.ambiente);
        // Stops the row here, because the result is dereferenced just below.
        ASSERT_TRUE(r) << r.error();
        const auto& t = *r;
        // Derived themes share one id whatever their colours, and so one folder name.
        EXPECT_EQ(t.id, "a_medida");
        EXPECT_EQ(t.nombre, "A medida");
        EXPECT_EQ(t.estilo, c.estilo);
        EXPECT_EQ(t.radioPx, c.radio);
        EXPECT_EQ(t.fondo, c.fondo);
        EXPECT_EQ(t.superficie, c.superficie);
        EXPECT_EQ(t.acento, c.acento);
        // Guarded because comparing a std::string with a null char pointer is undefined behaviour.
        if (c.acento2) { EXPECT_EQ(t.acento2, c.acento2); }
        if (c.texto) { EXPECT_EQ(t.texto, c.texto); }
        if (c.texto2) { EXPECT_EQ(t.texto2, c.texto2); }
        if (c.sobre) { EXPECT_EQ(t.sobreAcento, c.sobre); }
    }
}

TEST(DisenosPaleta, AmbientesYSegundoColor) {
    // The ambience word is found inside a longer phrase and with its accent.
    auto calido = ed::tema_derivado("#8b5cf6", "algo cálido");
    ASSERT_TRUE(calido);
    EXPECT_EQ(calido->radioPx, 30u);
    // Warm themes use larger shares of the colour than the plain dark ones, 0.22 and 0.32. The
    // expected text goes through texto_color, so it is rounded in the same way: 139 × 0.22 =
    // 30.58, which is 31 or 1f.
    EXPECT_EQ(calido->fondo, ed::texto_color({139 / 255.0 * 0.22, 92 / 255.0 * 0.22, 246 / 255.0 * 0.22}));
    EXPECT_EQ(calido->superficie, ed::texto_color({139 / 255.0 * 0.32, 92 / 255.0 * 0.32, 246 / 255.0 * 0.32}));
    auto retro = ed::tema_derivado("#ff0000", "pixel art");
    // "pixel art" selects the retro look without naming it, and brings square corners and the
    // monospaced font along.
    EXPECT_EQ(retro->estilo, "retro");
    EXPECT_EQ(retro->radioPx, 0u);
    EXPECT_EQ(retro->fuente, ed::kFuenteMono);
    // A second colour is taken as given (third ignored); separators , ; and space.
    auto dos = ed::tema_derivado(" #8b5cf6;#22c55e  #ff0000 ", "");
    // With one colour the second accent is computed from it, #b495f9 in the table above; a given
    // second colour replaces that.
    EXPECT_EQ(dos->acento2, "#22c55e");
    // These fail because no readable colour is left. An unreadable word beside a good colour is
    // skipped, as "#8b5cf6, morado" shows above.
    for (const char* malos : {"#fff", "morado", "#12345"}) {
        auto r = ed::tema_derivado(malos, "");
        ASSERT_FALSE(r) << malos;
        EXPECT_EQ(r.error(), "Dime los colores en hexadecimal, como #8b5cf6");
    }
}

// Builds design folders laid out as theme / piece.html under the temporary folder that comes from
// the base class.
class DisenosCarpeta : public unidad::CarpetaTemporal {
protected:
    // Writes the first pages in kPiezas order, so 6 leaves out alertas, the last. The count must
    // not go over seven, or the index runs past the table. The content is a mere "x": completeness
    // does not depend on what a page holds.
    void conjunto(const std::string& tema, std::size_t cuantas = 7) {
        for (std::size_t i = 0; i < cuantas; ++i)
            escribir(dir / tema / (ed::escribir_pieza(ed::kPiezas[i]) + ".html"), "x");
    }
    // Stamps the seven pages of a set. Call conjunto first: last_write_time throws when a file is
    // missing, and writing afterwards would replace the stamps.
    void fechar(const std::string& tema, fs::file_time_type cuando) {
        for (auto p : ed::kPiezas) fs::last_write_time(dir / tema / (ed::escribir_pieza(p) + ".html"), cuando);
    }
};

TEST_F(DisenosCarpeta, ConjuntosCompletos) {
    // A folder that does not exist yet counts as an incomplete set.
    EXPECT_FALSE(ed::rutas_disenos(dir, "lima"));
    conjunto("lima", 6);
    EXPECT_FALSE(ed::rutas_disenos(dir, "lima"));
    conjunto("neon", 6);
    // Takes the one missing name, so seven entries exist, but a directory does not count as a
    // page.
    fs::create_directories(dir / "neon" / "alertas.html");  // a folder named like a page
    EXPECT_FALSE(ed::rutas_disenos(dir, "neon"));
    conjunto("lima");
    auto r = ed::rutas_disenos(dir, "lima");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->size(), 7u);
    // Pages come back in kPiezas order, not in the alphabetical or arbitrary order of a folder
    // listing.
    EXPECT_EQ(r->at(5).first, ed::Pieza::Marco);
    EXPECT_EQ(r->at(5).second, dir / "lima" / "marco.html");
}

TEST_F(DisenosCarpeta, TemaDePeticion) {
    // With no name, no colours and no set on disk, the choice falls back to lima.
    auto vacio = ed::tema_de_peticion(dir, "  ", "", "");
    EXPECT_EQ(vacio->id, "lima");
    EXPECT_EQ(ed::tema_de_peticion(dir, " Lima ", "", "")->id, "lima");
    // Separators alone are no colours; the name is lowered beyond ASCII.
    auto neon = ed::tema_de_peticion(dir, "NEÓN", " ,; ", "");
    // Lowercasing keeps the accent, so "neón" differs from the id "neon" and is refused even
    // though the theme is displayed as "Neón". The message quotes the lowered name, not what was
    // typed.
    ASSERT_FALSE(neon);
    EXPECT_EQ(neon.error(), "No tengo el tema «neón». Hay: lima, neon, minimal, retro, sakura");
    auto azul = ed::tema_de_peticion(dir, "Azul", "", "");
    ASSERT_FALSE(azul);
    EXPECT_EQ(azul.error(), "No tengo el tema «azul». Hay: lima, neon, minimal, retro, sakura");
    // Colours win over a name: "retro" is a valid theme, yet the result is the derived one.
    auto colores = ed::tema_de_peticion(dir, "retro", "#8b5cf6", "");
    EXPECT_EQ(colores->id, "a_medida");
    // Bad colours are an error even beside a valid name; the request does not quietly fall back to
    // that name.
    EXPECT_FALSE(ed::tema_de_peticion(dir, "lima", "#fff", ""));

    // The newest complete set; a tie goes to the later row (kit after neon).
    const auto t0 = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // The sets are written before any are dated, since writing a file gives it the current time.
    conjunto("neon");
    conjunto("kit");
    conjunto("minimal");
    conjunto("a_medida");
    fechar("neon", t0);
    fechar("kit", t0);
    fechar("minimal", t0 - std::chrono::minutes(5));
    fechar("a_medida", t0 + std::chrono::minutes(5));  // derived sets never count
    // neon and kit tie at t0 and minimal is five minutes older. The set in a_medida has the latest
    // date of the four, so this also shows that it is left out.
    EXPECT_EQ(ed::tema_mas_reciente(dir)->id, "kit");
    EXPECT_EQ(ed::tema_de_peticion(dir, "", "", "")->id, "kit");
    // One touched page is enough: a theme's date is that of its newest page, and t0 plus one
    // minute beats the tie at t0 although the other six pages of minimal are older.
    fs::last_write_time(dir / "minimal" / "pausa.html", t0 + std::chrono::minutes(1));
    EXPECT_EQ(ed::tema_mas_reciente(dir)->id, "minimal");
    EXPECT_EQ(ed::fecha_del_tema(dir, *ed::tema_por_id("minimal"))->cuando, t0 + std::chrono::minutes(1));
}

TEST(DisenosDatos, EscrituraCompactaEnOrden) {
    ed::Ultimo u;
    u.tema = "neon";
    // Unset text is written as null and not left out, so the keys and their order do not depend on
    // the data.
    EXPECT_EQ(ed::escribir_ultimo(u),
              R"({"tema":"neon","datos":{"nombre":"","titulo":null,"subtitulo":null,"minutos":0,"redes":[],)"
              R"("mensajes":[],"sinSonido":false,"ingles":false}})");
    // Filled by position, in the order of the keys below; the two final booleans are sinSonido and
    // then ingles, and swapping them would still compile. Unlike the configuration inside a page,
    // "<" is written here as it is.
    u.datos = {"Luna \"la\" <b>", "Hola", std::nullopt, 15, {"@luna"}, {"a", "b"}, true, true};
    const auto texto = ed::escribir_ultimo(u);
    EXPECT_EQ(texto,
              R"({"tema":"neon","datos":{"nombre":"Luna \"la\" <b>","titulo":"Hola","subtitulo":null,"minutos":15,)"
              R"("redes":["@luna"],"mensajes":["a","b"],"sinSonido":true,"ingles":true}})");
    // What is written reads back the same.
    auto d = ed::leer_datos(texto.substr(texto.find("{\"nombre\""), texto.size() - 1 - texto.find("{\"nombre\"")));
    // The text read back is the inner object: it starts at the brace before "nombre" and stops one
    // character short of the end, dropping the outer closing brace.
    ASSERT_TRUE(d) << d.error();
    EXPECT_EQ(*d, u.datos);
}

TEST(DisenosDatos, LecturaEstricta) {
    struct Caso {
        const char* texto;
        const char* error;  // nullptr: reads
    };
    // Missing fields take defaults and unknown keys are ignored, but a repeated key is refused.
    // The array form goes by position and may be short, not longer than eight. Minutes must be an
    // integer from 0 to 4294967295, so 4294967296 is one too many and 5.0 has the wrong type. Null
    // suits the optional texts but not a list.
    const Caso casos[] = {
        {R"({})", nullptr},
        {R"({"nombre":"x","otra":[1,{}]})", nullptr},
        {R"({"titulo":null,"subtitulo":"s"})", nullptr},
        {R"(["Luna",null,"sub",5,["@a"],["m"],true,false])", nullptr},
        {R"(["Luna"])", nullptr},
        {R"([])", nullptr},
        {R"({"nombre":"a","nombre":"b"})", "duplicate field `nombre`"},
        {R"({"minutos":-1})", "invalid value: integer `-1`, expected u32"},
        {R"({"minutos":4294967296})", "invalid value: integer `4294967296`, expected u32"},
        {R"({"minutos":5.0})", "invalid type: floating point `5.0`, expected u32"},
        {R"({"redes":null})", "invalid type: null, expected a sequence"},
        {R"({"mensajes":["a",3]})", "invalid type: integer `3`, expected a string"},
        {R"({"sinSonido":"true"})", "invalid type: string \"true\", expected a boolean"},
        {R"({"titulo":5})", "invalid type: integer `5`, expected a string"},
        {R"(["a",null,null,0,[],[],false,false,1])", "invalid length 9, expected struct Datos with 8 elements"},
        {R"("Datos")", "invalid type: string \"Datos\", expected struct Datos"},
        {R"({} x)", "trailing characters"},
    };
    for (const auto& c : casos) {
        auto r = ed::leer_datos(c.texto);
        if (!c.error) {
            EXPECT_TRUE(r) << c.texto << ": " << (r ? "" : r.error());
        } else {
            ASSERT_FALSE(r) << c.texto;
            // Looked for inside the message, because errors from reading text may also carry a
            // position.
            EXPECT_NE(r.error().find(c.error), std::string::npos) << c.texto << " → " << r.error();
        }
    }
    // Seven of the eight elements: the absent last one, ingles, keeps its default.
    auto lista = ed::leer_datos(R"(["Luna",null,"sub",5,["@a"],["m"],true])");
    EXPECT_EQ(lista->subtitulo, "sub");
    EXPECT_EQ(lista->minutos, 5u);
    EXPECT_TRUE(lista->sinSonido);
    EXPECT_FALSE(lista->ingles);
    // The command argument form: no position in the message.
    auto arg = ed::datos_de_json(nlohmann::json::parse(R"({"minutos":"5"})"));
    ASSERT_FALSE(arg);
    // Compared whole, since a value that is already parsed has no position to report.
    EXPECT_EQ(arg.error(), "invalid type: string \"5\", expected u32");
    EXPECT_EQ(ed::datos_de_json(nlohmann::json::array({"Ana"}))->nombre, "Ana");
}

TEST_F(DisenosCarpeta, UltimoEnDisco) {
    // No file yet is an ordinary state and gives no value.
    EXPECT_FALSE(ed::leer_ultimo(dir));
    // The second member is the expected theme, and nullopt means the file must not read. An empty
    // object does read, with an empty theme, which is not the same as failing. Spaces around the
    // value are accepted but other text after it is not.
    const std::pair<const char*, std::optional<std::string>> casos[] = {
        {R"({"tema":"neon"})", "neon"},
        {R"( {"datos":{"nombre":"Ana"},"tema":"retro","x":1} )", "retro"},
        {R"(["sakura",{"minutos":3}])", "sakura"},
        {R"({})", ""},
        {R"({"tema":"neon"} x)", std::nullopt},
        {R"({"tema":"neon","tema":"lima"})", std::nullopt},
        {R"({"tema":5})", std::nullopt},
        {R"(["a",{},3])", std::nullopt},
        {R"(no es json)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [texto, tema] : casos) {
        escribir(dir / "ultimo.json", texto);
        auto u = ed::leer_ultimo(dir);
        // Both sides must agree on having a value before either is dereferenced in the next line.
        ASSERT_EQ(u.has_value(), tema.has_value()) << texto;
        if (u) { EXPECT_EQ(u->tema, *tema) << texto; }
    }
    escribir(dir / "ultimo.json", R"({"tema":"neon"})");
    // A file with just the theme still gives usable data, equal to the defaults.
    EXPECT_EQ(ed::leer_ultimo(dir)->datos, ed::Datos{});
}

TEST_F(DisenosCarpeta, DatosParaEscribir) {
    ed::Ultimo u{"neon", {}};
    u.datos.nombre = "Guardado";
    u.datos.minutos = 7;
    u.datos.ingles = true;
    escribir(dir / "ultimo.json", ed::escribir_ultimo(u));
    // A blank name keeps the saved one. The language comes from the argument and not from the
    // file: it was saved as English and comes back as false.
    auto d = ed::datos_ultimo_diseno(dir, " \t ", false);
    EXPECT_EQ(d.nombre, "Guardado");
    EXPECT_EQ(d.minutos, 7u);
    EXPECT_FALSE(d.ingles);
    // A given name is trimmed and replaces the saved one.
    d = ed::datos_ultimo_diseno(dir, "  Luna ", true);
    EXPECT_EQ(d.nombre, "Luna");
    EXPECT_TRUE(d.ingles);
    fs::remove(dir / "ultimo.json");
    // Without a saved choice the data starts from the defaults.
    EXPECT_EQ(ed::datos_ultimo_diseno(dir, "", false), ed::Datos{});
}

TEST(DisenosTexto, SinControles) {
    const std::string cincuenta(50, 'a');
    // The newline is removed before counting; otherwise one of the forty places would be lost to
    // it.
    EXPECT_EQ(ed::texto_sin_controles("\n" + cincuenta, 40), std::string(40, 'a'));
    // Unlike limpiar_texto, outer spaces stay and count towards the limit. The tab is removed, not
    // turned into a space. The two-byte sequences are the controls U+0085 and U+009F.
    EXPECT_EQ(ed::texto_sin_controles("  a\tb\x7f" "c\xc2\x85" "d\xc2\x9f ", 10), "  abcd ");
    EXPECT_EQ(ed::texto_sin_controles("😀😀😀", 2), "😀😀");          // a character is a scalar value
    EXPECT_EQ(ed::texto_sin_controles("e\xcc\x81" "e\xcc\x81", 3), "e\xcc\x81" "e");
    // A byte that is not valid UTF-8 becomes U+FFFD and its neighbours are kept.
    EXPECT_EQ(ed::texto_sin_controles("a\xff" "b", 5), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(ed::texto_sin_controles("abc", 0), "");
}

// The ambience words are folded exactly as the action chat folds a message.
TEST(DisenosTexto, PliegueComoElChat) {
    // The expected value comes from the other function and not from literals, so changing the
    // folding in one place alone fails here. The samples cover accents, wide and repeated spaces,
    // the dotted capital I, the Greek final sigma, and empty and blank text.
    for (const char* t : {"Neón CLARO", "  cálido\t\u3000 y   SUAVE ", "ÀÉÎÕÜ Ñandú", "İstanbul ΣΑΣ", "", " \n "})
        EXPECT_EQ(ed::plegar_texto(t), decisor::normalizar(t)) << t;
}

TEST(DisenosCarpetaDatos, BajoLaCarpetaDeDatos) {
    // Inside a folder of this test's own: a fixed name in the shared
    // temporary folder could be made by anything else on the machine.
    QTemporaryDir propia;
    ASSERT_TRUE(propia.isValid());
    const fs::path base = fs::path(propia.path().toStdString()) / "appdata";
    // Must be set before the call below, which takes its base folder from this variable.
    prueba::VariableEntorno appdata("APPDATA", base.string());
    EXPECT_EQ(ed::carpeta_disenos(), base / "david" / "disenos");
    // Asking for the path creates nothing: the base folder was not made beforehand and still does
    // not exist.
    EXPECT_FALSE(fs::exists(base));
}

}  // namespace

}  // namespace unidad_estudio_disenos_tema_test
