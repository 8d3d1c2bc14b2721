// Taking a montage away on the in-memory OBS: what counts as gone, removal by
// uuid, the guard for a live stream, and the wait for removed scenes.

#include <gtest/gtest.h>

#include "obs/montaje/montar.hpp"
#include "obs/montaje/quitar.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/respaldo_modelo.hpp"
#include "soporte/tarea.hpp"

using namespace obs::montaje;
using prueba::correr;
using prueba::ObsEnMemoria;
using Json = nlohmann::json;

namespace {

class Quitar : public unidad::CarpetaTemporal {
protected:
    ObsEnMemoria obs;
    void SetUp() override {
        CarpetaTemporal::SetUp();
        prueba::coleccion_basica(obs);
        obs.tipos_de_entrada.insert(obs.tipos_de_entrada.end(), {"browser_source", "dshow_input", "game_capture"});
    }
    Montaje montar_uno() {
        PlanMontaje plan = *plan_de_una_escena(plan_directo({}), 1, "Partida");
        auto r = correr(montar(obs, dir / "montajes", plan, 1));
        EXPECT_TRUE(r.ok()) << r.error().mensaje;
        obs.recibidos.clear();
        return r.ok() ? *r : Montaje{};
    }
};

}  // namespace

TEST_F(Quitar, UnRegistroVacioSoloLee) {
    auto r = correr(deshacer_montaje(obs, montaje_nuevo(1, "reloj")));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, Quitado{});
    EXPECT_EQ(obs.tipos(), (std::vector<std::string>{"GetStreamStatus", "GetSceneList", "GetSceneList", "GetInputList"}));
}

TEST_F(Quitar, PorUuidAunqueLaEscenaCambieDeNombre) {
    obs.uuids = true;
    Montaje m = montar_uno();
    ASSERT_EQ(m.uuidEscenas.size(), 1u);
    EXPECT_FALSE(m.uuidEscenas[0].empty());
    obs.escena("Partida")->nombre = "Mi partida";
    // The streamer deleted the banner already: the list shows it gone.
    std::erase_if(obs.entradas, [](const prueba::EntradaM& e) { return e.nombre == "david · Banner"; });
    auto r = correr(deshacer_montaje(obs, m));
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->fallidas.empty());
    EXPECT_EQ(r->quitadas.front(), "Partida");
    EXPECT_EQ(r->quitadas.size(), 1u + m.fuentesCreadas.size());
    EXPECT_EQ(obs.escena("Mi partida"), nullptr);
    EXPECT_EQ(obs.cuantos("RemoveInput"), static_cast<int>(m.fuentesCreadas.size()) - 1);
    for (const auto& p : obs.recibidos)
        if (p.tipo == "RemoveInput") {
            EXPECT_TRUE(p.datos->contains("inputUuid"));
        }
}

TEST_F(Quitar, LoQueYaNoEstaCuentaComoQuitado) {
    Montaje m = montaje_nuevo(1, "reloj");
    m.elementosCreados = {{"Juego", 2}, {"Juego", 99}, {"No existe", 1}};
    m.escenasCreadas = {"Charla", "Perdida"};
    m.fuentesCreadas = {"Logo"};
    obs.codigo_rechazo = 500;
    obs.rechazar = [](const prueba::Pedido& p) -> std::optional<std::string> {
        if (p.tipo == "RemoveScene" && p.datos->value("sceneName", "") == "Charla") return "ocupada";
        return std::nullopt;
    };
    auto r = correr(quitar_montaje(obs, m));
    EXPECT_EQ(r.quitadas, (std::vector<std::string>{"Juego #2", "Juego #99", "No existe #1", "Perdida", "Logo"}));
    EXPECT_EQ(r.fallidas,
              (std::vector<std::string>{"Charla: OBS rechazó la petición (código 500): ocupada"}));
    // "Charla" stays listed: every wait read is made, each with its pause.
    EXPECT_EQ(obs.cuantos("GetSceneList"), 30);
    EXPECT_EQ(obs.pausas, 30);
}

TEST_F(Quitar, ConLaListaDeEntradasRota) {
    Montaje m = montaje_nuevo(1, "reloj");
    m.fuentesCreadas = {"Logo", "Ya no"};
    obs.codigo_rechazo = 500;
    obs.rechazar = [](const prueba::Pedido& p) -> std::optional<std::string> {
        if (p.tipo == "GetInputList") return "no";
        return std::nullopt;
    };
    auto r = correr(quitar_montaje(obs, m));
    EXPECT_EQ(r.quitadas, (std::vector<std::string>{"Logo", "Ya no"}));
    EXPECT_EQ(obs.cuantos("RemoveInput"), 2);
}

TEST_F(Quitar, NoQuitaLaEscenaAlAireEnDirecto) {
    Montaje m = montar_uno();
    obs.al_aire = "Partida";
    obs.emitiendo = true;
    auto r = correr(deshacer_montaje(obs, m));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().mensaje,
              "La escena «Partida» es del montaje y está al aire. Cambia a otra escena y vuelve a pedirlo.");
    EXPECT_EQ(obs.tipos(), (std::vector<std::string>{"GetStreamStatus", "GetSceneList"}));
    obs.emitiendo = false;
    auto q = correr(deshacer_montaje(obs, m));
    ASSERT_TRUE(q.ok());
    EXPECT_TRUE(q->fallidas.empty());
    EXPECT_EQ(obs.escena("Partida"), nullptr);
    // Off the air it goes, and the scene OBS put on air instead is told.
    ASSERT_NE(obs.al_aire, "Partida");
    EXPECT_EQ(q->estabaAlAire, "Partida");
    EXPECT_EQ(q->ahoraAlAire, obs.al_aire);
    EXPECT_EQ(quitado_en_json(*q)["alAire"], (nlohmann::ordered_json{{"antes", "Partida"}, {"ahora", obs.al_aire}}));
    EXPECT_EQ(cambio_al_aire(*q), ". «Partida» estaba al aire; ahora OBS tiene «" + obs.al_aire + "»");
}

TEST(YaNoEsta, SoloLasRespuestasDeNoEncontrado) {
    using obs::TipoErrorObs;
    struct Caso {
        obs::ErrorObs error;
        bool ido;
    };
    const std::vector<Caso> casos = {
        {{TipoErrorObs::Rechazada, obs::textos::rechazada(600, "No scene items were found in scene `A`.")}, true},
        {{TipoErrorObs::Rechazada, obs::textos::rechazada(601, "No source was found by the name of `A`.")}, true},
        {{TipoErrorObs::Rechazada, obs::textos::rechazada(6000, "x")}, false},
        {{TipoErrorObs::Rechazada, obs::textos::rechazada(500, "no")}, false},
        {{TipoErrorObs::Conexion, "No source was found"}, false},
    };
    for (const auto& c : casos) EXPECT_EQ(ya_no_esta(c.error), c.ido) << c.error.mensaje;
}
