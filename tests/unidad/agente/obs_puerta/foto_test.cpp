// The picture of OBS the model reads: its lines from the answers OBS gives,
// what a refused or lost request leaves out, the cuts, and the batches sent.

#include <gtest/gtest.h>

#include "agente/obs_puerta/foto.hpp"
#include "fakes/obs_falso.hpp"
#include "obs/cliente.hpp"
#include "soporte/tarea.hpp"

namespace unidad_agente_obs_puerta_foto_test {

namespace {

using nlohmann::json;
using prueba::ObsFalso;
using prueba::Pedido;
using prueba::Respuesta;
using prueba::SesionFalsa;
namespace op = agente::obs_puerta;

// A fake that answers every read of the picture: a small studio by default,
// each answer replaceable by the test.
struct Estudio {
    // The handlers set in the constructor capture this, so an Estudio must stay where it was
    // built: a copy would go on reading the members of the original.
    ObsFalso f;
    // 60000/1001 is 59.94, which the picture shows as "60 fps".
    json video = {{"baseWidth", 1920}, {"baseHeight", 1080}, {"outputWidth", 1280}, {"outputHeight", 720},
                  {"fpsNumerator", 60000}, {"fpsDenominator", 1001}};
    // Juego comes first here and last in the picture, because the scenes are printed in reverse of
    // the order OBS answers.
    json escenas = {{"currentProgramSceneName", "Juego"},
                    {"scenes", json::array({{{"sceneName", "Juego"}}, {{"sceneName", "Charla"}}})}};
    // Items are printed in reverse too. The one with no sourceName keeps its place as "?", so
    // Juego reads "Captura, ?, Cámara (oculta)".
    std::map<std::string, json> elementos = {
        {"Juego", {{"sceneItems", json::array({{{"sourceName", "Cámara"}, {"sceneItemEnabled", false}},
                                                {{"sceneItemEnabled", true}},
                                                {{"sourceName", "Captura"}, {"sceneItemEnabled", true}}})}}},
        {"Charla", {{"sceneItems", json::array()}}},
    };
    // Two audio inputs and an image, so that requests meant only for audio can be told apart by
    // count. The third name is a path, to show that user folders are masked in names as well.
    json entradas = {{"inputs", json::array({
                                    {{"inputName", "Mic/Aux"}, {"inputKind", "wasapi_input_capture"}},
                                    {{"inputName", "Escritorio"}, {"inputKind", "pulse_output_capture"}},
                                    {{"inputName", "/home/ana/logo.png"}, {"inputKind", "image_source"}},
                                })}};
    std::map<std::string, json> volumenes = {
        {"Mic/Aux", {{"inputVolumeDb", -6.0}, {"inputVolumeMul", 0.501}}},
        // A fader at the bottom: OBS's JSON writes minus infinity as null.
        {"Escritorio", {{"inputVolumeDb", nullptr}, {"inputVolumeMul", 0.0}}},
    };
    // The mute handler looks names up with operator[], so an input missing from this map answers
    // false and is never refused.
    std::map<std::string, bool> mudos = {{"Mic/Aux", true}, {"Escritorio", false}};
    std::map<std::string, json> filtros = {
        {"Mic/Aux", {{"filters", json::array({{{"filterName", "Ruido"}, {"filterEnabled", true}},
                                               {{"filterName", "Compresor"}, {"filterEnabled", false}}})}}},
    };

    // Two kinds of answer are set here. Those given with responder are fixed, and a test changes
    // them by calling responder or rechazar again. Those given with al_pedir read the members when
    // the request arrives, so a test only has to assign the member before calling foto().
    Estudio() {
        f.responder("GetStreamStatus", {{"outputActive", true}});
        f.responder("GetRecordStatus", {{"outputActive", true}});
        f.responder("GetVirtualCamStatus", {{"outputActive", true}});
        f.al_pedir("GetVideoSettings", [this](SesionFalsa&, const Pedido&) { return Respuesta::ok(video); });
        f.al_pedir("GetSceneList", [this](SesionFalsa&, const Pedido&) { return Respuesta::ok(escenas); });
        // The scene name is read from the request's data, which must therefore be an object. A
        // scene missing from elementos is refused with 600, while one with an empty list is
        // answered normally.
        f.al_pedir("GetSceneItemList", [this](SesionFalsa&, const Pedido& p) {
            auto it = elementos.find(p.datos->value("sceneName", ""));
            return it == elementos.end() ? Respuesta::rechazo(600, "No source was found") : Respuesta::ok(it->second);
        });
        // The 7 is not a string and must drop out of the line of source kinds without spoiling the
        // names around it.
        f.responder("GetInputKindList", {{"inputKinds", json::array({"image_source", 7, "wasapi_input_capture"})}});
        f.responder("GetSpecialInputs", {{"desktop1", "Escritorio"}, {"mic1", nullptr}});
        f.al_pedir("GetInputList", [this](SesionFalsa&, const Pedido&) { return Respuesta::ok(entradas); });
        f.al_pedir("GetInputVolume", [this](SesionFalsa&, const Pedido& p) {
            auto it = volumenes.find(p.datos->value("inputName", ""));
            return it == volumenes.end() ? Respuesta::rechazo(600, "No source was found") : Respuesta::ok(it->second);
        });
        f.al_pedir("GetInputMute", [this](SesionFalsa&, const Pedido& p) {
            return Respuesta::ok({{"inputMuted", mudos[p.datos->value("inputName", "")]}});
        });
        f.al_pedir("GetSourceFilterList", [this](SesionFalsa&, const Pedido& p) {
            auto it = filtros.find(p.datos->value("sourceName", ""));
            return Respuesta::ok(it == filtros.end() ? json{{"filters", json::array()}} : it->second);
        });
    }

    std::string foto() {
        auto c = prueba::correr(obs::cliente::conectar(f.url(), std::nullopt));
        EXPECT_TRUE(c.ok());
        return prueba::correr(op::foto_obs(*c));
    }
    // Counts what has arrived so far, so it only means something after foto() has run.
    std::size_t cuantos(const std::string& tipo) const {
        std::size_t n = 0;
        for (const auto& p : f.pedidos()) n += p.tipo == tipo;
        return n;
    }
};

TEST(FotoObs, EstudioCompletoEnSuOrden) {
    Estudio e;
    EXPECT_EQ(e.foto(),
              "OBS 5.1.0 · EMITIENDO EN DIRECTO · grabando · cámara virtual encendida · lienzo 1920x1080 → salida "
              "1280x720 a 60 fps\n"
              "Escena al aire: «Juego»\n"
              "Escenas (2):\n"
              "- «Charla»: vacía\n"
              "- «Juego»: Captura, ?, Cámara (oculta)\n"
              "Tipos de fuente que este OBS sabe crear: image_source, wasapi_input_capture\n"
              "Audio del PC (escritorio): «Escritorio» · Micro global: no hay\n"
              "Fuentes (3):\n"
              "- «Mic/Aux» [wasapi_input_capture] -6,0 dB SILENCIADA · filtros: Ruido, Compresor (apagado)\n"
              "- «Escritorio» [pulse_output_capture] en silencio (-∞ dB)\n"
              "- «/home/…/logo.png» [image_source]\n");
    // Reads only, in three batches, each request as the picture needs it.
    EXPECT_EQ(e.f.lotes().size(), 3u);
    // No read may travel alone, and nothing that changes OBS may be sent. rfind with position 0
    // can only match at the start, so it works as a prefix test.
    for (const auto& p : e.f.pedidos()) {
        EXPECT_TRUE(p.en_lote) << p.tipo;
        EXPECT_EQ(p.tipo.rfind("Get", 0), 0u) << p.tipo;
    }
    EXPECT_EQ(e.f.pedidos()[0].datos, json::object());
    EXPECT_EQ(e.cuantos("GetInputVolume"), 2u) << "audio inputs only";
    // Filters are asked of all three inputs, the image included, unlike volume.
    EXPECT_EQ(e.cuantos("GetSourceFilterList"), 3u);
    for (const auto& p : e.f.pedidos())
        if (p.tipo == "GetInputKindList") {
            EXPECT_EQ(p.datos, (json{{"unversioned", false}}));
        }
}

// A refused status, canvas, kind list or audio list removes its text entirely. A refused scene
// list still leaves its two headings, with an empty name and a count of 0.
TEST(FotoObs, PeticionesRechazadasDejanSuParteFuera) {
    Estudio e;
    e.f.rechazar("GetStreamStatus", 500, "no");
    e.f.rechazar("GetVideoSettings", 500, "no");
    e.f.rechazar("GetSceneList", 500, "no");
    e.f.rechazar("GetInputKindList", 500, "no");
    e.f.rechazar("GetSpecialInputs", 500, "no");
    e.volumenes.erase("Mic/Aux");  // refused: the mute is still asked
    e.f.responder("GetRecordStatus", {{"outputActive", false}});
    // An array instead of an object counts as a camera that is off, and reading it must not fail.
    e.f.responder("GetVirtualCamStatus", json::array());
    const auto t = e.foto();
    // Everything before the sources is compared whole, so a leftover line of kinds or PC audio
    // would show up here.
    EXPECT_EQ(t.substr(0, t.find("Fuentes")),
              "OBS 5.1.0\n"
              "Escena al aire: «»\n"
              "Escenas (0):\n");
    // Without a volume the dB figure goes, but the mute and the filters stay on the line.
    EXPECT_NE(t.find("- «Mic/Aux» [wasapi_input_capture] SILENCIADA · filtros:"), std::string::npos) << t;
    EXPECT_EQ(e.cuantos("GetInputMute"), 2u);
}

// A stream status that was answered but is not active prints "sin emitir", whereas a refused one
// prints nothing. With 30 over 0 the denominator is taken as 1, giving 30 fps.
TEST(FotoObs, EstadoDeEmisionYFotogramas) {
    struct Caso {
        const char* nombre;
        json emision, video;
        const char* linea;
    };
    const Caso casos[] = {
        {"sin emitir, denominador 0 cuenta como 1", {{"outputActive", false}},
         {{"baseWidth", 320}, {"baseHeight", 180}, {"outputWidth", 320}, {"outputHeight", 180}, {"fpsNumerator", 30},
          {"fpsDenominator", 0}},
         "OBS 5.1.0 · sin emitir · lienzo 320x180 → salida 320x180 a 30 fps\n"},
        {"respuesta que no es objeto: sin emitir; tamaños nulos y 0 fps", json("sí"), json::array(),
         "OBS 5.1.0 · sin emitir · lienzo nullxnull → salida nullxnull a 0 fps\n"},
    };
    for (const auto& c : casos) {
        Estudio e;
        e.f.responder("GetStreamStatus", c.emision);
        e.f.responder("GetRecordStatus", json::object());
        e.f.responder("GetVirtualCamStatus", json::object());
        e.video = c.video;
        const auto t = e.foto();
        // The +1 keeps the line break in the comparison. If there were none, npos + 1 wraps to 0
        // and the empty text fails the check.
        EXPECT_EQ(t.substr(0, t.find('\n') + 1), c.linea) << c.nombre;
    }
}

// The limits are 25 scenes, 15 items in a scene and 40 sources, while the headings keep the full
// totals of 30 and 50. Scenes are cut after being reversed, so E29 to E5 remain; sources keep
// their order, so f0 to f39 remain.
TEST(FotoObs, CortesDeEscenasElementosYFuentes) {
    Estudio e;
    json escenas = json::array();
    for (int i = 0; i < 30; ++i) escenas.push_back({{"sceneName", "E" + std::to_string(i)}});
    e.escenas = {{"currentProgramSceneName", "E0"}, {"scenes", escenas}};
    json items = json::array();
    for (int i = 0; i < 20; ++i) items.push_back({{"sourceName", "s" + std::to_string(i)}});
    // Only E29 has items. The other scenes are refused with 600 and still get a line, reading
    // "vacía".
    e.elementos = {{"E29", {{"sceneItems", items}}}};
    json inputs = json::array();
    for (int i = 0; i < 50; ++i) inputs.push_back({{"inputName", "f" + std::to_string(i)}, {"inputKind", "color_source_v3"}});
    e.entradas = {{"inputs", inputs}};
    const auto t = e.foto();
    EXPECT_NE(t.find("Escenas (30):\n- «E29»: s19, s18, s17, s16, s15, s14, s13, s12, s11, s10, s9, s8, s7, s6, s5\n- «E28»: vacía\n"),
              std::string::npos)
        << t;
    EXPECT_EQ(t.find("«E4»"), std::string::npos) << "25 scene lines: E29 down to E5";
    EXPECT_NE(t.find("«E5»"), std::string::npos);
    EXPECT_NE(t.find("Fuentes (50):\n"), std::string::npos);
    EXPECT_NE(t.find("«f39»"), std::string::npos);
    EXPECT_EQ(t.find("«f40»"), std::string::npos);
    // The cut applies to the requests as well as to the text: scenes and sources left out of the
    // picture are not asked about.
    EXPECT_EQ(e.cuantos("GetSceneItemList"), 25u);
    EXPECT_EQ(e.cuantos("GetSourceFilterList"), 40u);
}

TEST(FotoObs, ConexionCortadaALaMitadDevuelveLoQueHay) {
    Estudio e;
    // Item requests need the scene names, so by the time the connection drops the first answers
    // are already in.
    e.f.al_pedir("GetSceneItemList", [](SesionFalsa& s, const Pedido&) {
        s.cortar();
        return Respuesta::nada();
    });
    const auto t = e.foto();
    // What was answered before the cut stays. Both scenes are known but their items are not, so
    // they read "vacía", and the unanswered input list counts as 0.
    EXPECT_EQ(t,
              "OBS 5.1.0 · EMITIENDO EN DIRECTO · grabando · cámara virtual encendida · lienzo 1920x1080 → salida "
              "1280x720 a 60 fps\n"
              "Escena al aire: «Juego»\n"
              "Escenas (2):\n"
              "- «Charla»: vacía\n"
              "- «Juego»: vacía\n"
              "Fuentes (0):\n");
}

TEST(FotoObs, NombresYFiltrosLeidosConIndulgencia) {
    const json escenas = json::parse(R"([{"sceneName":"A"},"B",{"sceneName":3},{"sceneName":"C"}])");
    // "B" is not an object and 3 is not a string, so both are skipped without leaving a gap. The
    // order is kept here; the reversal seen in the picture is not done by this function.
    EXPECT_EQ(op::nombres_escenas(escenas), (std::vector<std::string>{"A", "C"}));
    EXPECT_TRUE(op::nombres_escenas(json::object()).empty());
    EXPECT_EQ(op::nombres_entradas(json::parse(R"([{"inputName":"m"},{"sceneName":"x"}])")),
              std::vector<std::string>{"m"});
    // Unlike scene names, a filter that cannot be read stays as "?", so the number of filters is
    // right. Only a real false marks one as "(apagado)"; the text "no" does not.
    EXPECT_EQ(op::resumen_filtros(json::parse(
                  R"([{"filterName":"a","filterEnabled":false},{"filterEnabled":true},5,{"filterName":"b","filterEnabled":"no"}])")),
              (std::vector<std::string>{"a (apagado)", "?", "?", "b"}));
}

}  // namespace

}  // namespace unidad_agente_obs_puerta_foto_test
