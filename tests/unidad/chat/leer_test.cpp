// The read-only answers: the studio section rule, the refusals, the reads
// that need no OBS, and one OBS read of each shape on the fake server.

#include <gtest/gtest.h>

#include <filesystem>

#include "chat/comandos.hpp"
#include "chat/leer.hpp"
#include "lib/despacho.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/cliente.hpp"
#include "obs/estado.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "fakes/obs_falso.hpp"
#include "soporte/comandos_obs_falso.hpp"
#include "soporte/tarea.hpp"

namespace unidad_chat_leer_test {

using Json = nlohmann::json;
using prueba::ObsFalso;

// Case, outer spaces and the tilde of ñ do not count: "  Diseños  " gives "disenos". Order decides
// when a text fits two sections: "diseños para obs" must give "obs", so reordering the words can
// change answers. Text that matches nothing, empty text included, gives nullopt.
TEST(SeccionEstudio, NombresAntesQuePalabrasYPalabrasEnSuOrden) {
    const std::vector<std::pair<const char*, std::optional<std::string>>> casos = {
        {"  Diseños  ", "disenos"},
        {"Disenos", "disenos"},
        {"quiero ver el obs", "obs"},
        {"mi elgato", "dispositivos"},
        {"telegram", "telegram"},
        {"tienda de plantillas", "disenos"},
        {"diseños para obs", "obs"},
        {"la tematica", "disenos"},
        {"MICROFONO", "audio"},
        {"ALERTAS", "alertas"},
        {"nada de eso", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [texto, seccion] : casos) EXPECT_EQ(chat::seccion_de(texto), seccion) << texto;
}

namespace {

class Leer : public prueba::ComandosObsFalso {
protected:
    void registrar() override { chat::registrar(tabla, estados); }

    // Wraps the action in the envelope sent to david_leer. The default is an empty object because
    // a plain Json would be null.
    Json leer(const std::string& accion, Json argumentos = Json::object()) {
        return llamar("david_leer", {{"accion", accion}, {"argumentos", std::move(argumentos)}});
    }
};

// Tests compare the reply with this whole object, so an extra field breaks them just as a
// different text does.
Json fallo(const std::string& motivo) { return {{"tipo", "fallo"}, {"motivo", motivo}}; }

const std::string SIN_OBS =
    "Todavía no estoy conectado a OBS. Toca «sin OBS» arriba: ahí están los tres pasos para encender su servidor "
    "WebSocket.";

}  // namespace

// conectar is not called here, so each reply is given without a connection. A changing or unknown
// action must still get its own reason: checking the connection first would hide it behind
// SIN_OBS.
TEST_F(Leer, SinObsSoloContestanLasQueNoLoNecesitan) {
    EXPECT_EQ(leer("obs.cambiar_escena", {{"escena", "A"}}),
              fallo("«Cambiar la escena al aire» cambia cosas: eso va con su botón, no se hace sólo mirando."));
    EXPECT_EQ(leer("obs.nada"),
              fallo("Eso no está en lo que sé hacer. Dime qué está roto y elijo de lo que tengo probado."));
    // The outer parentheses are needed: braces do not group for the preprocessor, so the commas
    // inside the Json would split the macro's arguments.
    EXPECT_EQ(leer("estudio.abrir", {{"seccion", " Diseños "}}), (Json{{"tipo", "estudio"}, {"seccion", "disenos"}}));
    EXPECT_EQ(leer("estudio.abrir", {{"seccion", "la cocina"}}),
              fallo("No sé a qué parte del estudio llevarte. Prueba: diseños, alertas, audio, Stream Deck o "
                    "marketplace."));
    for (const char* a : {"obs.listar_escenas", "obs.ver_salud", "obs.diagnosticar", "obs.chequeo_previo", "obs.respaldar"})
        EXPECT_EQ(leer(a), fallo(SIN_OBS)) << a;
    EXPECT_EQ(leer("obs.listar_fuentes", {{"escena", "A"}}), fallo(SIN_OBS));
}

TEST_F(Leer, LecturasDeObsConSuForma) {
    ObsFalso f({.estricto = false});
    f.responder("GetSceneList", {{"currentProgramSceneName", "A"},
                                 {"scenes", Json::array({{{"sceneName", "A"}, {"sceneIndex", 1}},
                                                         {{"sceneName", "B"}, {"sceneIndex", 0}}})}});
    // Answers by scene name: B is empty, A holds one hidden source, and another name is refused
    // with 600.
    f.al_pedir("GetSceneItemList", [](prueba::SesionFalsa&, const prueba::Pedido& p) {
        if ((*p.datos)["sceneName"] == "B") return prueba::Respuesta::ok({{"sceneItems", Json::array()}});
        if ((*p.datos)["sceneName"] != "A") return prueba::Respuesta::rechazo(600, std::string("No source was found"));
        return prueba::Respuesta::ok(
            {{"sceneItems", Json::array({{{"sourceName", "Cam"}, {"sceneItemId", 3}, {"sceneItemEnabled", false},
                                          {"inputKind", "color_source_v3"}}})}});
    });
    f.responder("GetVideoSettings", {{"baseWidth", 320}, {"baseHeight", 180}, {"outputWidth", 320},
                                     {"outputHeight", 180}, {"fpsNumerator", 10}, {"fpsDenominator", 1}});
    conectar(f);

    const Json escenas = leer("obs.listar_escenas");
    EXPECT_EQ(escenas["tipo"], "escenas");
    EXPECT_EQ(escenas["lista"]["actual"], "A");
    auto fuentes = leer("obs.listar_fuentes", {{"escena", "A"}});
    EXPECT_EQ(fuentes["tipo"], "fuentes");
    EXPECT_EQ(fuentes["escena"], "A");
    EXPECT_EQ(fuentes["fuentes"][0]["nombre"], "Cam");
    EXPECT_EQ(fuentes["fuentes"][0]["visible"], false);
    // The name is not matched loosely: OBS's refusal comes back.
    EXPECT_EQ(leer("obs.listar_fuentes", {{"escena", "a"}}),
              fallo("OBS rechazó la petición (código 600): No source was found"));

    auto r = leer("obs.respaldar");
    // ASSERT rather than EXPECT: a failure reply has no resumen, and turning the resulting null
    // into a string below would throw.
    ASSERT_EQ(r["tipo"], "respaldo") << r;
    const std::string archivo = r["resumen"]["archivo"];
    // It must be a bare name, since the next check joins it to the backup folder and an absolute
    // path would replace that folder.
    EXPECT_EQ(archivo.find('/'), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(*obs::respaldo::carpeta_respaldos() / archivo));
    // Scenes A and B make two, and Cam is the one source because B's list is empty.
    EXPECT_EQ(r["resumen"]["escenas"], 2);
    EXPECT_EQ(r["resumen"]["fuentes"], 1);
    // A backup counts as a read, so it must leave no line in the history.
    EXPECT_TRUE(obs::acciones::historial::leer(*obs::respaldo::carpeta_respaldos()).empty());
}

}  // namespace unidad_chat_leer_test
