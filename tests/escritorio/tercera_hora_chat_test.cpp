// A streamer's third hour with the action chat, against the harness's real
// OBS (no browser source: Debian's OBS) holding the streamer's collection
// (scenes «Inicio», «Juego», «Charla», «Pausa»; «Cámara», «Micrófono»,
// «Música», «Logo» in «Pausa»). What each answer offers is checked against
// what OBS then has. The steps run in order on one program and one OBS:
//
//   1. «¿estoy en directo?» reads how the stream is doing (never offers to
//      start it);
//   2. «sube un poco la música» takes the same step as «sube la música»,
//      and the receipt reads with the streamer's decimal comma; in the
//      docked window the receipt is brought into sight;
//   3. «pon un reloj en juego» offers the clock; run, it says what this OBS
//      lacks (the browser source) and what to do, and OBS keeps what it had;
//   4. «mueve el logo a la esquina de arriba a la derecha»: the card names
//      the scene it acts in, OBS's «Logo» and the place in words, asks for no pixels, and OBS
//      puts the logo there (in «Pausa», the one scene that has it);
//   5. «pon la de juego y silencia la música» says which half it did not take;
//   6. «pon la cámara más pequeña» is refused, offering to move or hide it;
//   7. with «Juego» and «JUEGO» both in OBS, «borra la escena JUEGO» deletes
//      «JUEGO» and leaves «Juego»;
//   8. the Registro keeps the Spanish sentence the screen showed, with no
//      tag of the window on its lines;
//   9. every view at 320×400 and 1920×1080: the same centred column at the
//      large size, lists at the size of the text beside them, the open tab
//      and the pills whole in the docked window.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "hora.hpp"
#include "pagina.hpp"
#include "programa.hpp"

using namespace std::chrono_literals;
using nlohmann::json;
namespace pg = prueba::pagina;

namespace {

// OBS's kind ids and English texts, and the figures with a decimal point.
const char* const PROPIAS[] = {
    R"(\b[a-z0-9_]+_(source|capture|input|filter)(_v[0-9]+)?\b)", "Your specified", "specified input kind",
    R"(c[oó]digo 605)", "Ese tipo de fuente no existe", R"(-?\d+\.\d+ dB)", "Diseñar el custom",
};

class TerceraHoraChat : public prueba::hora::Hora {
protected:
    static void SetUpTestSuite() {
        propias = PROPIAS;
        ASSERT_NO_FATAL_FAILURE(empezar("Charla"));
        ASSERT_TRUE(pg::conectar(*programa, real->url, real->contrasena)) << pg::pildora(*programa);
    }
    static void TearDownTestSuite() { terminar(); }

    static void pedir(const std::string& mensaje) {
        ASSERT_TRUE(prueba::hora::pedir_al_chat(*programa, mensaje)) << texto(".chat-acciones");
    }
    static constexpr const char* NUEVA = prueba::hora::TARJETA_NUEVA;
    static std::string hacer() { return prueba::hora::chat_hacer(*programa); }
    static json lista(const std::string& selector) {
        return valor("[...document.querySelectorAll(" + pg::js_texto(selector) + ")].map((e) => e.textContent)");
    }
    static double volumen(const char* entrada) {
        const json r = obs->exigir("GetInputVolume", {{"inputName", entrada}});
        return r.is_object() ? r.value("inputVolumeDb", 1.0) : 1.0;
    }
    static std::vector<std::string> entradas() {
        std::vector<std::string> n;
        const json r = obs->exigir("GetInputList");
        if (r.is_object())
            for (const auto& e : r.value("inputs", json::array())) n.push_back(e.value("inputName", ""));
        std::sort(n.begin(), n.end());
        return n;
    }
    static void tamano(int ancho, int alto) {
        ASSERT_TRUE(programa->cdp().llamar("Emulation.setDeviceMetricsOverride",
                                           {{"width", ancho}, {"height", alto}, {"deviceScaleFactor", 1}, {"mobile", false}}));
        ASSERT_TRUE(hay("innerWidth === " + std::to_string(ancho), 60s));
    }
};

TEST_F(TerceraHoraChat, Paso1_EstoyEnDirectoLeeComoVaLaEmision) {
    pedir("¿estoy en directo?");
    ASSERT_TRUE(hay("!!document.querySelector('.chat-acciones .tarjeta-plan[data-accion=\"obs.ver_salud\"]')", 60s))
        << texto(".chat-acciones");
    EXPECT_EQ(texto(".chat-acciones").find("Empezar a emitir"), std::string::npos) << texto(".chat-acciones");
}

TEST_F(TerceraHoraChat, Paso2_SubeUnPocoLaMusicaDaElPasoYElReciboLlevaComa) {
    obs->exigir("SetInputVolume", {{"inputName", "Música"}, {"inputVolumeDb", -10.0}});
    pedir("sube un poco la música");
    ASSERT_TRUE(hay("!!document.querySelector('.chat-acciones .tarjeta-plan[data-accion=\"audio.ajustar_volumen\"]')", 60s))
        << texto(".chat-acciones");
    const std::string recibo = hacer();
    EXPECT_NE(recibo.find("Subo Música 3 dB"), std::string::npos) << recibo;
    EXPECT_NE(recibo.find("-10,0 dB → -7,0 dB"), std::string::npos) << recibo;
    EXPECT_NE(recibo.find("comprobado en OBS"), std::string::npos) << recibo;
    EXPECT_NEAR(volumen("Música"), -7.0, 0.05);

    // Docked, the receipt of a card lower down is brought into sight.
    tamano(320, 400);
    pedir("baja un poco la música");
    const std::string otro = hacer();
    EXPECT_NE(otro.find("-7,0 dB → -10,0 dB"), std::string::npos) << otro;
    EXPECT_TRUE(hay("(() => { const r = document.querySelector('" + std::string(NUEVA) +
                        " .recibo').getBoundingClientRect(); return r.top >= 0 && r.bottom <= innerHeight; })()",
                    60s))
        << valor("JSON.stringify(document.querySelector('" + std::string(NUEVA) + " .recibo').getBoundingClientRect())");
    programa->cdp().llamar("Emulation.clearDeviceMetricsOverride", json::object());
}

TEST_F(TerceraHoraChat, Paso3_UnRelojEnJuegoDiceQueFaltaLaFuenteDeNavegadorYQueHacer) {
    const auto antes = entradas();
    const auto escena = al_aire();
    pedir("pon un reloj en juego");
    ASSERT_TRUE(hay("!!document.querySelector('.chat-acciones .tarjeta-plan[data-accion=\"estudio.reloj\"]')", 60s))
        << texto(".chat-acciones");
    EXPECT_EQ(lista(std::string(NUEVA) + " .argumentos dd"), json::array({"Juego"}));
    const std::string respuesta = hacer();
    EXPECT_NE(respuesta.find("Este OBS no tiene la fuente de navegador"), std::string::npos) << respuesta;
    EXPECT_NE(respuesta.find("Instala OBS con ese complemento"), std::string::npos) << respuesta;
    EXPECT_EQ(entradas(), antes);
    EXPECT_EQ(al_aire(), escena);
}

TEST_F(TerceraHoraChat, Paso4_ElLogoVaALaEsquinaDichaConPalabras) {
    pedir("mueve el logo a la esquina de arriba a la derecha");
    ASSERT_TRUE(hay("!!document.querySelector('.chat-acciones .tarjeta-plan[data-accion=\"obs.mover_fuente\"]')", 60s))
        << texto(".chat-acciones");
    EXPECT_EQ(lista(std::string(NUEVA) + " .argumentos dd"), json::array({"Pausa", "Logo", "Arriba a la derecha"}));
    EXPECT_EQ(valor("document.querySelectorAll('" + std::string(NUEVA) + " input[name=x], " + NUEVA +
                    " input[name=y]').length"),
              0);
    const std::string recibo = hacer();
    EXPECT_NE(recibo.find("comprobado en OBS"), std::string::npos) << recibo;
    EXPECT_EQ(recibo.find("Me falta un dato"), std::string::npos) << recibo;
    // Where OBS has it now: a margin in from the top right of the canvas.
    const json video = obs->exigir("GetVideoSettings");
    const double W = video.value("baseWidth", 0.0);
    const json id = obs->exigir("GetSceneItemId", {{"sceneName", "Pausa"}, {"sourceName", "Logo"}});
    ASSERT_TRUE(id.is_object());
    const json t = obs->exigir("GetSceneItemTransform", {{"sceneName", "Pausa"}, {"sceneItemId", id.at("sceneItemId")}});
    ASSERT_TRUE(t.is_object());
    const json& tr = t.at("sceneItemTransform");
    const double margen = 40.0 * W / 1920.0;
    EXPECT_NEAR(tr.value("positionX", -1.0), W - margen - tr.value("width", 0.0), 1.0) << tr.dump();
    EXPECT_NEAR(tr.value("positionY", -1.0), margen, 1.0) << tr.dump();
}

TEST_F(TerceraHoraChat, Paso5_DosPeticionesEnUnMensajeDicenCualNoSeHace) {
    pedir("pon la de juego y silencia la música");
    ASSERT_TRUE(hay("!!document.querySelector('" + std::string(NUEVA) + "')", 60s)) << texto(".chat-acciones");
    EXPECT_NE(texto(std::string(NUEVA) + " .razon").find("«silencia la música» no entra en esta, pídemelo aparte."),
              std::string::npos)
        << texto(NUEVA);
}

TEST_F(TerceraHoraChat, Paso6_UnaCamaraMasPequenaOfreceMoverlaUOcultarla) {
    pedir("pon la cámara más pequeña");
    ASSERT_TRUE(hay("!!document.querySelector('.chat-acciones .negativa:not([data-vieja])')", 60s)) << texto(".chat-acciones");
    EXPECT_EQ(lista(".chat-acciones .negativa:not([data-vieja]) .en-cambio button"),
              json::array({"Mover una fuente", "Mostrar u ocultar una fuente"}));
    EXPECT_EQ(se_ve("Juego", "Cámara"), true);
}

TEST_F(TerceraHoraChat, Paso7_BorraLaEscenaEscritaEntreJuegoYJUEGO) {
    ASSERT_TRUE(obs->crear_escena("JUEGO").ok());
    ASSERT_NE(al_aire(), "JUEGO");
    pedir("borra la escena JUEGO");
    ASSERT_TRUE(hay("!!document.querySelector('.chat-acciones .tarjeta-plan[data-accion=\"obs.borrar_escena\"]')", 60s))
        << texto(".chat-acciones");
    EXPECT_EQ(lista(std::string(NUEVA) + " .argumentos dd"), json::array({"JUEGO"}));
    const std::string recibo = hacer();
    EXPECT_NE(recibo.find("comprobado en OBS"), std::string::npos) << recibo;
    const auto escenas = escenas_en_obs();
    EXPECT_NE(std::find(escenas.begin(), escenas.end(), "Juego"), escenas.end());
    EXPECT_EQ(std::find(escenas.begin(), escenas.end(), "JUEGO"), escenas.end());
}

TEST_F(TerceraHoraChat, Paso8_ElRegistroGuardaLaFraseQueSeVio) {
    ASSERT_TRUE(pg::abrir_pestana(*programa, "Registro"));
    ASSERT_TRUE(pg::pulsar(*programa, ".tarjeta button", "Ver registro"));
    ASSERT_TRUE(hay("!!document.querySelector('.registro')"));
    const std::string registro = texto(".registro");
    EXPECT_NE(registro.find("Visto en pantalla: Este OBS no tiene la fuente de navegador"), std::string::npos) << registro;
    EXPECT_EQ(registro.find("ventana ·"), std::string::npos) << registro;
    EXPECT_EQ(valor("[...document.querySelectorAll('.errores .insignia')].filter((b) => b.textContent === 'ventana').length"),
              0);
}

TEST_F(TerceraHoraChat, Paso9_CadaVistaEnUnaColumnaConLasPestanasYLasPildorasEnteras) {
    cada_vista({"Acciones", "Montaje", "Diseños", "Alertas", "Remotos", "Dispositivos", "Cuenta", "Registro"},
               "tercera-hora", [](int alto) {
                   if (alto == 1080) {
                       // Every view is the same centred column.
                       EXPECT_LE(valor("Math.max(...[...document.querySelectorAll('main.principal > *')]"
                                       ".map((e) => e.getBoundingClientRect().width))")
                                     .get<double>(),
                                 1280.5);
                       EXPECT_LE(valor("Math.max(0, ...[...document.querySelectorAll('main.principal select')]"
                                       ".map((e) => e.getBoundingClientRect().width))")
                                     .get<double>(),
                                 1280.0);
                   }
                   // Buttons side by side never touch.
                   EXPECT_EQ(valor("[...document.querySelectorAll('main.principal button + button')].filter((b) => {"
                                   " const a = b.previousElementSibling.getBoundingClientRect(); const r = b.getBoundingClientRect();"
                                   " return a.width > 0 && r.width > 0 && Math.abs(a.top - r.top) < 2 && r.left - a.right < 4;"
                                   " }).map((b) => b.textContent)"),
                             json::array());
                   // Lists read at the text's size, not the browser's 16 px.
                   EXPECT_EQ(valor("[...document.querySelectorAll('.tarjeta li')].filter((li) =>"
                                   " parseFloat(getComputedStyle(li).fontSize) > 15).length"),
                             0);
                   if (alto == 400) {
                       // The open tab in sight in its row; the pills whole.
                       EXPECT_EQ(valor("(() => { const f = document.querySelector('.pestanas').getBoundingClientRect();"
                                       " const t = document.querySelector('.pestana[aria-selected=\"true\"]')"
                                       ".getBoundingClientRect(); return t.left >= f.left - 1 && t.right <= f.right + 1;"
                                       " })()"),
                                 true);
                       EXPECT_EQ(valor("[...document.querySelectorAll('.extremo .pildora')].filter((p) =>"
                                       " p.scrollWidth > p.clientWidth + 1).map((p) => p.textContent)"),
                                 json::array());
                   }
               });
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
