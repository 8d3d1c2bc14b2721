// Whole agent turns against the harness's OBS, the model's side played by the
// fake model proxy: a text answer, a look at OBS then an answer, a permission
// question. OBS holds a canary stream key and a canary user folder; no
// request the proxy receives may carry either, and no turn changes OBS.

#include <gtest/gtest.h>

#include <memory>

#include "agente/comandos.hpp"
#include "agente/plan/estado.hpp"
#include "agente/mod/comandos.hpp"
#include "fakes/modelo/modelo_falso.hpp"
#include "soporte/comandos_obs_real.hpp"

namespace obs_real_conversar_test {

namespace {

using Json = nlohmann::json;
using Guion = prueba::GuionModelo;

// Used only as the model name in the scripted answers; the assertions do not look at it.
constexpr const char* kModelo = "claude-sonnet-5";
constexpr const char* kClave = "CANARIO-clave-9d2f41";
constexpr const char* kUsuario = "canario-usuario-77b";

// SetUp plants the canaries in OBS, the test body scripts the proxy and holds one turn, and
// TearDown inspects what the proxy received and what OBS looks like afterwards. The canary and
// no-change rules therefore apply to a new test in this fixture without any code of its own.
class ConversarReal : public prueba::ComandosObsReal {
protected:
    // Both sets of commands share the fixture's tabla and estados, so a test can read through
    // estados what a command left behind, as PidePermiso does.
    void registrar() override {
        agente::registrar(tabla, estados);
        agente::mod::registrar(tabla, estados);
    }
    // The order matters: the base prepares d, the proxy must exist before its address goes into
    // the environment, and the snapshots come last.
    void SetUp() override {
        ComandosObsReal::SetUp();
        modelo = std::make_unique<prueba::ModeloFalso>();
        fijar_entorno("DAVID_NUBE_URL", modelo->base());
        fijar_entorno("DAVID_NUBE_SESION", "sesion-de-prueba");
        // This sets the destination and the key without starting a stream; starting is a separate
        // call, empezar_emision, which no test here makes.
        ASSERT_TRUE(d.emitir_a("rtmp://127.0.0.1:1/live", kClave).ok());
        // The canary is a folder in the middle of the path, so the file name may reach the model
        // while the folder may not. MiraObsYContesta expects intro.png in the tool results, and
        // TearDown expects the folder to be absent.
        ASSERT_TRUE(d.crear_entrada("Escena", "Intro", "image_source",
                                    {{"file", std::string("/home/") + kUsuario + "/videos/intro.png"}})
                        .ok());
        // Taken after Intro exists; an earlier snapshot of the inputs would differ from the one
        // TearDown compares.
        escena_antes = d.exigir("GetCurrentProgramScene");
        entradas_antes = d.exigir("GetInputList");
    }
    void TearDown() override {
        // Every request the proxy saw is free of the canaries.
        for (const auto& p : modelo->pedidos()) {
            // The search covers the raw body, so a canary is caught wherever it sits:
            // instructions, history or tool results.
            EXPECT_EQ(p.cuerpo.find(kClave), std::string::npos) << p.cuerpo;
            EXPECT_EQ(p.cuerpo.find(kUsuario), std::string::npos) << p.cuerpo;
        }
        // And OBS is as it was: the turns changed nothing, and a plan that ran
        // was undone.
        EXPECT_EQ(d.exigir("GetCurrentProgramScene"), escena_antes);
        // The whole answer is compared, so an input added, removed or renamed during the turn
        // fails here.
        EXPECT_EQ(d.exigir("GetInputList"), entradas_antes);
        ComandosObsReal::TearDown();
    }

    // Runs one turn with an empty history. On an error it records the failure and returns a null
    // Json; indexing that by key yields null, so the caller's comparisons fail instead of
    // crashing.
    Json hablar(const std::string& mensaje) {
        auto r = llamar("david_conversar", {{"historial", Json::array()}, {"mensaje", mensaje}});
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().dump());
        return r.ok() ? *r : Json();
    }
    // Returns the last entry of "messages" in request i, counted from 0, as JSON text to search
    // in. The dump leaves accented letters as they are, so Spanish phrases can be matched
    // directly. A request that was not made makes at() throw.
    std::string ultimo_mensaje(std::size_t i) {
        return Json::parse(modelo->pedidos().at(i).cuerpo)["messages"].back().dump();
    }

    std::unique_ptr<prueba::ModeloFalso> modelo;
    Json escena_antes, entradas_antes;
};

TEST_F(ConversarReal, SoloTexto) {
    modelo->guion(Guion::flujo(prueba::respuesta_texto(kModelo, "Todo en orden.", 500, 50)));
    auto r = hablar("¿cómo va todo?");
    EXPECT_EQ(r["tipo"], "agente");
    EXPECT_EQ(r["texto"], "Todo en orden.");
    ASSERT_EQ(modelo->pedidos().size(), 1u);
    // The newest message would carry this phrase if the turn had taken OBS for disconnected.
    EXPECT_EQ(ultimo_mensaje(0).find("OBS no está conectado"), std::string::npos);
}

// Two scripted answers mean two requests: the first answer asks for tools, and their results
// travel in the last message of the second request.
TEST_F(ConversarReal, MiraObsYContesta) {
    // Call b asks for the settings that hold the stream key, c names the source where OBS itself
    // wants an item id, and d is a request that writes.
    modelo->guion(Guion::flujo(prueba::respuesta_herramientas(
        kModelo, "Miro.",
        {{"a", "mirar_obs", {{"peticion", "GetInputSettings"}, {"datos", {{"inputName", "Intro"}}}}},
         {"b", "mirar_obs", {{"peticion", "GetStreamServiceSettings"}}},
         {"c", "mirar_obs", {{"peticion", "GetSceneItemEnabled"}, {"datos", {{"sceneName", "Escena"}, {"sourceName", "Intro"}}}}},
         {"d", "mirar_obs", {{"peticion", "SetCurrentProgramScene"}, {"datos", {{"sceneName", "Escena"}}}}}})));
    modelo->guion(Guion::flujo(prueba::respuesta_texto(kModelo, "La imagen Intro está puesta.")));
    auto r = hablar("¿qué imagen tengo?");
    EXPECT_EQ(r["texto"], "La imagen Intro está puesta.");
    ASSERT_EQ(modelo->pedidos().size(), 2u);
    const std::string resultados = ultimo_mensaje(1);
    EXPECT_NE(resultados.find("intro.png"), std::string::npos) << resultados;
    EXPECT_NE(resultados.find("sceneItemEnabled"), std::string::npos) << resultados;
    // There is one entry for each of the four calls, refused ones included, in the order a, b, c,
    // d.
    ASSERT_EQ(r["miradas"].size(), 4u);
    EXPECT_EQ(r["miradas"][0]["titulo"], "Mirar los ajustes de una fuente");
    EXPECT_EQ(r["miradas"][0]["ok"], true);
    EXPECT_EQ(r["miradas"][1]["ok"], false);
    EXPECT_EQ(r["miradas"][2]["ok"], true);
}

TEST_F(ConversarReal, PidePermiso) {
    modelo->guion(Guion::flujo(prueba::respuesta_herramientas(
        kModelo, "", {{"p", "pedir_permiso", {{"lecturas", Json::array({"hardware"})}, {"mensaje", "¿Puedo mirar tu PC?"}}}})));
    auto r = hablar("va todo lento");
    // The model's own text was empty, so the reply's text comes from the tool's "mensaje".
    EXPECT_EQ(r["texto"], "¿Puedo mirar tu PC?");
    ASSERT_TRUE(r["permiso"].is_object());
    EXPECT_EQ(r["permiso"]["lecturas"][0]["id"], "hardware");
    auto agente = estados.de<agente::EstadoAgente>();
    // Kept in a local so that it lives to the end of the test, across both reads of
    // peticion_permiso.
    auto g = agente->cerrojo_peticion_permiso.intentar();
    ASSERT_TRUE(agente->peticion_permiso.has_value());
    // The id ties the question shown to the user to the one stored in the state.
    EXPECT_EQ(agente->peticion_permiso->id, r["permiso"]["id"]);
}

TEST_F(ConversarReal, RevisionAntesDeSalirConSuTarjeta) {
    modelo->guion(Guion::flujo(prueba::respuesta_texto(kModelo, "Puedes salir.")));
    // The message is in English, and so is the title expected on the card below; the Spanish turn
    // above got a Spanish title.
    auto r = hablar("ready to stream?");
    ASSERT_TRUE(r["chequeo"].is_object()) << r.dump();
    EXPECT_TRUE(r["chequeo"].contains("puntos"));
    ASSERT_FALSE(r["miradas"].empty());
    EXPECT_EQ(r["miradas"].back()["titulo"], "Check before going live");
    // Request 0 already carries the check, so it ran before the model was first asked and not
    // because the model called a tool.
    EXPECT_NE(ultimo_mensaje(0).find("[Revisión antes de salir, mirada ahora mismo"), std::string::npos);
}

TEST_F(ConversarReal, PlanQueElUsuarioEjecutaYDeshace) {
    ASSERT_TRUE(d.crear_escena("Charla prueba").ok());
    escena_antes = d.exigir("GetCurrentProgramScene");
    // Step one writes the scene in lower case and step two names the source instead of its item
    // id, so the plan has to resolve both against OBS.
    modelo->guion(Guion::flujo(prueba::respuesta_herramientas(
        kModelo, "",
        {{"p", "proponer_plan",
          {{"titulo", "Pasar a charla"},
           {"mensaje", "Te cambio a la escena de charla y silencio la intro."},
           {"pasos", Json::array({{{"que", "Poner la escena de charla"}, {"tipo", "obs"},
                                   {"peticion", "SetCurrentProgramScene"}, {"datos", {{"sceneName", "charla prueba"}}}},
                                  {{"que", "Esconder la intro"}, {"tipo", "obs"}, {"peticion", "SetSceneItemEnabled"},
                                   {"datos", {{"sceneName", "Escena"}, {"sourceName", "Intro"}, {"sceneItemEnabled", false}}}}})}}}})));
    auto r = hablar("ponme la escena de charla");
    ASSERT_TRUE(r["plan"].is_object()) << r.dump();
    EXPECT_EQ(r["texto"], "Te cambio a la escena de charla y silencio la intro.");
    // The name the model wrote loosely is OBS's own in the plan.
    EXPECT_EQ(r["plan"]["pasos"][0]["accion"]["datos"]["sceneName"], "Charla prueba");
    // Showing the plan changed nothing.
    EXPECT_EQ(d.exigir("GetCurrentProgramScene"), escena_antes);

    // The plan is run by the id from the reply; "hechos" is 2 because both steps were carried out.
    auto hecho = llamar("david_ejecutar_plan", {{"id", r["plan"]["id"]}});
    ASSERT_TRUE(hecho.ok()) << hecho.error().dump();
    EXPECT_EQ((*hecho)["hechos"], 2) << hecho->dump();
    EXPECT_EQ(d.exigir("GetCurrentProgramScene")["currentProgramSceneName"], "Charla prueba");
    // OBS addresses scene items by number, so the id is looked up once and used again after the
    // undo.
    const int item = d.exigir("GetSceneItemId", {{"sceneName", "Escena"}, {"sourceName", "Intro"}})["sceneItemId"];
    EXPECT_EQ(d.exigir("GetSceneItemEnabled", {{"sceneName", "Escena"}, {"sceneItemId", item}})["sceneItemEnabled"], false);

    // The run's reply names its own undo record in "deshacer", and that value is what the undo
    // command takes.
    auto deshecho = llamar("david_deshacer_plan", {{"archivo", (*hecho)["deshacer"]}});
    ASSERT_TRUE(deshecho.ok()) << deshecho.error().dump();
    EXPECT_EQ((*deshecho)["fallidos"], 0) << deshecho->dump();
    EXPECT_EQ(d.exigir("GetSceneItemEnabled", {{"sceneName", "Escena"}, {"sceneItemId", item}})["sceneItemEnabled"], true);
    // TearDown checks the scene on air is back.
}

}  // namespace

}  // namespace obs_real_conversar_test
