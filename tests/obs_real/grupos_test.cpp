// The action chat on a collection with a group and a nested scene (the
// harness's "Quinta"), against the real OBS, through its commands as the
// front end calls them: what is asked is decided with OBS's own items,
// a source inside a group is shown or hidden where it lives (OBS addresses it
// by the group's name) and its undo puts it back, it is moved to the canvas
// place asked for through the group's frame, and a nested scene and a source
// in it are hidden where they are.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "chat/comandos.hpp"
#include "soporte/comandos_obs_real.hpp"

namespace obs_real_grupos_test {

using Json = nlohmann::json;

namespace {

class ChatConGrupos : public prueba::ComandosObsReal {
protected:
    void registrar() override { chat::registrar(tabla, estados); }

    void SetUp() override {
        ComandosObsReal::SetUp();
        if (HasFatalFailure()) return;
        cambiar_coleccion("Quinta", "Directo Principal");
        if (HasFatalFailure()) return;
        // An earlier run of this test in the same harness may have left
        // something hidden: every item starts visible, the main scene on air.
        for (const auto& [escena, fuente] : std::vector<std::pair<std::string, std::string>>{
                 {"Directo Principal", "Redes"}, {"Directo Principal", "Capa Alertas"},
                 {"Directo Principal", "Cámara Facecam"}, {"Redes", "Texto Redes"}, {"Capa Alertas", "Alerta Sub"}})
            d.exigir("SetSceneItemEnabled", {{"sceneName", escena}, {"sceneItemId", id(escena, fuente)},
                                             {"sceneItemEnabled", true}});
        d.exigir("SetCurrentProgramScene", {{"sceneName", "Directo Principal"}});
    }
    void TearDown() override {
        cambiar_coleccion("Prueba", "Escena");
        ComandosObsReal::TearDown();
    }

    Json llamar(const std::string& comando, Json args) {
        auto r = ComandosObsReal::llamar(comando, std::move(args));
        EXPECT_TRUE(r.ok()) << comando;
        return r.ok() ? *r : Json();
    }
    // The plan the chat makes of `mensaje`, run as its card runs it.
    Json pedir_y_hacer(const std::string& mensaje, const Json& argumentos) {
        const Json plan = llamar("david_decidir", {{"mensaje", mensaje}});
        EXPECT_EQ(plan.value("tipo", ""), "plan") << plan;
        EXPECT_EQ(plan.value("accion", ""), "obs.ver_fuente") << plan;
        EXPECT_EQ(plan.value("argumentos", Json()), argumentos) << plan;
        return llamar("david_ejecutar", {{"accion", plan.value("accion", "")}, {"argumentos", plan.value("argumentos", Json::object())}});
    }
    bool se_ve(const std::string& escena, const std::string& fuente) {
        return d.exigir("GetSceneItemEnabled", {{"sceneName", escena}, {"sceneItemId", id(escena, fuente)}})
            .value("sceneItemEnabled", true);
    }
};

}  // namespace

TEST_F(ChatConGrupos, LoQueHayDentroDeUnGrupoSeOcultaDondeEstaYSuDeshacerLoDevuelve) {
    // The group by OBS's own name, never the text inside it.
    const Json grupo = pedir_y_hacer("oculta Redes", {{"fuente", "Redes"}, {"visible", false}, {"escena", "Directo Principal"}});
    ASSERT_EQ(grupo.value("tipo", ""), "hecho") << grupo;
    EXPECT_EQ(grupo["recibo"]["verificado"], true) << grupo;
    EXPECT_FALSE(se_ve("Directo Principal", "Redes"));
    EXPECT_TRUE(se_ve("Redes", "Texto Redes"));
    d.exigir("SetSceneItemEnabled", {{"sceneName", "Directo Principal"}, {"sceneItemId", id("Directo Principal", "Redes")},
                                     {"sceneItemEnabled", true}});

    // The text inside the group: hidden in the group, where it lives.
    const Json texto = pedir_y_hacer("oculta el texto de redes",
                                     {{"fuente", "Texto Redes"}, {"visible", false}, {"escena", "Directo Principal"}});
    ASSERT_EQ(texto.value("tipo", ""), "hecho") << texto;
    EXPECT_EQ(texto["recibo"]["titulo"], "Texto Redes en «Redes»");
    EXPECT_EQ(texto["recibo"]["despues"], "oculta");
    EXPECT_EQ(texto["recibo"]["verificado"], true);
    EXPECT_FALSE(se_ve("Redes", "Texto Redes"));
    EXPECT_TRUE(se_ve("Directo Principal", "Redes"));

    // Its undo shows it again, and says so.
    const Json deshecho = llamar("david_deshacer", {{"archivo", texto["recibo"]["respaldo"]}, {"titulo", texto["recibo"]["titulo"]}});
    ASSERT_EQ(deshecho.value("tipo", ""), "hecho") << deshecho;
    EXPECT_EQ(deshecho["informe"]["fallidos"], 0) << deshecho["informe"];
    EXPECT_TRUE(se_ve("Redes", "Texto Redes"));
    const Json diferencias = deshecho["informe"]["diferencias"];
    EXPECT_NE(std::find(diferencias.begin(), diferencias.end(), Json("«Texto Redes» en «Redes»: vuelve a verse")),
              diferencias.end())
        << diferencias;

}

// «mueve el texto de redes abajo a la izquierda»: moved where it lives, to
// the canvas place asked for through the group's own frame, read back on the
// canvas, and put back by its undo.
TEST_F(ChatConGrupos, LoQueHayDentroDeUnGrupoSeMueveAlSitioDelLienzoYSuDeshacerLoDevuelve) {
    const auto transformacion = [&](const std::string& escena, const std::string& fuente) {
        return d.exigir("GetSceneItemTransform", {{"sceneName", escena}, {"sceneItemId", id(escena, fuente)}})
            .value("sceneItemTransform", Json::object());
    };
    // Where the text's corner is on the canvas (both keep OBS's default
    // top-left alignment in the collection). OBS refits the group around its
    // items on a frame of its own, moving the group and its items at once:
    // a reading counts when the group reads the same before and after its text.
    const auto en_lienzo = [&] {
        for (int intento = 0; intento < 20; ++intento) {
            const Json g = transformacion("Directo Principal", "Redes");
            const Json t = transformacion("Redes", "Texto Redes");
            if (g != transformacion("Directo Principal", "Redes")) continue;
            return std::pair{std::lround(g.value("positionX", 0.0) + g.value("scaleX", 1.0) * t.value("positionX", 0.0)),
                             std::lround(g.value("positionY", 0.0) + g.value("scaleY", 1.0) * t.value("positionY", 0.0))};
        }
        ADD_FAILURE() << "the group never read the same twice around its text";
        return std::pair{-1L, -1L};
    };
    const auto antes = en_lienzo();
    const Json video = d.exigir("GetVideoSettings");
    const double W = video.value("baseWidth", 1920.0), H = video.value("baseHeight", 1080.0);
    const double margen = 40.0 * W / 1920.0;
    const Json texto = transformacion("Redes", "Texto Redes");
    const double alto = texto.value("height", 0.0) * transformacion("Directo Principal", "Redes").value("scaleY", 1.0);

    const Json r = llamar("david_ejecutar", {{"accion", "obs.mover_fuente"},
                                             {"argumentos", {{"fuente", "Texto Redes"}, {"posicion", "abajo_izquierda"}}}});
    ASSERT_EQ(r.value("tipo", ""), "hecho") << r;
    const Json recibo = r["recibo"];
    EXPECT_EQ(recibo["verificado"], true) << recibo;
    const std::pair esperado{std::lround(margen), std::lround(H - alto - margen)};
    EXPECT_EQ(en_lienzo(), esperado);
    EXPECT_EQ(recibo["despues"], std::to_string(esperado.first) + ", " + std::to_string(esperado.second)) << recibo;
    EXPECT_EQ(recibo["antes"], std::to_string(antes.first) + ", " + std::to_string(antes.second)) << recibo;

    const Json deshecho = llamar("david_deshacer", {{"archivo", recibo["respaldo"]}, {"titulo", recibo["titulo"]}});
    ASSERT_EQ(deshecho.value("tipo", ""), "hecho") << deshecho;
    EXPECT_EQ(en_lienzo(), antes);

    // A rotated group has no sound way to take a canvas place: refused in
    // words, and nothing moves.
    const auto girar = [&](double grados) {
        d.exigir("SetSceneItemTransform", {{"sceneName", "Directo Principal"}, {"sceneItemId", id("Directo Principal", "Redes")},
                                           {"sceneItemTransform", {{"rotation", grados}}}});
    };
    girar(90);
    const Json girado = llamar("david_ejecutar", {{"accion", "obs.mover_fuente"},
                                                  {"argumentos", {{"fuente", "Texto Redes"}, {"posicion", "abajo_izquierda"}}}});
    girar(0);
    EXPECT_NE(girado.dump().find("«Texto Redes» está dentro del grupo «Redes» de «Directo Principal», y ese grupo está "
                                 "girado"),
              std::string::npos)
        << girado;
    EXPECT_EQ(en_lienzo(), antes);
}

TEST_F(ChatConGrupos, UnaEscenaAnidadaYLoQueHayEnEllaSeOcultanDondeEstan) {
    const Json capa = pedir_y_hacer("quita las alertas",
                                   {{"fuente", "Capa Alertas"}, {"visible", false}, {"escena", "Directo Principal"}});
    ASSERT_EQ(capa.value("tipo", ""), "hecho") << capa;
    EXPECT_EQ(capa["recibo"]["verificado"], true);
    EXPECT_FALSE(se_ve("Directo Principal", "Capa Alertas"));

    // In the nested scene, off air: the card names that scene.
    const Json alerta = pedir_y_hacer("esconde la alerta del sub",
                                      {{"fuente", "Alerta Sub"}, {"visible", false}, {"escena", "Capa Alertas"}});
    ASSERT_EQ(alerta.value("tipo", ""), "hecho") << alerta;
    EXPECT_EQ(alerta["recibo"]["titulo"], "Alerta Sub en «Capa Alertas»");
    EXPECT_FALSE(se_ve("Capa Alertas", "Alerta Sub"));
}

}  // namespace obs_real_grupos_test
