// The snapshot record and its file: the exact bytes written, what the reader
// accepts and refuses (with its messages and places), file names, and the list.

#include <gtest/gtest.h>
#include "soporte/rutas.hpp"

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "obs/respaldo/instantanea.hpp"

namespace unidad_obs_respaldo_instantanea_test {

using namespace obs::respaldo;
using Json = nlohmann::json;

namespace {

// Checks how a snapshot record turns into text and back, how its files are named and saved, and
// how a folder of them is listed. The tests of the format start from one fixed record, write it
// with a_texto, alter the record or the text, and check what desde_texto returns or the error it
// gives. The tests on disk save, read and list files in a temporary folder, with two helpers that
// move raw bytes. Several expected positions and counts come from the layout of the fixed record,
// so a change to it must be carried into them and into the reference file.
std::string leer_todo(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Opening without append truncates, so writing to an existing name replaces the file; the list
// test relies on this when it rewrites copia.json. Binary mode keeps line ends as given.
void escribir_todo(const std::filesystem::path& p, std::string_view t) {
    std::ofstream f(p, std::ios::binary);
    f << t;
}

// Gives each test a folder path of its own but does not create it: one test needs guardar to make
// the missing folders, another lists the folder while it is absent.
class RespaldoCarpeta : public ::testing::Test {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        // The test name keeps tests apart and the process id keeps parallel runs apart.
        dir = std::filesystem::temp_directory_path() /
              ("respaldo-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(::getpid()));
        // Clears what an earlier process with the same id may have left behind if it ended before
        // TearDown.
        std::filesystem::remove_all(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

// A snapshot that touches every rule of the file: float forms, integers next
// to floats, OBS's keys out of order, escapes, UTF-8, empty lists and objects,
// nulls for everything that may hold nothing.
Instantanea ejemplo() {
    Instantanea i;
    i.cuando = 1740746414;
    i.versionObs = "5.1.0";
    i.escenaActual = "Cámara";
    i.escenas = {
        {"Cámara", {{7, "Logo", true, std::array<double, 2>{1920.0, 0.5}}, {-1, "línea\n\"dos\"", false, std::nullopt}}},
        {"Vacía", {}},
    };
    // The order is base size, output size, then the frame rate as a fraction: 30000/1001 is about
    // 29.97 frames per second, which two integers hold exactly.
    i.video = {1920, 1080, 1280, 720, 30000, 1001};
    i.perfil = {{"SimpleOutput", "VBitrate", "6000"}};
    i.cobertura = cobertura_fija();
    Completo c;
    // Keys given as b before a: written a first; 1 and 1.0 stay apart.
    Json ajustes = Json::parse(R"({"b": 1, "a": 1.0, "tabla": {}, "lista": [], "barra": "c:/x\\y\u0001"})");
    c.escenas = {{"Cámara",
                  {{"Logo", Json::parse(R"({"positionX": 1e16, "positionY": 0.000001, "rotation": -0.0, "scaleX": 2.5e-7})"),
                    true, false},
                   {"Micro", Json::object(), false, true}}}};
    // Fills every optional audio field, with a balance of 0.0 that must be told apart from an
    // absent one. The third input below leaves the four optional fields empty, so both forms reach
    // the file.
    AudioCompleto audio;
    audio.volumenDb = -3.5;
    audio.silenciada = true;
    audio.balance = 0.0;
    audio.desfaseMs = -20;
    audio.monitor = "OBS_MONITORING_TYPE_NONE";
    audio.pistas = Json::parse(R"({"2": false, "1": true})");
    c.entradas = {
        {"Logo", "image_source", ajustes, std::nullopt, {{"Brillo", "color_filter_v2", Json::object(), false}}},
        {"Micro", "pulse_input_capture", Json::object(), audio, {}},
        {"Sin audio fijo", "x", Json::object(), AudioCompleto{1e-5, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, {}},
    };
    i.completo = c;
    return i;
}

}  // namespace

TEST(RespaldoArchivo, EscribeExactamenteElArchivoDeReferencia) {
    const std::string esperado = leer_todo(std::string(prueba::ruta_datos()) + "/respaldo/instantanea.json");
    // leer_todo returns an empty string for a file it cannot open, so this stops at a missing
    // reference file instead of showing a whole-text mismatch.
    ASSERT_FALSE(esperado.empty());
    EXPECT_EQ(a_texto(ejemplo()), esperado);
}

TEST(RespaldoArchivo, LoEscritoSeLeeIgual) {
    const Instantanea i = ejemplo();
    auto leida = desde_texto(a_texto(i));
    ASSERT_TRUE(leida.ok()) << leida.error();
    EXPECT_EQ(*leida, i);
    // The integer 1 and the float 1.0 come back as they were.
    const Json& aj = leida->completo->entradas[0].ajustes;
    // The equality check above cannot see this difference, because nlohmann::json compares numbers
    // by value and 1 equals 1.0. Only the type queries show that an integer stayed an integer.
    EXPECT_TRUE(aj["b"].is_number_unsigned());
    EXPECT_TRUE(aj["a"].is_number_float());
}

// A collection's groups go into the file with their items and come back;
// without groups the key is not written at all, so every other snapshot keeps
// its text (the reference file above has none).
TEST(RespaldoArchivo, LosGruposSoloSeEscribenCuandoLosHay) {
    Instantanea i = ejemplo();
    // Groups exist in both parts of the record, the plain one here and the complete one on the
    // next line, and the round trip has to keep both.
    i.grupos = {{"Redes", {{1, "Texto Redes", false, std::array<double, 2>{4.0, 2.0}}}}};
    i.completo->grupos = {{"Redes", {{"Texto Redes", Json::parse(R"({"positionX": 4.0})"), false, true}}}};
    const std::string t = a_texto(i);
    auto leida = desde_texto(t);
    ASSERT_TRUE(leida.ok()) << leida.error();
    EXPECT_EQ(*leida, i);
    EXPECT_NE(t.find("\"grupos\""), std::string::npos);
    EXPECT_EQ(a_texto(ejemplo()).find("\"grupos\""), std::string::npos);
}

TEST(RespaldoArchivo, SinParteCompletaEscribeNullYLeeNada) {
    Instantanea i = ejemplo();
    i.completo.reset();
    const std::string t = a_texto(i);
    EXPECT_NE(t.find("\"completo\": null"), std::string::npos);
    // The text ends at the closing brace with no newline after it; the column expected for
    // trailing characters in the refusal test depends on that.
    EXPECT_EQ(t.back(), '}');
    auto leida = desde_texto(t);
    ASSERT_TRUE(leida.ok());
    EXPECT_FALSE(leida->completo.has_value());
}

TEST(RespaldoArchivo, AceptaClavesOpcionalesAusentesYExtras) {
    // No perfil, completo, posicion, audio, filtros or optional audio fields;
    // extra keys at every level, including one written by a later version.
    const char* texto = R"({
      "version": 2, "cuando": 5, "versionObs": "", "escenaActual": "", "futuro": {"x": [1, 2]},
      "escenas": [{"nombre": "A", "fuentes": [{"id": -1, "nombre": "f", "visible": true, "otra": null},
                                               {"id": 3, "nombre": "g", "visible": false, "posicion": [10, 20]}]}],
      "video": {"anchoBase": 1, "altoBase": 2, "anchoSalida": 3, "altoSalida": 4, "fpsNumerador": 5, "fpsDenominador": 6, "hdr": true},
      "cobertura": [],
      "completo": {"escenas": [], "entradas": [{"nombre": "e", "tipo": "t", "ajustes": {"k": 1, "k": 2},
                                                "audio": {"volumenDb": 0, "silenciada": false, "pistas": null}}]}
    })";
    auto r = desde_texto(texto);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->version, 2u);  // the restore refuses it, not the reader
    EXPECT_TRUE(r->perfil.empty());
    EXPECT_EQ(r->escenas[0].fuentes[0].id, -1);
    EXPECT_FALSE(r->escenas[0].fuentes[0].posicion);
    // The file holds the integers 10 and 20, and the reader takes them as doubles.
    auto pos = *r->escenas[0].fuentes[1].posicion;
    EXPECT_EQ(pos[0], 10.0);
    EXPECT_EQ(pos[1], 20.0);
    const auto& e = r->completo->entradas[0];
    EXPECT_TRUE(e.filtros.empty());
    EXPECT_EQ(e.ajustes["k"], 2);  // a repeated key inside OBS's values keeps the last
    // An explicit null for pistas and a balance that is not there at all both read as no value.
    EXPECT_FALSE(e.audio->pistas.has_value());
    EXPECT_FALSE(e.audio->balance.has_value());
    // Written again, the hand-written integers of posicion come out as floats.
    EXPECT_NE(a_texto(*r).find("\"posicion\": [\n            10.0,\n            20.0\n          ]"), std::string::npos);
}

TEST(RespaldoArchivo, RechazaConElMensajeYElLugar) {
    const std::string base = a_texto(ejemplo());
    struct Caso {
        const char* nombre;
        std::string texto;
        std::string mensaje;
    };
    const std::vector<Caso> casos = {
        {"vacio", "", "EOF while parsing a value at line 1 column 0"},
        {"solo espacios", " \n ", "EOF while parsing a value at line 2 column 1"},
        {"cortado", base.substr(0, 200), "EOF while parsing a value at line 12 column 8"},
        {"con BOM", "\xEF\xBB\xBF" + base, "expected value at line 1 column 1"},
        {"algo detras", base + " x", "trailing characters at line 134 column 3"},
        {"video null", R"({"version":1,"cuando":1,"versionObs":"","escenaActual":"","escenas":[],"video":null,"cobertura":[]})",
         "invalid type: null, expected struct Video at line 1 column 83"},
        {"escenas dos veces", R"({"version":1,"escenas":[],"escenas":[]})", "duplicate field `escenas` at line 1 column 35"},
        {"cuando flotante", R"({"version":1,"cuando":1740746414.0})",
         "invalid type: floating point `1740746414.0`, expected u64 at line 1 column 34"},
        {"version negativa", R"({"version":-1})", "invalid value: integer `-1`, expected u32 at line 1 column 13"},
        {"posicion de tres",
         R"({"version":1,"cuando":1,"versionObs":"","escenaActual":"","escenas":[{"nombre":"a","fuentes":[{"id":1,"nombre":"b","visible":true,"posicion":[1,2,3]}]}]})",
         "invalid length 3, expected a tuple of size 2 at line 1 column 147"},
        {"no es objeto", "[]", ""},
    };
    for (const auto& c : casos) {
        auto r = desde_texto(c.texto);
        ASSERT_FALSE(r.ok()) << c.nombre;
        // An empty expected message means that only the refusal matters, not its wording.
        if (!c.mensaje.empty()) {
            EXPECT_EQ(r.error(), c.mensaje) << c.nombre;
        }
    }
    // Without the whole "cobertura" member: refused at the closing brace of the snapshot.
    std::string sin_cobertura = base;
    // The two leading spaces tie the search to the indentation of the top level. The 5 is the
    // length of the closing piece, two spaces, bracket, comma and newline, so the comma goes too
    // and the rest stays valid JSON. The eight erased lines turn 134 into the 126 expected below.
    auto desde = sin_cobertura.find("  \"cobertura\": [");
    auto hasta = sin_cobertura.find("  ],\n", desde) + 5;
    sin_cobertura.erase(desde, hasta - desde);
    auto r = desde_texto(sin_cobertura);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "missing field `cobertura` at line 126 column 0");
}

TEST(RespaldoArchivo, RechazaAnidamientoExcesivo) {
    // The brackets balance, so the text is valid JSON and its depth is the only ground for
    // refusing it.
    std::string hondo(200, '[');
    hondo += std::string(200, ']');
    std::string t = a_texto(ejemplo());
    // 11 is the length of the replaced piece, key, colon, space and empty object. It sits inside
    // an input's settings, so the depth limit is shown to hold for OBS's free-form values too.
    t.replace(t.find("\"tabla\": {}"), 11, "\"tabla\": " + hondo);
    auto r = desde_texto(t);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().starts_with("recursion limit exceeded")) << r.error();
}

TEST(RespaldoArchivo, FloatsNoFinitosSeEscribenNull) {
    Instantanea i = ejemplo();
    // Input 1 is «Micro», the one whose audio has a balance. NaN is written as null, and since
    // balance is optional the null reads back as absent.
    i.completo->entradas[1].audio->balance = std::numeric_limits<double>::quiet_NaN();
    auto r = desde_texto(a_texto(i));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_FALSE(r->completo->entradas[1].audio->balance.has_value());
    // The level is required, so the same null that was harmless for balance now makes the reader
    // refuse the whole text.
    i.completo->entradas[1].audio->volumenDb = std::numeric_limits<double>::infinity();
    auto mal = desde_texto(a_texto(i));
    ASSERT_FALSE(mal.ok());
    EXPECT_TRUE(mal.error().starts_with("invalid type: null, expected f64")) << mal.error();
}

TEST_F(RespaldoCarpeta, GuardarCreaLaCarpetaYNoPisaElMismoSegundo) {
    // Two missing levels, so guardar has to create the parent as well as the folder itself.
    const auto sub = dir / "a" / "b";
    Instantanea i = ejemplo();
    auto r1 = guardar(i, sub);
    ASSERT_TRUE(r1.ok()) << r1.error();
    EXPECT_EQ(*r1, sub / "obs-1740746414.json");
    i.escenaActual = "Vacía";
    auto r2 = guardar(i, sub);
    ASSERT_TRUE(r2.ok());
    // The number in the name comes from cuando, which has not changed, so the second file takes
    // the suffix 2 and the next one 3. The suffix depends on the names already taken, not on the
    // content: the third call saves the same record as the second.
    EXPECT_EQ(r2->filename(), "obs-1740746414-2.json");
    EXPECT_EQ(guardar(i, sub)->filename(), "obs-1740746414-3.json");
    // The first one still holds the first record.
    EXPECT_EQ(leer_instantanea(*r1)->escenaActual, "Cámara");
    EXPECT_EQ(leer_instantanea(*r2)->escenaActual, "Vacía");
    // Compares bytes, so that a later save that rewrote the first file in any way would show.
    EXPECT_EQ(leer_todo(*r1), a_texto(ejemplo()));
}

TEST_F(RespaldoCarpeta, GuardarEnUnSitioImposibleDaElErrorDelSistema) {
    std::filesystem::create_directories(dir);
    // A regular file used as a parent folder makes creation fail whatever the user's permissions,
    // which a read-only folder would not do for root.
    escribir_todo(dir / "archivo", "x");
    auto r = guardar(ejemplo(), dir / "archivo" / "sub");
    ASSERT_FALSE(r.ok());
    EXPECT_FALSE(r.error().empty());
    EXPECT_FALSE(leer_instantanea(dir / "no-esta.json").ok());
}

TEST(RespaldoNombres, NombresDeRespaldoPermitidos) {
    struct Caso {
        const char* nombre;
        bool valido;
    };
    // The names cover path separators of both kinds, drive letters, stream suffixes, a leading dot
    // and the device names of Windows. Device names count in any letter case and with an extension
    // or a space after them, but only as the whole stem: COM10 and consola pass.
    const Caso casos[] = {
        {"obs-1740746414.json", true},
        {"obs-1740746414-2.json", true},
        {"copia.json", true},
        {"", true},  // passes the name rule; reading the folder itself then fails
        {"../obs-1.json", false},
        {"..", false},
        {".oculto.json", false},
        {"sub/obs-1.json", false},
        {"sub\\obs-1.json", false},
        {"C:obs-1.json", false},
        {"C:\\Windows\\win.ini", false},
        {"/etc/passwd", false},
        {"obs-1.json:flujo", false},
        {"NUL.json", false},
        {"com1.json", false},
        {"COM\u00B9.json", false},
        {"lpt\u00B3", false},
        {"LPT\u00B2 .json", false},
        {"COM\u2074.json", true},  // only ¹ ² ³ are ports
        {"COM10.json", true},
        {"consola.json", true},
    };
    for (const auto& c : casos) EXPECT_EQ(nombre_respaldo_valido(c.nombre), c.valido) << c.nombre;
    // The explicit length of 8 keeps the zero byte inside the view. Built from a plain C string,
    // as in the table, the name would end at the zero and be checked as just "a".
    EXPECT_FALSE(nombre_respaldo_valido(std::string_view("a\0b.json", 8)));
}

TEST(RespaldoNombres, SoloExtensionJson) {
    for (const char* n : {"obs-100.json", "copia.json", "a.b.json"}) EXPECT_TRUE(tiene_extension_json(n)) << n;
    // The match is exact in letter case and needs a name before the extension, so .json alone does
    // not count.
    for (const char* n : {"historial.jsonl", "obs-1.JSON", ".json", "obs-1.json.bak", "json", "obs-1.json.tmp"})
        EXPECT_FALSE(tiene_extension_json(n)) << n;
}

TEST(RespaldoLista, ResumenEnJsonConSusClavesEnOrden) {
    // The byte FF is not valid UTF-8, and dump throws on such text by default. The summary must
    // therefore carry the replacement character, bytes EF BF BD, in its place.
    ResumenRespaldo r{"obs-\xff.json", 3, "Juego", 2, 5};
    EXPECT_EQ(resumen_en_json(r).dump(),
              R"({"archivo":"obs-)"
              "\xEF\xBF\xBD"
              R"(.json","cuando":3,"escenaActual":"Juego","escenas":2,"fuentes":5})");
}

TEST_F(RespaldoCarpeta, ListaLosRespaldosDelMasNuevoAlMasViejo) {
    EXPECT_TRUE(chat::listar_carpeta(dir).empty());  // missing folder
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(chat::listar_carpeta(dir).empty());

    Instantanea i = ejemplo();
    // Saved out of order, so the order of the list cannot come from the order of writing. The
    // seconds differ, so no name gets a suffix.
    for (std::uint64_t c : {100u, 300u, 200u}) {
        i.cuando = c;
        ASSERT_TRUE(guardar(i, dir).ok());
    }
    // A copy under another name, with the same time as another snapshot.
    i.cuando = 200;
    escribir_todo(dir / "copia.json", a_texto(i));
    // Not snapshots, or not listed at all.
    escribir_todo(dir / "plan-1.json", R"({"pasos": []})");
    // The name qualifies, but the text breaks off, so the reader's refusal is what keeps it out.
    escribir_todo(dir / "cortado.json", a_texto(i).substr(0, 300));
    // From here the content is a whole snapshot and only the name can exclude the file; the last
    // entry is a folder with a fitting name.
    escribir_todo(dir / "historial.jsonl", a_texto(i));
    escribir_todo(dir / "obs-9.JSON", a_texto(i));
    escribir_todo(dir / ".json", a_texto(i));
    std::filesystem::create_directories(dir / "carpeta.json");

    auto lista = chat::listar_carpeta(dir);
    ASSERT_EQ(lista.size(), 4u);
    // The last two numbers are scenes and the sources summed over them: «Cámara» holds two and
    // «Vacía» none.
    EXPECT_EQ(lista[0], (ResumenRespaldo{"obs-300.json", 300, "Cámara", 2, 2}));
    EXPECT_EQ(lista[1].cuando, 200u);
    EXPECT_EQ(lista[2].cuando, 200u);
    EXPECT_EQ(lista[3].archivo, "obs-100.json");
    // Both records carry the time 200, so they are compared as a set and the test does not fix
    // which comes first.
    std::set<std::string> de200 = {lista[1].archivo, lista[2].archivo};
    EXPECT_EQ(de200, (std::set<std::string>{"obs-200.json", "copia.json"}));

    // A file that changes is read again; one that is removed leaves the list.
    i.cuando = 400;
    // The new text is as long as the old one, 200 becoming 400, so a list that noticed changes by
    // file size alone would still show the old time.
    escribir_todo(dir / "copia.json", a_texto(i));
    std::filesystem::remove(dir / "obs-100.json");
    lista = chat::listar_carpeta(dir);
    ASSERT_EQ(lista.size(), 3u);
    EXPECT_EQ(lista[0].archivo, "copia.json");
    EXPECT_EQ(lista[0].cuando, 400u);
}

TEST(RespaldoLista, ElResumenRechazaLoMismoQueElLector) {
    // The summary skips building OBS's values but must refuse exactly the
    // texts the full reader refuses.
    const std::string base = a_texto(ejemplo());
    // Four starting texts: one accepted, one cut in half, and two valid JSON values that are not
    // snapshots. The loops add 7 times 3 altered texts and the line after them one more, 26 in
    // all.
    std::vector<std::string> textos = {base, base.substr(0, base.size() / 2), "{}", "[]"};
    for (const char* viejo : {"\"volumenDb\": -3.5", "\"bloqueado\": false", "\"activado\": false", "\"id\": 7",
                              "\"fpsDenominador\": 1001", "\"valor\": \"6000\"", "\"monitor\": \"OBS_MONITORING_TYPE_NONE\""}) {
        // The three changes rename the key, which removes a field and adds an unknown one; delete
        // the member but leave its comma, which breaks the syntax; or give the value another
        // string, which is a wrong type for numbers and booleans but fits valor and monitor.
        for (const char* nuevo : {"\"x\": 1", "", ": \"texto\""}) {
            std::string t = base;
            auto p = t.find(viejo);
            ASSERT_NE(p, std::string::npos) << viejo;
            std::string v(viejo);
            // Replaces from the colon on and keeps the key: for the id the colon is at position 4
            // of 7, so three characters go and the value becomes "texto".
            if (std::string(nuevo).starts_with(":")) t.replace(p + v.find(':'), v.size() - v.find(':'), nuevo);
            else t.replace(p, v.size(), nuevo);
            textos.push_back(t);
        }
    }
    // Opens an array that is never closed, so the error lies inside the tracks, a value the
    // summary does not build. 11 is the length of the piece replaced, and the replacement works on
    // a copy of base.
    textos.push_back(std::string(base).replace(base.find("\"pistas\": {"), 11, "\"pistas\": [{"));
    for (const auto& t : textos) {
        auto completo = desde_texto(t);
        auto resumen = resumir_texto(t, "x.json");
        // Asks only that both readers agree, not which answer is right, so new altered texts can
        // be added without working out their result.
        EXPECT_EQ(completo.ok(), resumen.has_value()) << (completo.ok() ? "" : completo.error());
        // The check above does not stop the test when it fails, so both results are tested again
        // before either is dereferenced.
        if (completo.ok() && resumen) {
            EXPECT_EQ(*resumen, resumir("x.json", *completo));
        }
    }
}

// Several snapshots in one second (a change and the undo's snapshot of the
// present): the list shows the one written last first.
TEST(OrdenRespaldos, DentroDeUnSegundoElUltimoEscritoPrimero) {
    std::vector<ResumenRespaldo> lista;
    // The suffixes 2, 3 and 10 tell number order from text order, since as text "10" comes before
    // "2".
    for (const char* n : {"obs-5.json", "obs-7.json", "obs-7-3.json", "otro.json", "obs-7-2.json", "obs-7-10.json"}) {
        ResumenRespaldo r;
        r.archivo = n;
        r.cuando = std::string(n).starts_with("obs-5") ? 5 : 7;
        lista.push_back(r);
    }
    ordenar_respaldos(lista);
    std::vector<std::string> nombres;
    for (const auto& r : lista) nombres.push_back(r.archivo);
    // Time decides first, newest on top. Within second 7 the highest suffix leads, the name
    // without a suffix follows its numbered ones, and a name of another form comes last.
    EXPECT_EQ(nombres, (std::vector<std::string>{"obs-7-10.json", "obs-7-3.json", "obs-7-2.json", "obs-7.json", "otro.json",
                                                  "obs-5.json"}));
}

}  // namespace unidad_obs_respaldo_instantanea_test
