// Scene list, scene items and health figures: lenient reading, fixed orders,
// rounding, and the requests each read sends.

#include <gtest/gtest.h>

#include "fakes/obs_falso.hpp"
#include "obs/lectura.hpp"
#include "obs/peticion.hpp"
#include "soporte/tarea.hpp"

namespace unidad_obs_lectura_test {

namespace {

using nlohmann::json;
using obs::EscenaLeida;
using obs::FuenteLeida;
using obs::Salud;
using prueba::ObsFalso;
using prueba::Respuesta;
namespace lectura = obs::lectura;

// Throws on malformed text, so a typo in a test's JSON fails loudly instead of passing for a reply
// that is merely odd.
json parse(const char* t) { return json::parse(t); }

TEST(Escenas, LecturaYOrden) {
    struct Caso {
        const char* nombre;
        const char* respuesta;
        std::vector<EscenaLeida> escenas;
        std::string actual;
    };
    // Expected scenes are name, index and whether the scene is on air, the last set by an exact
    // match with currentProgramSceneName. That name is returned even when no listed scene has it.
    // An entry without a text name is dropped, while one with a missing, negative, fractional or
    // text index stays and counts as 0, so B with index 1 comes before A, C, D and E, which keep
    // their order. 4294967297 is 2^32 + 1 and becomes 1: the low 32 bits are what remains.
    const std::vector<Caso> casos = {
        {"por indice, mayor primero",
         R"({"currentProgramSceneName":"B","scenes":[{"sceneName":"A","sceneIndex":0},{"sceneName":"C","sceneIndex":2},{"sceneName":"B","sceneIndex":1}]})",
         {{"C", 2, false}, {"B", 1, true}, {"A", 0, false}}, "B"},
        {"sin scenes", R"({"currentProgramSceneName":"X"})", {}, "X"},
        {"sin nada", R"({})", {}, ""},
        {"no es objeto", R"([1,2])", {}, ""},
        {"scenes no es lista", R"({"scenes":{"sceneName":"A"}})", {}, ""},
        {"elementos inservibles se saltan",
         R"({"scenes":[{"sceneName":5,"sceneIndex":9},"A",{"sceneIndex":3},{"sceneName":"B","sceneIndex":1}]})",
         {{"B", 1, false}}, ""},
        {"sin indice o con indice raro va a 0",
         R"({"scenes":[{"sceneName":"A"},{"sceneName":"B","sceneIndex":1},{"sceneName":"C","sceneIndex":-4},{"sceneName":"D","sceneIndex":2.5},{"sceneName":"E","sceneIndex":"3"}]})",
         {{"B", 1, false}, {"A", 0, false}, {"C", 0, false}, {"D", 0, false}, {"E", 0, false}}, ""},
        {"indice de mas de 32 bits", R"({"scenes":[{"sceneName":"A","sceneIndex":4294967297}]})", {{"A", 1, false}}, ""},
        {"escena al aire que no esta en la lista", R"({"currentProgramSceneName":"Z","scenes":[{"sceneName":"A","sceneIndex":0}]})",
         {{"A", 0, false}}, "Z"},
        {"nombres comparados byte a byte", R"({"currentProgramSceneName":"juego","scenes":[{"sceneName":"Juego","sceneIndex":0}]})",
         {{"Juego", 0, false}}, "juego"},
    };
    for (const auto& c : casos) {
        auto l = lectura::leer_escenas(parse(c.respuesta));
        EXPECT_EQ(l.escenas, c.escenas) << c.nombre;
        EXPECT_EQ(l.actual, c.actual) << c.nombre;
    }
}

// The sort must be stable. A short list could pass by luck with an unstable sort, as many
// implementations switch to insertion sort for small ranges; 300 entries avoid that.
TEST(Escenas, EmpatesConservanElOrdenDeObsEnListasLargas) {
    json scenes = json::array();
    // Indexes alternate between 0 and 1, giving two groups of 150 ties.
    for (int i = 0; i < 300; ++i) scenes.push_back({{"sceneName", "s" + std::to_string(i)}, {"sceneIndex", i % 2}});
    auto l = lectura::leer_escenas({{"scenes", scenes}});
    ASSERT_EQ(l.escenas.size(), 300u);
    // Index 1 comes first, so positions 0, 1, 2 hold s1, s3, s5, and from position 150 on come s0,
    // s2, s4.
    for (int i = 0; i < 150; ++i) {
        EXPECT_EQ(l.escenas[i].nombre, "s" + std::to_string(2 * i + 1));
        EXPECT_EQ(l.escenas[150 + i].nombre, "s" + std::to_string(2 * i));
    }
}

TEST(Fuentes, LecturaYOrden) {
    struct Caso {
        const char* nombre;
        const char* respuesta;
        std::vector<FuenteLeida> fuentes;
    };
    // Expected sources are name, kind, id and visibility. Missing or mistyped fields become an
    // empty kind, id -1 and visible, so "no" as text does not hide a source. Ids that are
    // fractional, text or too big for a signed 64-bit integer (9223372036854775808 is 2^63, one
    // past the maximum) also become -1. A real negative id is kept, which is why -2 sorts after
    // the three ties at -1.
    const std::vector<Caso> casos = {
        {"por id, mayor primero",
         R"({"sceneItems":[{"sourceName":"a","sceneItemId":3,"sceneItemEnabled":false,"inputKind":"color_source_v3"},{"sourceName":"b","sceneItemId":7},{"sourceName":"c","sceneItemId":5}]})",
         {{"b", "", 7, true}, {"c", "", 5, true}, {"a", "color_source_v3", 3, false}}},
        {"sin id va al final con -1",
         R"({"sceneItems":[{"sourceName":"x"},{"sourceName":"y","sceneItemId":0}]})",
         {{"y", "", 0, true}, {"x", "", -1, true}}},
        {"ids que no valen",
         R"({"sceneItems":[{"sourceName":"f","sceneItemId":1.5},{"sourceName":"t","sceneItemId":"1"},{"sourceName":"g","sceneItemId":9223372036854775808},{"sourceName":"n","sceneItemId":-2}]})",
         {{"f", "", -1, true}, {"t", "", -1, true}, {"g", "", -1, true}, {"n", "", -2, true}}},
        {"tipos raros toman su defecto", R"({"sceneItems":[{"sourceName":"a","sceneItemId":1,"sceneItemEnabled":"no","inputKind":null}]})",
         {{"a", "", 1, true}}},
        {"sin sourceName se salta", R"({"sceneItems":[{"sceneItemId":1},{"sourceName":2},null]})", {}},
        {"escena vacia", R"({"sceneItems":[]})", {}},
        {"sin sceneItems", R"({})", {}},
    };
    for (const auto& c : casos) EXPECT_EQ(lectura::leer_fuentes(parse(c.respuesta)), c.fuentes) << c.nombre;
}

TEST(Salud, LecturaYRedondeo) {
    // 29.125 and 12.25 are exact in binary, so they are true halves and test the rounding rule
    // itself, not the noise of a decimal fraction.
    const json stats = parse(
        R"({"activeFps":29.125,"cpuUsage":12.25,"memoryUsage":512.6,"renderSkippedFrames":3,"renderTotalFrames":600,"outputSkippedFrames":4,"outputTotalFrames":700})");
    const json stream = parse(R"({"outputActive":true,"outputSkippedFrames":17,"outputTotalFrames":3600,"outputCongestion":0.125})");
    const json record = parse(R"({"outputActive":false})");
    const Salud s = lectura::leer_salud(stats, stream, record);
    // Values follow the field order of Salud. The output losses and their percentage come from the
    // stream reply: 17 of 3600 is 0.47, rounded to 0.5. The similarly named counts in the stats
    // reply, 4 of 700, land in the last two fields, the encoder's. Swapping the two sources would
    // still compile, but fail here.
    EXPECT_EQ(s, (Salud{29.13, 12.3, 513, 3, 600, 17, 3600, 0.5, true, false, 0.13, 4, 700}));

    EXPECT_EQ(lectura::leer_salud(parse(R"({"memoryUsage":512})"), {}, {}).memoriaMb, 512);
    // The lower side of the same limit: 16 of 3600 is 0.44, so 0.4. The percentage is worked out
    // even though outputActive is missing.
    EXPECT_EQ(lectura::leer_salud({}, parse(R"({"outputSkippedFrames":16,"outputTotalFrames":3600})"), {}).porcentajePerdidos, 0.4);
    EXPECT_EQ(lectura::redondear(-2.5, 0), -3) << "halves away from zero";
}

// Nothing is converted between JSON types: "60" is not a number, true is not a count and 1 is not
// true. Frame counts must also be whole and not negative, so -1, 2.5 and -5 all read as 0.
TEST(Salud, ValoresRarosDanCeroOFalso) {
    const json stats = parse(
        R"({"activeFps":"60","cpuUsage":null,"renderSkippedFrames":-1,"renderTotalFrames":2.5,"outputSkippedFrames":"4","outputTotalFrames":true})");
    const json stream = parse(R"({"outputActive":1,"outputTotalFrames":-5,"outputCongestion":"alta"})");
    EXPECT_EQ(lectura::leer_salud(stats, stream, json("grabando")), Salud{});
    // Replies that are not objects at all read like empty ones, with no exception.
    EXPECT_EQ(lectura::leer_salud(json::array(), json(nullptr), json(3)), Salud{});
    // Floats take any JSON number.
    EXPECT_EQ(lectura::leer_salud(parse(R"({"activeFps":60,"cpuUsage":-1})"), {}, {}).fps, 60);
    // Unlike the frame counts, a negative CPU figure passes through unclamped.
    EXPECT_EQ(lectura::leer_salud(parse(R"({"cpuUsage":-1})"), {}, {}).cpu, -1);
}

TEST(Lectura, RepresentacionParaElFrente) {
    // These tests compare dumped text, so key names, key order and number format are all part of
    // what the front end is promised.
    obs::ListaEscenas l{{{"Juego", 1, true}, {"Inicio", 0, false}}, "Juego"};
    EXPECT_EQ(lectura::escribir_escenas(l).dump(),
              R"({"escenas":[{"nombre":"Juego","indice":1,"actual":true},{"nombre":"Inicio","indice":0,"actual":false}],"actual":"Juego"})");
    // The kind is second in the struct but last in the JSON, so the two orders must not be
    // confused when adding a field.
    EXPECT_EQ(lectura::escribir_fuentes({{"Cam", "v4l2_input", 4, false}}).dump(),
              R"([{"nombre":"Cam","id":4,"visible":false,"tipo":"v4l2_input"}])");
    EXPECT_EQ(lectura::escribir_fuentes({}).dump(), "[]");
    // The counts 1 to 6 are all different, so a field written under the wrong key shows up.
    // Floating-point fields keep their ".0" in the output, as in 300.0, while counts are written
    // as integers.
    EXPECT_EQ(lectura::escribir_salud(Salud{60, 12.5, 300, 1, 2, 3, 4, 75, true, false, 0.25, 5, 6}).dump(),
              R"({"fps":60.0,"cpu":12.5,"memoriaMb":300.0,"perdidosRender":1,"totalRender":2,"perdidosSalida":3,"totalSalida":4,)"
              R"("porcentajePerdidos":75.0,"emitiendo":true,"grabando":false,"congestion":0.25,"perdidosCodificacion":5,"totalCodificacion":6})");
}

TEST(Lectura, PeticionesQueMandaCadaLectura) {
    // The fake answers by request type and records what it was asked, so one connection can serve
    // all three reads and be inspected afterwards.
    ObsFalso f;
    f.responder("GetSceneList", parse(R"({"currentProgramSceneName":"A","scenes":[{"sceneName":"A","sceneIndex":0}]})"));
    f.responder("GetSceneItemList", parse(R"({"sceneItems":[]})"));
    f.responder("GetStats", json::object());
    f.responder("GetStreamStatus", json::object());
    f.responder("GetRecordStatus", json::object());
    auto c = prueba::correr(obs::cliente::conectar(f.url(), std::nullopt));
    ASSERT_TRUE(c);
    ASSERT_TRUE(prueba::correr(lectura::escenas(*c)));
    ASSERT_TRUE(prueba::correr(lectura::fuentes_de_escena(*c, "Mi escena «1»")));
    ASSERT_TRUE(prueba::correr(lectura::salud(*c)));
    // One health reading takes three requests, sent in this order. The list holds nothing from
    // connecting, so position 0 is already the first read.
    EXPECT_EQ(f.tipos_pedidos(),
              (std::vector<std::string>{"GetSceneList", "GetSceneItemList", "GetStats", "GetStreamStatus", "GetRecordStatus"}));
    // Requests without parameters carry no data at all, not an empty object. The scene name must
    // arrive unchanged, accents and quotation marks included.
    EXPECT_FALSE(f.pedidos()[0].datos.has_value());
    EXPECT_EQ(f.pedidos()[1].datos, (json{{"sceneName", "Mi escena «1»"}}));
    EXPECT_FALSE(f.pedidos()[2].datos.has_value());
}

TEST(Lectura, SaludEsTodoONada) {
    ObsFalso f;
    f.responder("GetStats", json::object());
    // The second of the three health requests fails after the first has succeeded. The whole
    // reading then becomes an error, not a Salud with some fields at zero that could pass for real
    // measurements.
    f.rechazar("GetStreamStatus", 500, "Output not found");
    auto c = prueba::correr(obs::cliente::conectar(f.url(), std::nullopt));
    auto r = prueba::correr(lectura::salud(*c));
    ASSERT_FALSE(r);
    // The message joins OBS's numeric code and its own comment, so both reach whoever reads the
    // error.
    EXPECT_EQ(r.error().mensaje, "OBS rechazó la petición (código 500): Output not found");
    EXPECT_EQ(f.tipos_pedidos(), (std::vector<std::string>{"GetStats", "GetStreamStatus"})) << "stops at the failure";

    // The same for a single request, on a separate fake. Here the whole error is compared, so the
    // kind, Rechazada, is checked along with the text.
    ObsFalso g;
    g.rechazar("GetSceneItemList", 600, "No source was found by the name of `X`.");
    auto d = prueba::correr(obs::cliente::conectar(g.url(), std::nullopt));
    auto e = prueba::correr(lectura::fuentes_de_escena(*d, "X"));
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error(), (obs::ErrorObs{obs::TipoErrorObs::Rechazada,
                                        "OBS rechazó la petición (código 600): No source was found by the name of `X`."}));
}

}  // namespace

}  // namespace unidad_obs_lectura_test
