// Taking a montage away on the in-memory OBS: what counts as gone, removal by
// uuid, the guard for a live stream, a scene on program or preview replaced
// first, and the waits until OBS has let removed scenes and inputs go.

#include <gtest/gtest.h>

#include <algorithm>

#include "obs/montaje/montar.hpp"
#include "obs/montaje/quitar.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/respaldo_modelo.hpp"
#include "soporte/tarea.hpp"

namespace unidad_obs_montaje_quitar_test {

using namespace obs::montaje;
using prueba::correr;
using prueba::ObsEnMemoria;
using Json = nlohmann::json;

namespace {

void preparar(ObsEnMemoria& obs) {
    prueba::coleccion_basica(obs);
    obs.tipos_de_entrada.insert(obs.tipos_de_entrada.end(), {"browser_source", "dshow_input", "game_capture"});
}

// The stock set-up's "Partida" scene mounted on `obs`; what it received is forgotten.
Montaje montar_partida(ObsEnMemoria& obs, const std::filesystem::path& carpeta) {
    PlanMontaje plan = *plan_de_una_escena(plan_directo({}), 1, "Partida");
    auto r = correr(montar(obs, carpeta, plan, 1));
    EXPECT_TRUE(r.ok()) << r.error().mensaje;
    obs.recibidos.clear();
    return r.ok() ? *r : Montaje{};
}

class Quitar : public unidad::CarpetaTemporal {
protected:
    ObsEnMemoria obs;
    void SetUp() override {
        CarpetaTemporal::SetUp();
        preparar(obs);
    }
    Montaje montar_uno() { return montar_partida(obs, dir / "montajes"); }
};

}  // namespace

TEST_F(Quitar, UnRegistroVacioSoloLee) {
    auto r = correr(deshacer_montaje(obs, montaje_nuevo(1, "reloj")));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, Quitado{});
    EXPECT_EQ(obs.tipos(), (std::vector<std::string>{"GetStreamStatus", "GetSceneList", "GetInputList"}));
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

// The alerts layer a later request put into the streamer's own scene shows
// the montage's alerts input: the undo takes the montage's scene and the
// rest of its sources, and leaves that input (and so the streamer's item).
TEST_F(Quitar, DejaLaFuenteQueOtraEscenaMuestra) {
    Montaje m = montar_uno();
    const auto alertas = std::find_if(m.fuentesCreadas.begin(), m.fuentesCreadas.end(),
                                      [](const std::string& f) { return f.find("Alertas") != std::string::npos; });
    ASSERT_NE(alertas, m.fuentesCreadas.end());
    obs.escena("Juego")->items.push_back({40, *alertas});
    auto r = correr(deshacer_montaje(obs, m));
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->fallidas.empty());
    EXPECT_EQ(r->conservadas, std::vector<std::string>{*alertas});
    EXPECT_EQ(r->quitadas.size(), 1u + m.fuentesCreadas.size() - 1);
    EXPECT_EQ(obs.escena("Partida"), nullptr);
    ASSERT_NE(obs.entrada(*alertas), nullptr);
    EXPECT_EQ(obs.escena("Juego")->items.back().fuente, *alertas);
    EXPECT_EQ(quitado_en_json(*r)["conservadas"], Json::array({*alertas}));
}

TEST_F(Quitar, LoQueYaNoEstaCuentaComoQuitado) {
    Montaje m = montaje_nuevo(1, "reloj");
    m.elementosCreados = {{"Juego", 2}, {"Juego", 99}, {"No existe", 1}};
    m.escenasCreadas = {"Charla", "Perdida"};
    m.fuentesCreadas = {"Logo"};
    obs.codigo_rechazo = 500;
    obs.rechazar = [](const obs::Pedido& p) -> std::optional<std::string> {
        if (p.tipo == "RemoveScene" && p.datos->value("sceneName", "") == "Charla") return "ocupada";
        return std::nullopt;
    };
    auto r = correr(quitar_montaje(obs, m));
    EXPECT_EQ(r.quitadas, (std::vector<std::string>{"Juego #2", "Juego #99", "No existe #1", "Perdida", "Logo"}));
    EXPECT_EQ(r.fallidas,
              (std::vector<std::string>{"Charla: OBS rechazó la petición (código 500): ocupada"}));
    // Only what this removal took away is waited for, and "Logo" is gone at
    // once; the scene left that the montage did not make is read for what it
    // still shows.
    EXPECT_EQ(obs.tipos(), (std::vector<std::string>{"GetSceneList", "RemoveSceneItem", "RemoveSceneItem",
                                                     "RemoveSceneItem", "RemoveScene", "RemoveScene", "GetSceneList",
                                                     "GetInputList", "GetSceneItemList", "RemoveInput",
                                                     "GetSourceActive"}));
    EXPECT_EQ(obs.pausas, 0);
}

// OBS lets removed scenes go a moment later; their inputs are removed only
// after that, and the removal returns once the inputs are gone too.
TEST_F(Quitar, EsperaQueOBSSuelteLoQuitado) {
    Montaje m = montar_uno();
    obs.quitadas_tardan = 2;
    auto r = correr(quitar_montaje(obs, m));
    EXPECT_TRUE(r.fallidas.empty());
    const auto tipos = obs.tipos();
    const auto primera_entrada = std::find(tipos.begin(), tipos.end(), "RemoveInput");
    ASSERT_NE(primera_entrada, tipos.end());
    // Three reads of the scene (found, found, gone) before any input goes.
    EXPECT_EQ(std::count(tipos.begin(), primera_entrada, "GetSourceActive"), 3);
    EXPECT_EQ(std::count(primera_entrada, tipos.end(), "GetSourceActive"),
              3 * static_cast<long>(m.fuentesCreadas.size()));
    EXPECT_EQ(tipos.back(), "GetSourceActive");
    EXPECT_EQ(obs.pausas, 4);
}

// OBS answers a look at its scenes from its window's list, which the window
// updates after a removal on a thread of its own: the montage's scenes are
// looked at again only after OBS says its list no longer has them.
TEST_F(Quitar, LaListaDeEscenasSeMiraCuandoOBSDiceQueCambio) {
    Montaje m = montar_uno();
    auto r = correr(quitar_montaje(obs, m));
    EXPECT_TRUE(r.fallidas.empty());
    const auto tipos = obs.tipos();
    const auto quitada = std::find(tipos.begin(), tipos.end(), "RemoveScene");
    ASSERT_NE(quitada, tipos.end());
    ASSERT_EQ(obs.esperas_de.size(), 1u);
    EXPECT_EQ(obs.esperas_de[0], std::make_pair(std::string("SceneListChanged"),
                                                static_cast<std::size_t>(quitada - tipos.begin()) + 1));
    EXPECT_NE(std::find(quitada, tipos.end(), "GetSceneList"), tipos.end());
}

// Several scenes removed at once: OBS says its list changed once per scene,
// and the wait ends at the word whose list holds none of them.
TEST(EsperarListaDeEscenas, HastaQueLaListaNoTieneNingunaDeLasQuitadas) {
    const auto lista = [](std::vector<std::string> nombres) {
        Json escenas = Json::array();
        for (auto& n : nombres) escenas.push_back({{"sceneName", n}, {"sceneUuid", "u-" + n}});
        return Json{{"scenes", escenas}};
    };
    struct Caso {
        std::vector<Json> eventos;
        std::vector<std::string> idas;
        bool llega;
    } casos[] = {
        {{}, {"A"}, false},
        {{lista({"A", "Juego"})}, {"A", "B"}, false},
        {{lista({"B", "Juego"}), lista({"Juego"})}, {"A", "B"}, true},
        {{lista({"A"})}, {"u-A"}, false},  // removed by uuid, renamed or not
        {{lista({"A"}), lista({"Juego"})}, {"u-A"}, true},
        {{Json::object()}, {"A"}, true},  // no list to check: the word is enough
        {{lista({"A"})}, {}, true},
    };
    for (const auto& c : casos) {
        ObsEnMemoria obs;
        for (const auto& e : c.eventos) obs.eventos.emplace_back("SceneListChanged", e);
        EXPECT_EQ(correr(obs::esperar_lista_de_escenas(obs, 0, c.idas)), c.llega) << Json(c.idas).dump();
    }
}

// The shared wait after a removal: looks until OBS no longer knows the
// source, at most LECTURAS_SOLTAR of them; what OBS still holds then, or
// refuses to say, comes back unconfirmed.
TEST(EsperarQueSuelte, MiraHastaQueOBSLaSuelteYNoMasDeLaCuenta) {
    struct Caso {
        const char* nombre;
        int tardan;          // looks that still find it
        bool rechaza;        // OBS refuses the look (not a "not found")
        int lecturas;
        bool suelta;
    } casos[] = {
        {"ya se fue", 0, false, 1, true},
        {"dos fotogramas", 2, false, 3, true},
        {"nunca", 1000, false, obs::LECTURAS_SOLTAR, false},
        {"no contesta", 0, true, 1, false},
    };
    for (const auto& c : casos) {
        ObsEnMemoria obs;
        preparar(obs);
        obs.quitadas_tardan = c.tardan;
        ASSERT_TRUE(correr(obs.una(obs::pedido("RemoveInput", {{"inputName", "Logo"}}))).ok());
        if (c.rechaza) {
            obs.codigo_rechazo = 500;
            obs.rechazar = [](const obs::Pedido&) -> std::optional<std::string> { return "ocupado"; };
        }
        obs.recibidos.clear();
        const auto quedan = correr(obs::esperar_que_suelte(obs, {{"Logo", ""}}));
        EXPECT_EQ(obs.cuantos("GetSourceActive"), c.lecturas) << c.nombre;
        EXPECT_EQ(obs.pausas, c.lecturas - 1) << c.nombre;
        EXPECT_EQ(quedan.empty(), c.suelta) << c.nombre;
        if (!quedan.empty()) {
            EXPECT_EQ(obs::sin_soltar(quedan),
                      "OBS lo quitó, pero tras 3 segundos aún no ha soltado «Logo»: espera un momento antes de volver "
                      "a usar ese nombre o de deshacer")
                << c.nombre;
        }
    }
}

// A scene OBS does not let go is not told as removed, and its inputs stay:
// removing them while OBS still holds the scene is what OBS does not survive.
TEST_F(Quitar, LaEscenaQueOBSNoSueltaNoSeDaPorQuitadaYSusFuentesSeQuedan) {
    Montaje m = montar_uno();
    obs.quitadas_tardan = 1000;
    auto r = correr(quitar_montaje(obs, m));
    EXPECT_EQ(obs.cuantos("RemoveInput"), 0);
    EXPECT_EQ(obs.cuantos("GetSourceActive"), obs::LECTURAS_SOLTAR);
    ASSERT_EQ(r.fallidas.size(), 1u + m.fuentesCreadas.size());
    EXPECT_EQ(r.fallidas[0], "Partida: " + obs::sin_soltar({{"Partida", m.uuidEscenas[0]}}));
    EXPECT_EQ(std::find(r.quitadas.begin(), r.quitadas.end(), "Partida"), r.quitadas.end());
    for (std::size_t i = 0; i < m.fuentesCreadas.size(); ++i) {
        EXPECT_EQ(r.fallidas[1 + i], m.fuentesCreadas[i] + ": no la quito mientras OBS no suelte las escenas del "
                                                          "montaje; vuelve a deshacerlo en un momento");
        ASSERT_NE(obs.entrada(m.fuentesCreadas[i]), nullptr);
    }
}

// A scene of the montage on program or preview is replaced there by one of
// the streamer's before it goes; with none to go to, it stays and is named.
TEST_F(Quitar, UnaEscenaEnPantallaSeCambiaAntes) {
    struct Caso {
        const char* al_aire;
        std::optional<std::string> vista;
        bool solo_ella;  // the montage's scene is the only one in OBS
        bool intercambia;  // studio mode puts the old program scene on preview
        std::vector<std::string> cambios;
    };
    const std::vector<Caso> casos = {
        {"Partida", std::nullopt, false, false, {"SetCurrentProgramScene"}},
        {"Juego", "Partida", false, false, {"SetCurrentPreviewScene"}},
        {"Partida", "Partida", false, false, {"SetCurrentPreviewScene", "SetCurrentProgramScene"}},
        {"Partida", "Juego", false, true, {"SetCurrentProgramScene", "SetCurrentPreviewScene"}},
        {"Partida", "Partida", true, false, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.al_aire) + " / " + c.vista.value_or("-") + (c.solo_ella ? " sola" : ""));
        ObsEnMemoria otro;
        preparar(otro);
        Montaje m = montar_partida(otro, dir / "montajes");
        if (c.solo_ella) std::erase_if(otro.escenas, [](const prueba::EscenaM& e) { return e.nombre != "Partida"; });
        otro.al_aire = c.al_aire;
        otro.vista = c.vista;
        otro.intercambiar = c.intercambia;
        auto r = correr(quitar_montaje(otro, m));
        std::vector<std::string> cambios;
        for (const auto& p : otro.recibidos)
            if (p.tipo.starts_with("SetCurrent")) {
                cambios.push_back(p.tipo);
                EXPECT_EQ(p.datos->value("sceneName", ""), "Charla");
            }
        EXPECT_EQ(cambios, c.cambios);
        if (c.solo_ella) {
            EXPECT_NE(otro.escena("Partida"), nullptr);
            EXPECT_EQ(r.fallidas, (std::vector<std::string>{
                                      "Partida: sigue en el programa o en la vista previa de OBS y no hay otra escena a "
                                      "la que cambiar; quítala a mano"}));
            EXPECT_EQ(otro.cuantos("RemoveScene"), 0);
        } else {
            EXPECT_TRUE(r.fallidas.empty());
            EXPECT_EQ(otro.escena("Partida"), nullptr);
            EXPECT_EQ(otro.al_aire, c.al_aire == std::string("Partida") ? "Charla" : c.al_aire);
            if (c.vista) {
                EXPECT_EQ(*otro.vista, *c.vista == "Partida" || c.intercambia ? "Charla" : *c.vista);
            }
        }
    }
}

TEST_F(Quitar, ConLaListaDeEntradasRota) {
    Montaje m = montaje_nuevo(1, "reloj");
    m.fuentesCreadas = {"Logo", "Ya no"};
    obs.codigo_rechazo = 500;
    obs.rechazar = [](const obs::Pedido& p) -> std::optional<std::string> {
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

}  // namespace unidad_obs_montaje_quitar_test
