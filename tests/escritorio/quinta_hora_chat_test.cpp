// A streamer's fifth hour in the action chat, against the harness's real OBS
// on its collection "Quinta": «Directo Principal» on air with «Cámara
// Facecam», «Micro Rode», «Música Lofi», «Audio del escritorio», the group
// «Redes» (with «Texto Redes») and the nested scene «Capa Alertas» (with
// «Alerta Sub»); «Entrevista» and «Pantalla Compartida» beside it. The
// streamer types as people type late in a stream and clicks what the cards
// offer; every claim is read back from OBS. The steps run in order on one
// program and one OBS:
//
//   1. a group is a source by its own name, and so is a nested scene: «esconde
//      las redes», «enseña otra vez las redes y las alertas» (the first
//      request's card, the other named), «esconde la alerta del sub», «quita
//      las alertas»;
//   2. loud and quiet in words are a volume step on the source named, never
//      the microphone's filters: «el micro se oye muy alto bajalo un poco»,
//      «la musica esta muy alta, bajala bastante», «sube un pelin la lofi»;
//   3. scenes said loosely: «pon pantalla compartida y baja el escritorio»
//      (its card, and which part is left out), «vuelve a la principal», «cambia
//      a la entrevsita porfa» (a slip offered as OBS spells it);
//   4. «pon la facecam arriba a la derecha» moves it, «vuelve a poner la
//      camara» shows it again;
//   5. live on the ingest, «va bien el directo?» reads the stream's health;
//   6. the seventh hour's: the mic muted, «nose me oye» and «no se me olle»
//      mend it in one click; «pon el codigo del sorteo en el titulo» says
//      where a text's words are changed, with nothing to click; on the
//      collection "Prueba", «pon la entrevista» says this collection has no
//      such scene and names "Quinta".

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "hora.hpp"
#include "pagina.hpp"
#include "programa.hpp"

using namespace std::chrono_literals;
using nlohmann::json;
namespace pg = prueba::pagina;

namespace {

// Besides the shared list: OBS's kind ids, an argument's description, and
// the alias names of a collection this streamer does not have.
const char* const PROPIAS[] = {
    R"(\b[a-z0-9_]+_(source|capture|input|filter)(_v[0-9]+)?\b)", "Posición horizontal en píxeles", "Gameplay",
    "Game Capture",
};

constexpr const char* NUEVA = ".chat-acciones .tarjeta-plan:not([data-vieja])";
constexpr const char* NUEVA_NEGATIVA = ".chat-acciones .negativa:not([data-vieja])";

class QuintaHoraChat : public prueba::hora::HoraChat {
protected:
    static void SetUpTestSuite() {
        propias = PROPIAS;
        real = new prueba::ObsReal(prueba::obs_real());
        obs = new prueba::ObsDirecto();
        ASSERT_TRUE(obs->conectar(*real).ok());
        coleccion("Quinta", "Directo Principal");
        // An earlier run in the same harness may have left things changed.
        for (const auto& [escena, fuente] : std::vector<std::pair<std::string, std::string>>{
                 {"Directo Principal", "Redes"}, {"Directo Principal", "Capa Alertas"},
                 {"Directo Principal", "Cámara Facecam"}, {"Redes", "Texto Redes"}, {"Capa Alertas", "Alerta Sub"}})
            mostrar(escena, fuente, true);
        for (const char* e : {"Micro Rode", "Música Lofi", "Audio del escritorio"})
            obs->exigir("SetInputVolume", {{"inputName", e}, {"inputVolumeDb", 0.0}});
        obs->exigir("SetCurrentProgramScene", {{"sceneName", "Directo Principal"}});
        programa = new prueba::Programa();
        QProcessEnvironment entorno;
        entorno.insert("LANG", "es_ES.UTF-8");
        ASSERT_TRUE(programa->arrancar(entorno)) << programa->fallo.toStdString();
        ASSERT_TRUE(pg::abrir_pestana(*programa, "OBS"));
        ASSERT_TRUE(pg::conectar(*programa, real->url, real->contrasena)) << pg::pildora(*programa);
    }
    static void TearDownTestSuite() {
        delete programa;
        programa = nullptr;
        if (obs) {
            if (obs->exigir("GetStreamStatus").value("outputActive", false)) (void)obs->parar_emision(90s);
            coleccion("Prueba", "Escena");
        }
        terminar();
    }

    // OBS on collection `nombre`, once it lists `escena`.
    static void coleccion(const std::string& nombre, const std::string& escena) {
        obs->exigir("SetCurrentSceneCollection", {{"sceneCollectionName", nombre}});
        const auto listo = obs->esperar("GetSceneList", nullptr, [&](const json& r) {
            for (const auto& e : r.value("scenes", json::array()))
                if (e.value("sceneName", "") == escena) return true;
            return false;
        });
        ASSERT_TRUE(listo.ok()) << "OBS did not switch to " << nombre;
    }
    static void mostrar(const std::string& escena, const std::string& fuente, bool visible) {
        const json id = obs->exigir("GetSceneItemId", {{"sceneName", escena}, {"sourceName", fuente}});
        if (!id.is_object()) return;
        obs->exigir("SetSceneItemEnabled",
                    {{"sceneName", escena}, {"sceneItemId", id.at("sceneItemId")}, {"sceneItemEnabled", visible}});
    }
    // Asks `mensaje`, expects a card for `accion` that names `nombre`, runs
    // it and answers its receipt.
    static std::string pedir_y_hacer(const std::string& mensaje, const std::string& accion, const std::string& nombre) {
        pedir(mensaje);
        EXPECT_TRUE(tarjeta(accion)) << mensaje;
        const json dd = lista(std::string(NUEVA) + " .argumentos dd");
        EXPECT_NE(std::find(dd.begin(), dd.end(), json(nombre)), dd.end()) << mensaje << ": " << dd;
        const std::string recibo = prueba::hora::chat_hacer(*programa);
        EXPECT_NE(recibo.find("comprobado en OBS"), std::string::npos) << mensaje << ": " << recibo;
        return recibo;
    }
    // Asks a message with two requests: the first one's card for `accion`,
    // saying that `fuera` (as written) is left out.
    static void dos_peticiones(const std::string& mensaje, const std::string& accion, const std::string& fuera) {
        pedir(mensaje);
        ASSERT_TRUE(tarjeta(accion));
        EXPECT_NE(texto(std::string(NUEVA) + " .razon").find("«" + fuera + "» no entra en esta, pídemelo aparte."),
                  std::string::npos)
            << texto(NUEVA);
        const std::string recibo = prueba::hora::chat_hacer(*programa);
        EXPECT_NE(recibo.find("comprobado en OBS"), std::string::npos) << recibo;
    }
};

TEST_F(QuintaHoraChat, Paso1_UnGrupoYUnaEscenaAnidadaSonFuentesPorSuNombre) {
    pedir_y_hacer("esconde las redes", "obs.ver_fuente", "Redes");
    EXPECT_EQ(se_ve("Directo Principal", "Redes"), false);
    EXPECT_EQ(se_ve("Redes", "Texto Redes"), true);

    dos_peticiones("enseña otra vez las redes y las alertas", "obs.ver_fuente", "las alertas");
    EXPECT_EQ(se_ve("Directo Principal", "Redes"), true);

    pedir_y_hacer("esconde la alerta del sub", "obs.ver_fuente", "Alerta Sub");
    EXPECT_EQ(se_ve("Capa Alertas", "Alerta Sub"), false);
    pedir_y_hacer("quita las alertas", "obs.ver_fuente", "Capa Alertas");
    EXPECT_EQ(se_ve("Directo Principal", "Capa Alertas"), false);
    EXPECT_EQ(al_aire(), "Directo Principal");
}

TEST_F(QuintaHoraChat, Paso2_AltoYBajoEnPalabrasSonUnPasoDeVolumen) {
    pedir_y_hacer("el micro se oye muy alto bajalo un poco", "audio.ajustar_volumen", "Micro Rode");
    EXPECT_NEAR(volumen("Micro Rode"), -3.0, 0.05);
    EXPECT_EQ(obs->exigir("GetSourceFilterList", {{"sourceName", "Micro Rode"}}).value("filters", json::array()),
              json::array());
    pedir_y_hacer("la musica esta muy alta, bajala bastante", "audio.ajustar_volumen", "Música Lofi");
    EXPECT_NEAR(volumen("Música Lofi"), -6.0, 0.05);
    pedir_y_hacer("sube un pelin la lofi", "audio.ajustar_volumen", "Música Lofi");
    EXPECT_NEAR(volumen("Música Lofi"), -3.0, 0.05);
}

TEST_F(QuintaHoraChat, Paso3_LasEscenasDichasASuManera) {
    dos_peticiones("pon pantalla compartida y baja el escritorio", "obs.cambiar_escena", "baja el escritorio");
    EXPECT_EQ(al_aire(), "Pantalla Compartida");

    pedir_y_hacer("vuelve a la principal", "obs.cambiar_escena", "Directo Principal");
    EXPECT_EQ(al_aire(), "Directo Principal");

    pedir("cambia a la entrevsita porfa");
    ASSERT_TRUE(hay("!!document.querySelector(" + pg::js_texto(NUEVA_NEGATIVA) + ")", 60s)) << texto(".chat-acciones");
    ASSERT_TRUE(pg::pulsar(*programa, std::string(NUEVA_NEGATIVA) + " .querias-decir button", "¿Querías decir «Entrevista»?"))
        << texto(NUEVA_NEGATIVA);
    ASSERT_TRUE(hay("!!document.querySelector(" + pg::js_texto(std::string(NUEVA_NEGATIVA) + " .recibo") + ")", 60s))
        << texto(NUEVA_NEGATIVA);
    EXPECT_EQ(al_aire(), "Entrevista");
    obs->exigir("SetCurrentProgramScene", {{"sceneName", "Directo Principal"}});
}

TEST_F(QuintaHoraChat, Paso4_LaFacecamSeColocaYVuelve) {
    pedir_y_hacer("pon la facecam arriba a la derecha", "obs.mover_fuente", "Cámara Facecam");
    const json video = obs->exigir("GetVideoSettings");
    const double W = video.value("baseWidth", 0.0);
    const json id = obs->exigir("GetSceneItemId", {{"sceneName", "Directo Principal"}, {"sourceName", "Cámara Facecam"}});
    ASSERT_TRUE(id.is_object());
    const json t = obs->exigir("GetSceneItemTransform", {{"sceneName", "Directo Principal"}, {"sceneItemId", id.at("sceneItemId")}});
    ASSERT_TRUE(t.is_object());
    const json& tr = t.at("sceneItemTransform");
    const double margen = 40.0 * W / 1920.0;
    EXPECT_NEAR(tr.value("positionX", -1.0), W - margen - tr.value("width", 0.0), 1.0) << tr.dump();
    EXPECT_NEAR(tr.value("positionY", -1.0), margen, 1.0) << tr.dump();

    mostrar("Directo Principal", "Cámara Facecam", false);
    pedir_y_hacer("vuelve a poner la camara", "obs.ver_fuente", "Cámara Facecam");
    EXPECT_EQ(se_ve("Directo Principal", "Cámara Facecam"), true);
}

TEST_F(QuintaHoraChat, Paso5_EnDirectoVaBienElDirectoEsLaSalud) {
    ASSERT_TRUE(obs->empezar_emision(90s).ok());
    for (const char* m : {"va bien el directo?", "¿va bien el directo?"}) {
        SCOPED_TRACE(m);
        pedir(m);
        ASSERT_TRUE(tarjeta("obs.ver_salud"));
        EXPECT_EQ(texto(".chat-acciones").find("Empezar a emitir"), std::string::npos) << texto(".chat-acciones");
    }
    EXPECT_TRUE(obs->parar_emision(90s).ok());
}

TEST_F(QuintaHoraChat, Paso6_LasPrisasElTituloYOtraColeccion) {
    for (const char* m : {"nose me oye", "no se me olle"}) {
        SCOPED_TRACE(m);
        obs->exigir("SetInputMute", {{"inputName", "Micro Rode"}, {"inputMuted", true}});
        pedir_y_hacer(m, "audio.silenciar_fuente", "Micro Rode");
        EXPECT_FALSE(obs->exigir("GetInputMute", {{"inputName", "Micro Rode"}}).value("inputMuted", true));
    }

    const std::string botones = "document.querySelectorAll(" + pg::js_texto(std::string(NUEVA_NEGATIVA) + " button") +
                                ").length";
    pedir("pon el codigo del sorteo en el titulo");
    ASSERT_TRUE(hay("!!document.querySelector(" + pg::js_texto(NUEVA_NEGATIVA) + ")", 60s)) << texto(".chat-acciones");
    EXPECT_NE(texto(NUEVA_NEGATIVA).find("en la casilla «Texto»"), std::string::npos) << texto(NUEVA_NEGATIVA);
    EXPECT_EQ(texto(NUEVA_NEGATIVA).find("código"), std::string::npos) << texto(NUEVA_NEGATIVA);
    EXPECT_EQ(valor(botones), 0) << texto(NUEVA_NEGATIVA);

    coleccion("Prueba", "Escena");
    pedir("pon la entrevista");
    const bool llego = hay("!!document.querySelector(" + pg::js_texto(NUEVA_NEGATIVA) + ")", 60s);
    const std::string dice = texto(NUEVA_NEGATIVA);
    const std::string al_aire_en_prueba = al_aire();
    coleccion("Quinta", "Directo Principal");
    ASSERT_TRUE(llego) << texto(".chat-acciones");
    EXPECT_NE(dice.find("no hay ninguna escena «entrevista» en esta colección de escenas, «Prueba»"),
              std::string::npos)
        << dice;
    EXPECT_NE(dice.find("«Quinta»"), std::string::npos) << dice;
    EXPECT_EQ(al_aire_en_prueba, "Escena");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
