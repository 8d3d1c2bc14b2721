// The widget actions through the action chat on the fake OBS server: the
// chat's own checks first, then the widget, its receipt and history line, and
// "déjalo como estaba" taking it away through its montage record.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "chat/comandos.hpp"
#include "fakes/obs_falso.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "soporte/comandos_obs_falso.hpp"

namespace unidad_chat_widgets_chat_test {

using Json = nlohmann::json;
using prueba::ObsFalso;
using prueba::Respuesta;

namespace {

class WidgetsChat : public prueba::ComandosObsFalso {
protected:
    void registrar() override { chat::registrar(tabla, estados); }
    Json ejecutar(const std::string& accion, Json argumentos) {
        return llamar("david_ejecutar", {{"accion", accion}, {"argumentos", std::move(argumentos)}});
    }
    // An empty result means either no history lines or no backup folder, since a failed folder
    // lookup is turned into an empty list.
    std::vector<obs::acciones::historial::EntradaHistorial> lineas() {
        auto c = obs::respaldo::carpeta_respaldos();
        return c.ok() ? obs::acciones::historial::leer(*c) : std::vector<obs::acciones::historial::EntradaHistorial>{};
    }
    // Scripts an OBS with one scene, "Juego", where a widget can be created and removed again.
    // Call it before conectar so the answers are ready when requests arrive.
    static void obs_con_escena(ObsFalso& f) {
        f.responder("GetSceneList", {{"currentProgramSceneName", "Juego"},
                                     {"scenes", Json::array({{{"sceneName", "Juego"}, {"sceneIndex", 0}}})}});
        f.responder("GetVideoSettings", {{"baseWidth", 1920}, {"baseHeight", 1080}});
        // The input is listed once it was created, with the uuid OBS gave it.
        auto creada = std::make_shared<bool>(false);
        // Both handlers hold the shared_ptr by value, so they see the same flag and it outlives
        // this function, whose locals are gone when requests arrive.
        f.al_pedir("GetInputList", [creada](prueba::SesionFalsa&, const prueba::Pedido&) {
            Json lista = Json::array();
            if (*creada) lista.push_back({{"inputName", "david · Reloj"}, {"inputUuid", "u-1"}});
            return Respuesta::ok({{"inputs", lista}});
        });
        f.al_pedir("CreateInput", [creada](prueba::SesionFalsa&, const prueba::Pedido&) {
            *creada = true;
            // The uuid must match the one in GetInputList, and item 4 the one in GetSceneItemList,
            // or the replies would describe different inputs.
            return Respuesta::ok({{"inputUuid", "u-1"}, {"sceneItemId", 4}});
        });
        f.responder("SetSceneItemTransform", Json::object());
        f.responder("GetSceneItemList", {{"sceneItems", Json::array({{{"sceneItemId", 4}}})}});
        f.responder("GetStreamStatus", {{"outputActive", false}});
        f.responder("RemoveInput", Json::object());
    }
};

// The first call runs before conectar and gets the connection refusal. The other two run connected
// and fail on their arguments: one has no scene, the other asks for 0.1 minutes, which is 6
// seconds.
TEST_F(WidgetsChat, SinObsOSinEscenaNoSeTocaNada) {
    ObsFalso f({.estricto = false});
    EXPECT_EQ(ejecutar("estudio.reloj", {{"escena", "Juego"}})["motivo"],
              "Todavía no estoy conectado a OBS. Toca «sin OBS» arriba: ahí están los tres pasos para encender su "
              "servidor WebSocket.");
    conectar(f);
    const Json sin_escena = ejecutar("estudio.cuenta_atras", {{"minutos", 5}});
    EXPECT_EQ(sin_escena["tipo"], "fallo");
    const Json poco = ejecutar("estudio.cuenta_atras", {{"escena", "Juego"}, {"minutos", 0.1}});
    EXPECT_EQ(poco["tipo"], "fallo");
    // Even while connected, a refused action must send OBS no request at all, not even a read, and
    // leave no history line.
    EXPECT_TRUE(f.pedidos().empty());
    EXPECT_TRUE(lineas().empty());
}

TEST_F(WidgetsChat, UnRelojYSuDeshacerPorElRecibo) {
    ObsFalso f({.estricto = false});
    obs_con_escena(f);
    conectar(f);
    // The scene is asked for as "juego" while OBS lists "Juego"; the action still succeeds and the
    // receipt's title keeps the spelling of the request.
    const Json r = ejecutar("estudio.reloj", {{"escena", "juego"}, {"posicion", "abajo"}});
    ASSERT_EQ(r["tipo"], "hecho") << r;
    const Json& recibo = r["recibo"];
    EXPECT_EQ(recibo["titulo"], "Reloj en «juego»");
    EXPECT_EQ(recibo["despues"], "reloj de 24 h");
    const std::string archivo = recibo["respaldo"];
    EXPECT_TRUE(archivo.starts_with("montaje-")) << archivo;
    // ASSERT, because front() on an empty vector is undefined behaviour.
    ASSERT_EQ(lineas().size(), 1u);
    EXPECT_EQ(lineas().front().respaldo, archivo);
    // No snapshot for a widget: the record is its undo.
    for (const auto& p : f.pedidos()) EXPECT_NE(p.tipo, "GetInputSettings");

    const Json d = llamar("david_deshacer", {{"archivo", archivo}});
    EXPECT_EQ(d["tipo"], "hecho") << d;
    std::vector<Json> quitados;
    for (const auto& p : f.pedidos())
        if (p.tipo == "RemoveInput") quitados.push_back(p.datos.value_or(Json()));
    // Exactly one removal, addressed by uuid and not by name. A request without data would be
    // collected as null and fail this comparison.
    EXPECT_EQ(quitados, std::vector<Json>{Json({{"inputUuid", "u-1"}})});
}

}  // namespace

}  // namespace unidad_chat_widgets_chat_test
