// Whole agent turns against the harness's OBS, the model's side played by the
// fake model proxy: a text answer, a look at OBS then an answer, a permission
// question. OBS holds a canary stream key and a canary user folder; no
// request the proxy receives may carry either, and no turn changes OBS.

#include <gtest/gtest.h>

#include <memory>

#include "agente/comandos.hpp"
#include "agente/estado.hpp"
#include "fakes/modelo/modelo_falso.hpp"
#include "soporte/comandos_obs_real.hpp"

namespace {

using Json = nlohmann::json;
using Guion = prueba::GuionModelo;

constexpr const char* kModelo = "claude-sonnet-5";
constexpr const char* kClave = "CANARIO-clave-9d2f41";
constexpr const char* kUsuario = "canario-usuario-77b";

class ConversarReal : public prueba::ComandosObsReal {
protected:
    void registrar() override { agente::registrar(tabla, estados); }
    void SetUp() override {
        ComandosObsReal::SetUp();
        modelo = std::make_unique<prueba::ModeloFalso>();
        fijar_entorno("DAVID_NUBE_URL", modelo->base());
        fijar_entorno("DAVID_NUBE_SESION", "sesion-de-prueba");
        ASSERT_TRUE(d.emitir_a("rtmp://127.0.0.1:1/live", kClave).ok());
        ASSERT_TRUE(d.crear_entrada("Escena", "Intro", "image_source",
                                    {{"file", std::string("/home/") + kUsuario + "/videos/intro.png"}})
                        .ok());
        escena_antes = d.exigir("GetCurrentProgramScene");
        entradas_antes = d.exigir("GetInputList");
    }
    void TearDown() override {
        // Every request the proxy saw is free of the canaries.
        for (const auto& p : modelo->pedidos()) {
            EXPECT_EQ(p.cuerpo.find(kClave), std::string::npos) << p.cuerpo;
            EXPECT_EQ(p.cuerpo.find(kUsuario), std::string::npos) << p.cuerpo;
        }
        // And the turns changed nothing in OBS.
        EXPECT_EQ(d.exigir("GetCurrentProgramScene"), escena_antes);
        EXPECT_EQ(d.exigir("GetInputList"), entradas_antes);
        ComandosObsReal::TearDown();
    }

    Json hablar(const std::string& mensaje) {
        auto r = llamar("david_conversar", {{"historial", Json::array()}, {"mensaje", mensaje}});
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().dump());
        return r.ok() ? *r : Json();
    }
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
    EXPECT_EQ(ultimo_mensaje(0).find("OBS no está conectado"), std::string::npos);
}

TEST_F(ConversarReal, MiraObsYContesta) {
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
    EXPECT_EQ(r["texto"], "¿Puedo mirar tu PC?");
    ASSERT_TRUE(r["permiso"].is_object());
    EXPECT_EQ(r["permiso"]["lecturas"][0]["id"], "hardware");
    auto agente = estados.de<agente::EstadoAgente>();
    auto g = agente->cerrojo_peticion_permiso.intentar();
    ASSERT_TRUE(agente->peticion_permiso.has_value());
    EXPECT_EQ(agente->peticion_permiso->id, r["permiso"]["id"]);
}

}  // namespace
