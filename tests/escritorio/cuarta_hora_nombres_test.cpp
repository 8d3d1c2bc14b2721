// A streamer's fourth hour with names of their own, against the harness's
// real OBS: scenes «Inicio», «Juego» (with «Cámara»), «Charla con el Chat»
// (with «Micrófono» and «Música de Fondo»), «Pausa Café» (with «Logo») and
// «Créditos», created here and removed after. The streamer types short,
// colloquial Spanish with slips, and clicks what the cards offer; every claim
// is read back from OBS. The steps run in order on one program and one OBS:
//
//   1. first start, not connected yet: a request that needs OBS's names says
//      so and how to connect (no «Gameplay», no «Game Capture»), and the
//      connection card does not promise to connect to an address it says is
//      not OBS's;
//   2. connected, a part of a name means that name: «ponme la escena de
//      charla (porfa)», «pon la charla», «ponme la pausa», «pon los creditos»;
//   3. «sube un poco la música» and «silencia la música» reach «Música de
//      Fondo»;
//   4. «quitale el mute al micro porfa» and «baja el micro a -6» reach
//      «Micrófono»'s mute and volume (not its filter chain);
//   5. «ocualta la camra» offers «¿Querías decir «Cámara»?», which hides it;
//   6. with «Charla Final» beside «Charla con el Chat», «pon la charla» offers
//      a picker of those two, and the one picked goes on air;
//   7. the virtual camera this OBS lacks, Windows Update on Linux and a
//      stream's receipt say what is true in words that agree;
//   8. the header keeps its height at 320×400 whether OBS is connected or
//      not, on every tab, and no view shows an internal name at either size;
//   9. after «Desconectar», the names are again not guessed;
//  10. the Conversación tab without AI reads «¿por qué se me ven tirones?» as
//      a diagnosis, in the streamer's words.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <cmath>

#include "hora.hpp"
#include "pagina.hpp"
#include "programa.hpp"

using namespace std::chrono_literals;
using nlohmann::json;
namespace pg = prueba::pagina;

namespace {

// Besides the shared list: OBS's kind ids and refusals, the alias names of a
// collection this streamer does not have, and the words the hour replaced.
const char* const PROPIAS[] = {
    R"(\b[a-z0-9_]+_(source|capture|input|filter)(_v[0-9]+)?\b)", "Your specified", "is not available",
    "Gameplay", "Game Capture", "tabla de reglas", "Verdadero para", "en el estado que hace falta",
    "Windows no pudo abrir esa pantalla", "esta PC", R"(parado →)", R"(→ parado)",
};

const std::string SIN_OBS =
    "david no está conectado a OBS todavía, así que no sé qué escenas ni fuentes tienes. Abre OBS, pulsa "
    "«Conectar» en la pestaña «OBS» de david y vuelve a pedírmelo.";

constexpr const char* NUEVA = ".chat-acciones .tarjeta-plan:not([data-vieja])";
constexpr const char* NUEVA_NEGATIVA = ".chat-acciones .negativa:not([data-vieja])";

class CuartaHoraNombres : public prueba::hora::HoraChat {
protected:
    static void SetUpTestSuite() {
        propias = PROPIAS;
        ASSERT_NO_FATAL_FAILURE(abrir_obs());
        for (const char* e : {"Inicio", "Juego", "Charla con el Chat", "Pausa Café", "Créditos"})
            ASSERT_TRUE(obs->crear_escena(e).ok()) << e;
        ASSERT_TRUE(obs->crear_color("Juego", "Cámara").ok());
        ASSERT_TRUE(obs->crear_entrada("Charla con el Chat", "Micrófono", "pulse_input_capture", {{"device_id", "default"}}).ok());
        ASSERT_TRUE(
            obs->crear_entrada("Charla con el Chat", "Música de Fondo", "pulse_output_capture", {{"device_id", "default"}}).ok());
        ASSERT_TRUE(obs->crear_entrada("Pausa Café", "Logo", "image_source").ok());
        obs->exigir("SetCurrentProgramScene", {{"sceneName", "Inicio"}});
        // First start: nothing kept, no OBS settings to find; not connected.
        ASSERT_NO_FATAL_FAILURE(arrancar_programa());
    }
    static void TearDownTestSuite() { terminar(); }

    // The Acciones chat shows one answer at a time, and the Conversación tab
    // (whose answers are cards too) is visited last.
    static std::string hacer() { return prueba::hora::chat_hacer(*programa); }
    static json silenciada(const char* entrada) {
        const json r = obs->exigir("GetInputMute", {{"inputName", entrada}});
        return r.is_object() ? r.value("inputMuted", json()) : json();
    }
    static void tamano(int ancho, int alto) {
        ASSERT_TRUE(programa->cdp().llamar("Emulation.setDeviceMetricsOverride",
                                           {{"width", ancho}, {"height", alto}, {"deviceScaleFactor", 1}, {"mobile", false}}));
        ASSERT_TRUE(hay("innerWidth === " + std::to_string(ancho), 60s));
    }
    static void tamano_real() { programa->cdp().llamar("Emulation.clearDeviceMetricsOverride", json::object()); }
    // How far down the page's content starts on each of `pestanas` at
    // 320×400: the height of everything above it (bar, tabs, pills, live bar).
    static std::vector<double> cabeceras(std::initializer_list<const char*> pestanas) {
        std::vector<double> altos;
        tamano(320, 400);
        for (const char* p : pestanas) {
            EXPECT_TRUE(pg::abrir_pestana(*programa, p)) << p;
            valor("new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true))))");
            altos.push_back(valor("document.querySelector('main.principal').getBoundingClientRect().top").get<double>());
        }
        tamano_real();
        return altos;
    }
    static inline std::vector<double> cabecera_sin_conectar;
    static inline std::vector<double> cabecera_conectado;
};

TEST_F(CuartaHoraNombres, Paso1_SinConectarLosNombresNoSeAdivinan) {
    // The first attempt is over: not connected, whatever it says why.
    ASSERT_TRUE(prueba::esperar([] { return pg::pildora(*programa) != "OBS: comprobando…"; }, 60s));
    ASSERT_NE(pg::pildora(*programa), "OBS: conectado");

    // The connection card never promises to connect to an address it says
    // is not OBS's.
    ASSERT_TRUE(pg::abrir_pestana(*programa, "OBS"));
    ASSERT_TRUE(hay("!!document.querySelector('.conexion form')"));
    const std::string conexion = texto(".conexion");
    if (conexion.find("esa dirección no es la de su servidor WebSocket") != std::string::npos) {
        EXPECT_EQ(conexion.find("me conecto en cuanto conteste"), std::string::npos) << conexion;
        EXPECT_NE(conexion.find("OBS no contesta en esa dirección."), std::string::npos) << conexion;
    }

    for (const char* m : {"ponme la escena de juego", "pon la de juego", "ponme la escena de charla (porfa)"}) {
        SCOPED_TRACE(m);
        pedir(m);
        ASSERT_TRUE(hay("!!document.querySelector(" + pg::js_texto(NUEVA_NEGATIVA) + ")", 60s)) << texto(".chat-acciones");
        EXPECT_EQ(texto(std::string(NUEVA_NEGATIVA) + " .mensaje"), SIN_OBS);
        EXPECT_EQ(lista(std::string(NUEVA_NEGATIVA) + " .en-cambio button"), json::array());
    }
    EXPECT_EQ(al_aire(), "Inicio");
    cabecera_sin_conectar = cabeceras({"OBS", "Acciones", "Conversación", "Diseños", "PC"});
}

TEST_F(CuartaHoraNombres, Paso2_UnaParteDelNombreEsEseNombre) {
    ASSERT_TRUE(pg::abrir_pestana(*programa, "OBS"));
    ASSERT_TRUE(pg::conectar(*programa, real->url, real->contrasena)) << pg::pildora(*programa);
    struct Caso {
        const char* mensaje;
        const char* escena;
    };
    for (const auto& c : {Caso{"ponme la escena de charla (porfa)", "Charla con el Chat"}, Caso{"ponme la pausa", "Pausa Café"},
                          Caso{"pon los creditos", "Créditos"}, Caso{"pon la charla", "Charla con el Chat"}}) {
        SCOPED_TRACE(c.mensaje);
        obs->exigir("SetCurrentProgramScene", {{"sceneName", "Inicio"}});
        pedir(c.mensaje);
        ASSERT_TRUE(tarjeta("obs.cambiar_escena"));
        EXPECT_EQ(lista(std::string(NUEVA) + " .argumentos dd"), json::array({c.escena}));
        const std::string recibo = hacer();
        EXPECT_NE(recibo.find("comprobado en OBS"), std::string::npos) << recibo;
        EXPECT_EQ(al_aire(), c.escena);
    }
}

TEST_F(CuartaHoraNombres, Paso3_LaMusicaEsMusicaDeFondo) {
    obs->exigir("SetInputVolume", {{"inputName", "Música de Fondo"}, {"inputVolumeDb", -10.0}});
    obs->exigir("SetInputMute", {{"inputName", "Música de Fondo"}, {"inputMuted", false}});
    pedir("sube un poco la música");
    ASSERT_TRUE(tarjeta("audio.ajustar_volumen"));
    EXPECT_EQ(lista(std::string(NUEVA) + " .argumentos dd").at(0), "Música de Fondo");
    const std::string recibo = hacer();
    EXPECT_NE(recibo.find("-10,0 dB → -7,0 dB"), std::string::npos) << recibo;
    EXPECT_NEAR(volumen("Música de Fondo"), -7.0, 0.05);

    pedir("silencia la música");
    ASSERT_TRUE(tarjeta("audio.silenciar_fuente"));
    EXPECT_EQ(lista(std::string(NUEVA) + " .argumentos dd").at(0), "Música de Fondo");
    const std::string mute = hacer();
    EXPECT_NE(mute.find("comprobado en OBS"), std::string::npos) << mute;
    EXPECT_EQ(silenciada("Música de Fondo"), true);
}

TEST_F(CuartaHoraNombres, Paso4_ElMicroEsMicrofonoConSuVolumenYSuMute) {
    obs->exigir("SetInputMute", {{"inputName", "Micrófono"}, {"inputMuted", true}});
    obs->exigir("SetInputVolume", {{"inputName", "Micrófono"}, {"inputVolumeDb", 0.0}});
    pedir("quitale el mute al micro porfa");
    ASSERT_TRUE(tarjeta("audio.silenciar_fuente"));
    EXPECT_EQ(lista(std::string(NUEVA) + " .argumentos dd").at(0), "Micrófono");
    const std::string mute = hacer();
    EXPECT_EQ(mute.find("Me falta un dato"), std::string::npos) << mute;
    EXPECT_NE(mute.find("comprobado en OBS"), std::string::npos) << mute;
    EXPECT_EQ(silenciada("Micrófono"), false);

    pedir("baja el micrófono a -6");
    ASSERT_TRUE(tarjeta("audio.ajustar_volumen"));
    pedir("baja el micro a -6");
    ASSERT_TRUE(tarjeta("audio.ajustar_volumen"));
    EXPECT_EQ(lista(std::string(NUEVA) + " .argumentos dd"), json::array({"-6", "Micrófono"}));
    const std::string recibo = hacer();
    EXPECT_NE(recibo.find("comprobado en OBS"), std::string::npos) << recibo;
    EXPECT_NEAR(volumen("Micrófono"), -6.0, 0.05);
    // No filter was added to it.
    const json filtros = obs->exigir("GetSourceFilterList", {{"sourceName", "Micrófono"}});
    EXPECT_EQ(filtros.value("filters", json::array()), json::array());
}

TEST_F(CuartaHoraNombres, Paso5_UnaCamraOcualtadaOfreceLaCamara) {
    obs->exigir("SetCurrentProgramScene", {{"sceneName", "Juego"}});
    ASSERT_EQ(se_ve("Juego", "Cámara"), true);
    pedir("ocualta la camra");
    ASSERT_TRUE(hay("!!document.querySelector(" + pg::js_texto(NUEVA_NEGATIVA) + ")", 60s)) << texto(".chat-acciones");
    EXPECT_EQ(texto(std::string(NUEVA_NEGATIVA) + " .mensaje"), "En OBS no hay ninguna fuente que se llame «camra».");
    ASSERT_TRUE(pg::pulsar(*programa, std::string(NUEVA_NEGATIVA) + " .querias-decir button", "¿Querías decir «Cámara»?"))
        << texto(NUEVA_NEGATIVA);
    ASSERT_TRUE(hay("!!document.querySelector(" + pg::js_texto(std::string(NUEVA_NEGATIVA) + " .recibo") + ")", 60s))
        << texto(NUEVA_NEGATIVA);
    EXPECT_EQ(se_ve("Juego", "Cámara"), false);
    const json id = obs->exigir("GetSceneItemId", {{"sceneName", "Juego"}, {"sourceName", "Cámara"}});
    obs->exigir("SetSceneItemEnabled", {{"sceneName", "Juego"}, {"sceneItemId", id.at("sceneItemId")}, {"sceneItemEnabled", true}});
}

TEST_F(CuartaHoraNombres, Paso6_VariasCharlasSeEligenEnLaTarjeta) {
    ASSERT_TRUE(obs->crear_escena("Charla Final").ok());
    obs->exigir("SetCurrentProgramScene", {{"sceneName", "Inicio"}});
    pedir("pon la charla");
    ASSERT_TRUE(tarjeta("obs.cambiar_escena"));
    EXPECT_EQ(lista(std::string(NUEVA) + " select[name=escena] option"),
              json::array({"Elige una escena", "Charla con el Chat", "Charla Final"}));
    EXPECT_EQ(valor("!!document.querySelector(" + pg::js_texto(std::string(NUEVA) + " button.hacer") + ")"), false);
    ASSERT_TRUE(pg::elegir(*programa, NUEVA, "escena", "Charla Final"));
    const std::string recibo = hacer();
    EXPECT_NE(recibo.find("comprobado en OBS"), std::string::npos) << recibo;
    EXPECT_EQ(al_aire(), "Charla Final");
    obs->exigir("SetCurrentProgramScene", {{"sceneName", "Inicio"}});
}

TEST_F(CuartaHoraNombres, Paso7_LoQueNoHayLoDiceConPalabrasQueConcuerdan) {
    // This OBS has no virtual camera: OBS itself refuses to read it.
    const auto sin_camara = obs->pedir("GetVirtualCamStatus");
    ASSERT_TRUE(sin_camara.ok());
    ASSERT_FALSE(sin_camara->ok);
    pedir("enciende la cámara virtual");
    ASSERT_TRUE(tarjeta("obs.camara_virtual"));
    const std::string camara = hacer();
    EXPECT_NE(camara.find("Este OBS no tiene cámara virtual"), std::string::npos) << camara;
    EXPECT_NE(camara.find("pídemelo de nuevo"), std::string::npos) << camara;

    pedir("actualiza windows");
    ASSERT_TRUE(tarjeta("sistema.abrir_windows_update"));
    const std::string update = hacer();
    EXPECT_NE(update.find("Este sistema no es Windows"), std::string::npos) << update;

    // A stream's receipt: «Emisión parada → al aire», read back from OBS.
    ASSERT_TRUE(obs->emitir_a(real->rtmp, "cuarta-hora").ok());
    pedir("empieza el directo");
    ASSERT_TRUE(tarjeta("obs.iniciar_emision"));
    const std::string directo = hacer();
    const json estado = obs->exigir("GetStreamStatus");
    const bool emitiendo = estado.is_object() && estado.value("outputActive", false);
    (void)obs->parar_emision();
    EXPECT_TRUE(emitiendo);
    EXPECT_NE(directo.find("parada → al aire"), std::string::npos) << directo;
}

TEST_F(CuartaHoraNombres, Paso8_LaCabeceraNoCreceSinConectarYNingunaVistaMuestraNombresInternos) {
    // Connected and not live (the stream of the step before has ended): the
    // live bar holds one line, as it does without OBS.
    ASSERT_TRUE(hay("document.querySelector('[data-barra-vivo]')?.dataset.estado === 'parado'", 60s))
        << texto("[data-barra-vivo]");
    cabecera_conectado = cabeceras({"OBS", "Acciones", "Conversación", "Diseños", "PC"});
    const auto& conectado = cabecera_conectado;
    ASSERT_EQ(conectado.size(), cabecera_sin_conectar.size());
    for (std::size_t i = 0; i < conectado.size(); ++i) EXPECT_NEAR(cabecera_sin_conectar[i], conectado[i], 0.5) << i;
    // One height on every tab.
    for (double a : conectado) EXPECT_NEAR(a, conectado.front(), 0.5);
    cada_vista({"OBS", "Conversación", "Acciones", "PC", "Dispositivos", "IA"}, "cuarta-hora", [](int alto) {
        if (alto != 400) return;
        // «Acoplar» and the pills on one row, each whole.
        EXPECT_EQ(valor("[...document.querySelectorAll('.extremo .pildora, .extremo .modo-ventana button')]"
                        ".filter((p) => p.scrollWidth > p.clientWidth + 1 || p.getBoundingClientRect().height > 30)"
                        ".map((p) => p.textContent)"),
                  json::array());
    });
}

TEST_F(CuartaHoraNombres, Paso9_TrasDesconectarLosNombresTampocoSeAdivinan) {
    ASSERT_TRUE(pg::abrir_pestana(*programa, "OBS"));
    ASSERT_TRUE(hay("!!document.querySelector('.conexion')"));
    ASSERT_TRUE(pg::pulsar(*programa, ".conexion button", "Desconectar"));
    ASSERT_TRUE(prueba::esperar([] { return pg::pildora(*programa) == "OBS: sin conectar"; }, 60s)) << pg::pildora(*programa);
    pedir("pon la de juego");
    ASSERT_TRUE(hay("!!document.querySelector(" + pg::js_texto(NUEVA_NEGATIVA) + ")", 60s)) << texto(".chat-acciones");
    EXPECT_EQ(texto(std::string(NUEVA_NEGATIVA) + " .mensaje"), SIN_OBS);
    EXPECT_EQ(al_aire(), "Inicio");
    // «OBS: sin conectar» takes no more room than «OBS: conectado».
    const auto sin_conectar = cabeceras({"OBS", "Acciones", "Conversación", "Diseños", "PC"});
    ASSERT_EQ(sin_conectar.size(), cabecera_conectado.size());
    for (std::size_t i = 0; i < sin_conectar.size(); ++i) EXPECT_NEAR(sin_conectar[i], cabecera_conectado[i], 0.5) << i;
}

TEST_F(CuartaHoraNombres, Paso10_LosTironesSonUnDiagnosticoEnPalabrasDelStreamer) {
    ASSERT_TRUE(pg::abrir_pestana(*programa, "Conversación"));
    ASSERT_TRUE(hay("!!document.querySelector('.escribir textarea') && !document.querySelector('.charla .abriendo')"));
    ASSERT_TRUE(pg::escribir(*programa, ".escribir textarea", "hola, por qué se me ven tirones?"));
    ASSERT_TRUE(pg::pulsar(*programa, ".escribir button", "Enviar"));
    ASSERT_TRUE(hay("!!document.querySelector('.charla .mensaje.david[data-tipo=clasica] .tarjeta-plan')", 60s))
        << texto(".charla");
    const std::string respuesta = texto(".charla .mensaje.david[data-tipo=clasica]");
    EXPECT_EQ(valor("document.querySelector('.charla .mensaje.david[data-tipo=clasica] .tarjeta-plan').dataset.accion"),
              "obs.diagnosticar");
    EXPECT_EQ(respuesta.find("Terminar la emisión"), std::string::npos) << respuesta;
    EXPECT_EQ(respuesta.find("cámara virtual"), std::string::npos) << respuesta;
    EXPECT_NE(respuesta.find("Sin IA ahora mismo"), std::string::npos) << respuesta;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
