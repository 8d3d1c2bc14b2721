// A streamer's second hour with the program, against the harness's real OBS
// (no browser source, no game capture, no DirectShow camera: Debian's OBS)
// holding a streamer's Spanish collection (scenes «Inicio», «Juego»,
// «Charlando», «Pausa»; sources «Cámara», «Micrófono», «Música», «Captura de
// juego», «Logo»). Every claim a view makes is checked against OBS or the
// file it names. The hour is a list of steps played in order on one program
// and one OBS:
//
//   0. at first start (nothing kept, OBS's settings in its global.ini as
//      OBS 29 keeps them) the program finds OBS's port and password there
//      and connects by itself;
//   1. connects, opens «Montaje»: before anything is made each scene of the
//      set-up says it would be empty on this OBS, in words, and the button
//      mounts nothing; OBS keeps exactly its scenes;
//      «monta mi directo» in the chat says the same before its button,
//      which is off, at both sizes;
//   2. asks in words for «la escena de juego» (beside a source «Captura de
//      juego»): «Juego» goes on air; «pon un reloj en juego» changes no scene;
//   3. «oculta el logo en pausa» hides OBS's «Logo» in «Pausa» (not in the
//      scene on air), and «muestra el logo en pausa» shows it again;
//   4. «deshaz lo último» undoes that last change (the logo hidden again),
//      by the snapshot taken before it, not the newest one; «sube el volumen
//      de la música» and «súbele al micro» move the level a step (stopped at
//      0 dB) that the receipt names, as OBS reads it back; «sube el
//      volumen» with no source asks which among OBS's sounds on its card;
//   5. asks for the stream designs: the card names the theme and lets it be
//      picked; the receipt says where the pages were written (the files are
//      there), never «comprobado en OBS», and that this OBS cannot show web
//      pages; the Diseños tab says the same after «Escribir con …»;
//   6. switches the alerts on with no Twitch to reach: «Conectando…» first,
//      never «Encendidas», then why it cannot connect and when it tries again;
//   7. the PC tab on Linux: nothing read as if Windows had answered;
//   8. the Registro holds what failed on screen;
//   9. every view at 320×400 and 1920×1080: no kind id, no English OBS text,
//      no internal name (screenshots in the build folder's capturas/).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <regex>

#include "hora.hpp"
#include "pagina.hpp"
#include "programa.hpp"
#include "soporte/obs_directo.hpp"
#include "soporte/obs_real.hpp"
#include "soporte/rutas.hpp"

using namespace std::chrono_literals;
using nlohmann::json;
namespace pg = prueba::pagina;

namespace {

// What no view may show besides the shared list: OBS's kind ids (none
// excepted now: a kind is named in words) and OBS's own English refusals.
const char* const PROPIAS[] = {
    R"(\b[a-z0-9_]+_(source|capture|input|filter)(_v[0-9]+)?\b)", R"(\bdshow_input\b)", R"(\bbrowser_source\b)",
    "no existe en este OBS", "Your specified", "is not supported", "No source was found", "specified input kind",
    "The specified", "APPDATA",
};

class SegundaHora : public prueba::hora::Hora {
protected:
    static void SetUpTestSuite() {
        propias = PROPIAS;
        // First start: nothing kept, and OBS's settings where OBS 29 keeps
        // them (its global.ini, no obs-websocket config.json), in the
        // program's APPDATA as on Windows.
        QFile ini(QString::fromStdString(prueba::carpeta_del_arnes()) + "/home/.config/obs-studio/global.ini");
        ASSERT_TRUE(ini.open(QIODevice::ReadOnly)) << ini.fileName().toStdString();
        ASSERT_NO_FATAL_FAILURE(empezar("Charlando", {}, {{"appdata/obs-studio/global.ini", ini.readAll()}}));
        ASSERT_TRUE(obs->crear_color("Juego", "Captura de juego").ok());
        solo = prueba::esperar([] { return pg::pildora(*programa) == "OBS: conectado"; }, 60s);
        if (!solo) {
            primer_intento = pg::pildora(*programa) + " · " + texto(".conexion");
            ASSERT_TRUE(pg::conectar(*programa, real->url, real->contrasena)) << pg::pildora(*programa);
        }
    }

    static void TearDownTestSuite() { terminar(); }

    static bool obs_tiene_tipo(const std::string& tipo) {
        const json r = obs->exigir("GetInputKindList", {{"unversioned", false}});
        const json lista = r.is_object() ? r.value("inputKinds", json::array()) : json::array();
        return std::find(lista.begin(), lista.end(), tipo) != lista.end();
    }

    static void pedir(const std::string& mensaje) {
        ASSERT_TRUE(prueba::hora::pedir_al_chat(*programa, mensaje)) << texto(".chat-acciones");
    }
    static std::string hacer_tarjeta() { return prueba::hora::chat_hacer(*programa); }

    static inline bool solo = false;           // the first start connected with nothing typed
    static inline std::string primer_intento;  // what it said when it did not
};

TEST_F(SegundaHora, Paso0_AlPrimerArranqueLeeElPuertoYLaClaveDelGlobalIniDeObs29) {
    ASSERT_FALSE(real->url.ends_with(":4455")) << real->url;
    EXPECT_TRUE(solo) << primer_intento;
    // Connected to this tour's OBS, not to another one on the default port.
    ASSERT_TRUE(pg::abrir_pestana(*programa, "OBS"));
    EXPECT_TRUE(hay("[...document.querySelectorAll('.lista.escenas li')].some((li) => li.textContent.includes('Charlando'))"))
        << texto("body");
}

TEST_F(SegundaHora, Paso1_ElMontajeDiceAntesQueEsteObsDejariaLasEscenasVaciasYNoMontaNada) {
    ASSERT_FALSE(obs_tiene_tipo("browser_source"));
    const auto antes = escenas_en_obs();
    ASSERT_TRUE(pg::abrir_pestana(*programa, "Montaje"));
    ASSERT_TRUE(hay("document.querySelectorAll('.montar-directo .escenas-previstas li[data-vacia=\"si\"]').length === 5"))
        << texto(".montar-directo");
    const std::string tarjeta = texto(".montar-directo");
    EXPECT_NE(tarjeta.find("No se montará: se quedaría vacía, porque este OBS no tiene fuente de navegador"),
              std::string::npos)
        << tarjeta;
    EXPECT_NE(tarjeta.find("captura de juego"), std::string::npos) << tarjeta;
    EXPECT_NE(tarjeta.find("En este OBS no se puede montar ninguna de las escenas"), std::string::npos) << tarjeta;
    EXPECT_EQ(valor("[...document.querySelectorAll('.montar-directo button')]"
                    ".find((b) => b.textContent.trim() === 'Montar en OBS')?.disabled"),
              true);
    EXPECT_EQ(escenas_en_obs(), antes);
}

TEST_F(SegundaHora, Paso1b_ElMontajeDelChatDiceLoMismoAntesDeSuBotonYNoMontaNada) {
    const auto antes = escenas_en_obs();
    auto& cdp = programa->cdp();
    for (auto [ancho, alto] : {std::pair{320, 400}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(ancho) + "x" + std::to_string(alto));
        ASSERT_TRUE(cdp.llamar("Emulation.setDeviceMetricsOverride",
                               {{"width", ancho}, {"height", alto}, {"deviceScaleFactor", 1}, {"mobile", false}}));
        ASSERT_TRUE(hay("innerWidth === " + std::to_string(ancho), 60s));
        pedir("monta mi directo");
        ASSERT_TRUE(hay("document.querySelectorAll('.chat-acciones .tarjeta-plan:not([data-vieja]) .escenas-previstas"
                        " li[data-vacia=\"si\"]').length === 5"))
            << texto(".chat-acciones");
        const std::string tarjeta = texto(".chat-acciones .tarjeta-plan:not([data-vieja])");
        EXPECT_NE(tarjeta.find("No se montará: se quedaría vacía, porque este OBS no tiene fuente de navegador"),
                  std::string::npos)
            << tarjeta;
        EXPECT_NE(tarjeta.find("En este OBS no se puede montar ninguna de las escenas"), std::string::npos) << tarjeta;
        EXPECT_EQ(valor("document.querySelector('.chat-acciones .tarjeta-plan:not([data-vieja]) button.hacer')?.disabled"),
                  true);
        // Nothing of the card spills out of the window.
        EXPECT_LE(valor("Math.ceil(document.querySelector('.chat-acciones .tarjeta-plan:not([data-vieja])')"
                        ".getBoundingClientRect().right)")
                      .get<int>(),
                  ancho);
        EXPECT_EQ(escenas_en_obs(), antes);
    }
    cdp.llamar("Emulation.clearDeviceMetricsOverride", json::object());
}

TEST_F(SegundaHora, Paso2_LaEscenaDeJuegoEsLaEscenaYUnRelojNoCambiaDeEscena) {
    ASSERT_EQ(al_aire(), "Inicio");
    pedir("pon la escena de juego");
    ASSERT_TRUE(hay("!!document.querySelector('.chat-acciones .tarjeta-plan')", 60s)) << texto(".chat-acciones");
    EXPECT_EQ(valor("document.querySelector('.chat-acciones .argumentos dd')?.textContent"), "Juego");
    const std::string recibo = hacer_tarjeta();
    EXPECT_NE(recibo.find("Inicio → Juego"), std::string::npos) << recibo;
    EXPECT_NE(recibo.find("comprobado en OBS"), std::string::npos) << recibo;
    EXPECT_EQ(al_aire(), "Juego");

    // The clock's card, not run: no scene changes.
    pedir("pon un reloj en juego");
    EXPECT_TRUE(hay("!!document.querySelector('.chat-acciones .tarjeta-plan[data-accion=\"estudio.reloj\"]')", 60s))
        << texto(".chat-acciones");
    EXPECT_EQ(al_aire(), "Juego");
}

TEST_F(SegundaHora, Paso3_ElLogoSeOcultaYSeMuestraDondeDiceElMensaje) {
    ASSERT_EQ(se_ve("Pausa", "Logo"), true);
    pedir("oculta el logo en pausa");
    ASSERT_TRUE(hay("!!document.querySelector('.chat-acciones .tarjeta-plan')", 60s)) << texto(".chat-acciones");
    std::string recibo = hacer_tarjeta();
    EXPECT_NE(recibo.find("comprobado en OBS"), std::string::npos) << recibo;
    EXPECT_EQ(se_ve("Pausa", "Logo"), false);
    EXPECT_EQ(al_aire(), "Juego");

    pedir("muestra el logo en pausa");
    recibo = hacer_tarjeta();
    EXPECT_NE(recibo.find("comprobado en OBS"), std::string::npos) << recibo;
    EXPECT_EQ(se_ve("Pausa", "Logo"), true);
}

TEST_F(SegundaHora, Paso4_DeshazLoUltimoDeshaceElUltimoCambio) {
    ASSERT_EQ(se_ve("Pausa", "Logo"), true);
    pedir("deshaz lo último");
    ASSERT_TRUE(hay("!!document.querySelector('.chat-acciones .tarjeta-plan')", 60s)) << texto(".chat-acciones");
    const std::string recibo = hacer_tarjeta();
    // The last change was showing the logo: undone, it is hidden again.
    EXPECT_NE(recibo.find("Deshecho: "), std::string::npos) << recibo;
    EXPECT_TRUE(obs->esperar("GetSceneItemList", {{"sceneName", "Pausa"}},
                             [](const json& r) {
                                 for (const auto& i : r.value("sceneItems", json::array()))
                                     if (i.value("sourceName", "") == "Logo") return !i.value("sceneItemEnabled", true);
                                 return false;
                             },
                             10s)
                    .ok())
        << recibo;
    EXPECT_EQ(recibo.find("OBS ya estaba así"), std::string::npos) << recibo;
}

TEST_F(SegundaHora, Paso4b_SubirOBajarSinCifraDaUnPasoQueOBSConfirma) {
    auto volumen = [](const char* entrada) {
        const json r = obs->exigir("GetInputVolume", {{"inputName", entrada}});
        return r.is_object() ? r.value("inputVolumeDb", 1.0) : 1.0;
    };
    obs->exigir("SetInputVolume", {{"inputName", "Música"}, {"inputVolumeDb", -10.0}});
    obs->exigir("SetInputVolume", {{"inputName", "Micrófono"}, {"inputVolumeDb", -1.5}});
    ASSERT_NEAR(volumen("Música"), -10.0, 0.05);

    pedir("sube el volumen de la música");
    ASSERT_TRUE(hay("!!document.querySelector('.chat-acciones .tarjeta-plan')", 60s)) << texto(".chat-acciones");
    std::string recibo = hacer_tarjeta();
    EXPECT_NE(recibo.find("Subo Música 3 dB"), std::string::npos) << recibo;
    EXPECT_NE(recibo.find("-10,0 dB → -7,0 dB"), std::string::npos) << recibo;
    EXPECT_NE(recibo.find("comprobado en OBS"), std::string::npos) << recibo;
    EXPECT_EQ(recibo.find("Me falta un dato"), std::string::npos) << recibo;
    EXPECT_NEAR(volumen("Música"), -7.0, 0.05);

    // Raised past the top, it stops at 0 dB and says so.
    pedir("súbele al micro");
    ASSERT_TRUE(hay("!!document.querySelector('.chat-acciones .tarjeta-plan')", 60s)) << texto(".chat-acciones");
    recibo = hacer_tarjeta();
    EXPECT_NE(recibo.find("Subo Micrófono 1,5 dB, hasta 0 dB: más alto satura"), std::string::npos) << recibo;
    EXPECT_NE(recibo.find("comprobado en OBS"), std::string::npos) << recibo;
    EXPECT_NEAR(volumen("Micrófono"), 0.0, 0.05);

    pedir("baja el volumen de la música");
    recibo = hacer_tarjeta();
    EXPECT_NE(recibo.find("Bajo Música 3 dB"), std::string::npos) << recibo;
    EXPECT_NE(recibo.find("-7,0 dB → -10,0 dB"), std::string::npos) << recibo;
    EXPECT_NEAR(volumen("Música"), -10.0, 0.05);

    // No source named: the card asks which among OBS's sounds (never «Me
    // falta un dato»), then takes the step on the one picked.
    pedir("sube el volumen");
    ASSERT_TRUE(hay("document.querySelectorAll('.chat-acciones .tarjeta-plan select[name=fuente] option').length > 1"))
        << texto(".chat-acciones");
    const json opciones = valor("[...document.querySelectorAll('.chat-acciones .tarjeta-plan select[name=fuente] option')]"
                                ".map((o) => o.value).filter((v) => v !== '')");
    for (const char* sonido : {"Música", "Micrófono"})
        EXPECT_NE(std::find(opciones.begin(), opciones.end(), sonido), opciones.end()) << opciones.dump();
    EXPECT_EQ(std::find(opciones.begin(), opciones.end(), "Logo"), opciones.end()) << opciones.dump();
    EXPECT_EQ(texto(".chat-acciones").find("Me falta un dato"), std::string::npos) << texto(".chat-acciones");
    ASSERT_TRUE(pg::elegir(*programa, ".chat-acciones .tarjeta-plan", "fuente", "Música"));
    ASSERT_TRUE(hay("[...document.querySelectorAll('.chat-acciones .tarjeta-plan button.hacer')]"
                    ".some((b) => b.textContent.trim() === 'Subir 3 dB')",
                    5s))
        << texto(".chat-acciones .tarjeta-plan");
    recibo = hacer_tarjeta();
    EXPECT_NE(recibo.find("Subo Música 3 dB"), std::string::npos) << recibo;
    EXPECT_NE(recibo.find("-10,0 dB → -7,0 dB"), std::string::npos) << recibo;
    EXPECT_NEAR(volumen("Música"), -7.0, 0.05);

    // With a figure, the level asked for, as before.
    pedir("pon el volumen de la música a -20 dB");
    recibo = hacer_tarjeta();
    EXPECT_NE(recibo.find("Volumen de Música"), std::string::npos) << recibo;
    EXPECT_NEAR(volumen("Música"), -20.0, 0.05);
}

TEST_F(SegundaHora, Paso5_LosDisenosDicenDondeSeEscribieronYQueEsteObsNoLosPuedeMostrar) {
    pedir("hazme los diseños del directo");
    ASSERT_TRUE(hay("!!document.querySelector('.chat-acciones .tarjeta-plan select[name=tema] option')")) << texto(".chat-acciones");
    ASSERT_TRUE(pg::elegir(*programa, ".chat-acciones .tarjeta-plan", "tema", "neon"));
    EXPECT_NE(texto(".chat-acciones .tarjeta-plan").find("Se escriben los diseños con «Neón»."), std::string::npos)
        << texto(".chat-acciones .tarjeta-plan");
    const std::string recibo = hacer_tarjeta();
    EXPECT_EQ(recibo.find("comprobado en OBS"), std::string::npos) << recibo;
    EXPECT_NE(recibo.find("este OBS no puede mostrar páginas web"), std::string::npos) << recibo;
    // The folder it names holds the seven pages.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(recibo, m, std::regex("escritos en «([^»]+)»"))) << recibo;
    const QDir carpeta(QString::fromStdString(m[1].str()));
    EXPECT_TRUE(carpeta.exists()) << m[1].str();
    EXPECT_EQ(carpeta.entryList({"*.html"}, QDir::Files).size(), 7) << m[1].str();
    EXPECT_TRUE(hay("[...document.querySelectorAll('.chat-acciones button')].some((b) => b.textContent === 'Copiar la carpeta')",
                    1s));

    ASSERT_TRUE(pg::abrir_pestana(*programa, "Diseños"));
    ASSERT_TRUE(pg::pulsar(*programa, "button", "Escribir con Neón"));
    ASSERT_TRUE(hay("!!document.querySelector('.escritos .en-obs[data-verificado]')")) << texto(".escritos");
    EXPECT_EQ(valor("document.querySelector('.escritos .en-obs').dataset.verificado"), "no");
    EXPECT_NE(texto(".escritos .en-obs").find("este OBS no puede mostrar páginas web"), std::string::npos)
        << texto(".escritos");
    const json rutas = valor("[...document.querySelectorAll('.escritos code.ruta')].map((c) => c.textContent)");
    ASSERT_EQ(rutas.size(), 7u) << rutas.dump();
    for (const auto& r : rutas) EXPECT_TRUE(QFileInfo(QString::fromStdString(r.get<std::string>())).isFile()) << r;
}

TEST_F(SegundaHora, Paso6_LasAlertasDicenConectandoHastaQueTwitchConfirma) {
    ASSERT_TRUE(pg::abrir_pestana(*programa, "Alertas"));
    ASSERT_TRUE(hay("!!document.querySelector('.motor-alertas input[name=canal]')"));
    ASSERT_TRUE(pg::escribir(*programa, ".motor-alertas input[name=canal]", "canal_de_prueba"));
    ASSERT_TRUE(pg::pulsar(*programa, ".motor-alertas button", "Encender alertas"));
    ASSERT_TRUE(hay("!!document.querySelector('.estado-alertas[data-activo=\"si\"]')")) << texto(".motor-alertas");
    // Nothing from Twitch can have confirmed the channel: never «Encendidas».
    EXPECT_EQ(texto(".estado-alertas").find("Encendidas"), std::string::npos) << texto(".estado-alertas");
    ASSERT_TRUE(hay("document.querySelector('.estado-alertas')?.dataset.chat === 'caido'", 60s))
        << texto(".estado-alertas");
    const std::string estado = texto(".estado-alertas");
    EXPECT_NE(estado.find("No consigo entrar al chat"), std::string::npos) << estado;
    EXPECT_TRUE(std::regex_search(estado, std::regex(R"(Vuelvo a probar a las \d\d:\d\d:\d\d)"))) << estado;
    ASSERT_TRUE(pg::pulsar(*programa, ".motor-alertas button", "Apagar alertas"));
}

TEST_F(SegundaHora, Paso7_ElPcSinWindowsNoDaNadaPorLeido) {
    ASSERT_TRUE(pg::abrir_pestana(*programa, "PC"));
    ASSERT_TRUE(hay("!!document.querySelector('.ajustes-windows .sin-windows')")) << texto(".ajustes-windows");
    EXPECT_EQ(valor("document.querySelectorAll('.ajustes-windows .sin-windows').length"), 1);
    EXPECT_EQ(texto(".ajustes-windows").find("por defecto"), std::string::npos) << texto(".ajustes-windows");
    ASSERT_TRUE(hay("!!document.querySelector('.inicio-windows .error')")) << texto(".inicio-windows");
    EXPECT_NE(texto(".inicio-windows").find("Este sistema no es Windows"), std::string::npos) << texto(".inicio-windows");
    EXPECT_EQ(valor("document.querySelectorAll('.inicio-windows input[role=switch]:checked').length"), 0);
}

TEST_F(SegundaHora, Paso8_ElRegistroGuardaLoQueFalloEnPantalla) {
    ASSERT_TRUE(pg::abrir_pestana(*programa, "Registro"));
    ASSERT_TRUE(pg::pulsar(*programa, ".tarjeta button", "Ver registro"));
    ASSERT_TRUE(hay("!!document.querySelector('.registro') || document.body.innerText.includes('El registro está vacío.')"));
    EXPECT_FALSE(valor("document.body.innerText.includes('El registro está vacío.')").get<bool>());
    // The chat that could not connect (step 6) and the start-up list that
    // could not be read (step 7), as the streamer saw them.
    EXPECT_NE(texto(".registro").find("Chat de Twitch: "), std::string::npos) << texto(".registro");
    EXPECT_NE(texto(".registro").find("Este sistema no es Windows"), std::string::npos) << texto(".registro");
}

TEST_F(SegundaHora, Paso9_NingunaVistaEnseniaIdsNiTextosDeObsEnIngles) {
    cada_vista({"OBS", "Conversación", "Acciones", "Respaldos", "Dispositivos", "Diseños", "Alertas", "Diseño a medida",
                "Montaje", "PC", "Remotos", "IA", "Cuenta", "Registro"},
               "segunda-hora", [](int alto) {
                   // Docked, the header (title, tabs, pills, live bar) leaves the
                   // view room: it ends within 130 px of the 400.
                   if (alto == 400) {
                       EXPECT_LE(valor("Math.round(document.querySelector('main.principal').getBoundingClientRect().top)")
                                     .get<int>(),
                                 130);
                   }
               });
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
