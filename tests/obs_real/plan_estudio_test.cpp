// A plan that mixes a step in the real OBS with steps on the studio devices
// and Streamlabs Desktop (their fakes): validated as the agent's turn does,
// run, seen on each peer, and undone with every peer as it was before.

#include <gtest/gtest.h>

#include "agente/plan/deshacer.hpp"
#include "agente/plan/ejecutar.hpp"
#include "agente/plan/pasos_estudio.hpp"
#include "agente/plan/pasos_obs.hpp"
#include "agente/plan/validar.hpp"
#include "fakes/estudio/goxlr_falso.hpp"
#include "fakes/estudio/luz_falsa.hpp"
#include "fakes/estudio/streamlabs_falso.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "soporte/comandos_obs_real.hpp"

namespace obs_real_plan_estudio_test {

using Json = nlohmann::json;
using namespace agente::plan;

namespace {

constexpr const char* kSerie = "S220202153DI7";

// The fixture puts the lamp and GoXLR fakes beside the OBS connection of its base class. One
// `aparatos` value serves both the run and the undo, so the two reach the same fakes.
class PlanEstudioReal : public prueba::ComandosObsReal {
protected:
    // Made once the application exists (their servers need it).
    std::optional<prueba::LuzFalsa> luz_;
    std::optional<prueba::GoxlrFalso> goxlr_;
    agente::aparatos::Entorno aparatos;

    // Registers the OBS state that the test later hands to correr_plan and deshacer_plan as
    // `estado`.
    void registrar() override { estados.poner(std::make_shared<obs::EstadoObs>()); }
    void SetUp() override {
        ComandosObsReal::SetUp();
        luz_.emplace();
        goxlr_.emplace();
        escribir(dir / "david" / "streamdeck.json", R"({"encendido":false,"token":"","luz":"192.168.1.50"})");
        // The address passed in is ignored, so whatever lamp address streamdeck.json holds,
        // requests go to the fake. Both lambdas ask the fake when called, so the fakes must exist
        // by then.
        aparatos.url_luz = [this](const std::string&) { return luz_->url(); };
        aparatos.base_goxlr = [this] { return goxlr_->base(); };
    }
    // Shows «Fondo» again even when the test stopped between hiding it and undoing, since OBS
    // outlives the test and would otherwise keep it hidden. The reply is dropped because this is
    // cleanup, not a check.
    void TearDown() override {
        if (d.conectado())
            (void)d.pedir("SetSceneItemEnabled", {{"sceneName", "Escena"}, {"sceneItemId", id_fondo()}, {"sceneItemEnabled", true}});
        ComandosObsReal::TearDown();
    }
    // Looked up on each call instead of being stored, so the checks find the item by its names and
    // don't depend on an id the plan worked out.
    Json id_fondo() { return d.exigir("GetSceneItemId", {{"sceneName", "Escena"}, {"sourceName", "Fondo"}})["sceneItemId"]; }
    bool fondo_visible() {
        return d.exigir("GetSceneItemEnabled", {{"sceneName", "Escena"}, {"sceneItemId", id_fondo()}})["sceneItemEnabled"] == true;
    }
    static PasoCrudo paso(std::string tipo, std::string accion, Json argumentos) {
        PasoCrudo p;
        p.tipo = std::move(tipo);
        p.accion = std::move(accion);
        p.argumentos = std::move(argumentos);
        return p;
    }
};

TEST_F(PlanEstudioReal, ObsLuzGoxlrYStreamlabsSeHacenYSeDeshacen) {
    // Declared before the run and alive to the end of the test, because the undo talks to it too.
    prueba::StreamlabsFalso slobs;
    auto& luz = *luz_;
    auto& goxlr = *goxlr_;
    PasoCrudo ocultar;
    ocultar.tipo = "obs";
    ocultar.peticion = "SetSceneItemEnabled";
    ocultar.datos = {{"sceneName", "Escena"}, {"sourceName", "Fondo"}, {"sceneItemEnabled", false}};
    PasoCrudo silencio;
    silencio.tipo = "streamlabs";
    // Unmutes rather than mutes: a1 starts muted in the fake, so only a step that really ran
    // leaves it false.
    silencio.datos = {{"recurso", "AudioSource[\"a1\"]"}, {"metodo", "setMuted"}, {"args", {false}}};

    Contexto c;
    c.escenas = {"Escena"};
    c.entradas = {"Fondo"};
    c.obs_conectado = true;
    c.obs = &compilar_obs;
    c.aparato = &compilar_aparato;
    c.streamlabs = &compilar_streamlabs;
    auto plan = validar_plan("Estudio y OBS", {ocultar, paso("aparato", "luz", {{"brillo", 80}, {"kelvin", 3000}}),
                                              paso("aparato", "goxlr", {{"que", "volumen"}, {"serie", kSerie}, {"canal", "Mic"}, {"porcentaje", 100}}),
                                              silencio},
                             c);
    ASSERT_TRUE(plan.ok()) << plan.error();
    ASSERT_TRUE(fondo_visible());
    // A copy of every channel's volume, not just Mic's, so the comparison after the undo would
    // also catch a change to another channel.
    const auto volumenes = goxlr.mezcladores[kSerie].volumenes;

    Entorno e;
    e.avisar = [](const AvisoPaso&) {};
    e.aparatos = aparatos;
    auto r = prueba::correr(correr_plan(estado, *plan, std::nullopt, e), std::chrono::minutes(1));
    ASSERT_EQ(r.hechos, 4u) << resultado_ejecucion(r);
    ASSERT_TRUE(r.deshacer.has_value());
    // Seen on each peer.
    EXPECT_FALSE(fondo_visible());
    EXPECT_EQ(luz.luces[0].brightness, 80);
    // The lamp counts in mireds, a million divided by the kelvin: 1000000 / 3000 gives 333.
    EXPECT_EQ(luz.luces[0].temperature, 333);
    // GoXLR volumes run from 0 to 255, so 100 percent is 255.
    EXPECT_EQ(goxlr.mezcladores[kSerie].volumenes["Mic"], 255);
    EXPECT_EQ(slobs.fuentes_audio["a1"]["muted"], false);

    auto d2 = prueba::correr(deshacer_plan(estado, *r.deshacer, std::nullopt, {}, std::nullopt, aparatos),
                             std::chrono::minutes(1));
    ASSERT_TRUE(d2.ok()) << d2.error();
    EXPECT_EQ(d2->fallidos, 0u);
    // One undo applied for each of the four steps.
    EXPECT_EQ(d2->aplicados, 4u);
    EXPECT_TRUE(fondo_visible());
    // The fake's starting values, 40 and 200, which differ from the plan's 80 and 333, so an undo
    // that did nothing would fail here.
    EXPECT_EQ(luz.luces[0].brightness, 40);
    EXPECT_EQ(luz.luces[0].temperature, 200);
    EXPECT_EQ(goxlr.mezcladores[kSerie].volumenes, volumenes);
    EXPECT_EQ(slobs.fuentes_audio["a1"]["muted"], true);
}

}  // namespace

}  // namespace obs_real_plan_estudio_test
