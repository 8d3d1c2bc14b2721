// A streamer's third hour, against the harness's real OBS (no browser source:
// Debian's OBS) holding the streamer's collection: every receipt, undo and
// answer is held to what really happened, read back from OBS, from the files
// for designs, and from the platform for Windows settings. The hour is a list
// of steps played in order on one program and one OBS:
//
//   1. «activa los clips» answers the replay buffer on once OBS has it on;
//      the history on the same screen shows the change without a reload;
//   2. a recording «graba»: «parada → grabando», then stopped;
//   3. showing a source that already shows changes nothing and says so,
//      with no receipt and no history line;
//   4. the Diseños tab's write is in the history: «deshaz lo último» takes
//      its pages and ultimo.json away again and leaves the microphone as
//      OBS has it now;
//   5. undoing an older change warns of the design write made since and
//      puts its pages back with OBS;
//   6. the PC tab on Linux changes no Windows setting and says this system
//      is not Windows, nothing in the history; winget and the device report
//      say the same;
//   7. OBS closed as its own exit does and opened again is found by itself,
//      and the clips go on as promised;
//   8. the pre-stream check says «Todo listo» only with nothing marked;
//   9. the views of the hour at 320×400 and 1920×1080.

#include <gtest/gtest.h>

#include <cctype>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <chrono>
#include <fstream>
#include <sstream>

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

const char* const PROPIAS[] = {
    R"(\b[a-z0-9_]+_(source|capture|input|filter)(_v[0-9]+)?\b)", R"(\bbrowser_source\b)", "Your specified",
    "is not supported", "No source was found", "The specified", "APPDATA", R"(\bwinget\.exe\b)",
};

class TerceraHora : public prueba::hora::Hora {
protected:
    static void SetUpTestSuite() {
        propias = PROPIAS;
        ASSERT_NO_FATAL_FAILURE(empezar("Charlando"));
        ASSERT_TRUE(pg::seguir_conectada(*programa, real->url, real->contrasena)) << pg::pildora(*programa);
    }
    static void TearDownTestSuite() {
        if (obs) (void)obs->pedir("StopReplayBuffer");
        terminar();
    }


    static void pedir(const std::string& mensaje) {
        ASSERT_TRUE(prueba::hora::pedir_al_chat(*programa, mensaje)) << texto(".chat-acciones");
    }
    static std::string hacer_tarjeta() { return prueba::hora::chat_hacer(*programa); }

    // The history as the program keeps it, newest first.
    static json historial() {
        const json r = programa->llamada("__APPSHELL__.invoke('historial_listar', {agente: null})");
        return r.contains("ok") ? r["ok"] : json::array();
    }
    static std::size_t lineas_en_pantalla() {
        return valor("document.querySelectorAll('.historial .entradas li').length").get<std::size_t>();
    }

    static double volumen_micro() {
        const json r = obs->exigir("GetInputVolume", {{"inputName", "Micrófono"}});
        return r.is_object() ? r.value("inputVolumeDb", 1.0) : 1.0;
    }
    static bool salida_activa(const char* lectura, bool activa) {
        // OBS on a busy machine can take half a minute to drain its encoder
        // and close a recording: the limit is a watchdog, not a figure.
        return obs->esperar(lectura, nullptr, [&](const json& r) { return r.value("outputActive", !activa) == activa; },
                            90s)
            .ok();
    }

    static QString escribir_disenos(const std::string& tema, const std::string& nombre) {
        return Hora::escribir_disenos(tema, nombre, ".en-obs[data-verificado]");
    }

    // cerrar-obs-bien / abrir-obs of the harness.
    static bool harness(const char* accion) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start("bash", {QString::fromUtf8(prueba::ruta_harness_obs()), accion,
                         qEnvironmentVariable("DAVID_OBS_PRUEBA", QString::fromUtf8(prueba::ruta_obs_prueba()))});
        return p.waitForFinished(180000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
};

TEST_F(TerceraHora, Paso1_LosClipsSeLeenCuandoObsYaLosEncendioYLaHistoriaLoMuestraSola) {
    ASSERT_TRUE(salida_activa("GetReplayBufferStatus", false));
    pedir("activa los clips");
    ASSERT_TRUE(hay("!!document.querySelector('.historial .entradas')", 60s));
    const std::size_t antes = lineas_en_pantalla();
    const std::string recibo = hacer_tarjeta();
    EXPECT_NE(recibo.find("apagada → encendida"), std::string::npos) << recibo;
    EXPECT_NE(recibo.find("comprobado en OBS"), std::string::npos) << recibo;
    EXPECT_TRUE(salida_activa("GetReplayBufferStatus", true));
    // The history below the chat reads itself again, with nothing pressed.
    EXPECT_TRUE(hay("document.querySelectorAll('.historial .entradas li').length === " + std::to_string(antes + 1), 60s))
        << texto(".historial");
}

TEST_F(TerceraHora, Paso2_UnaGrabacionGrabaYSePara) {
    pedir("empieza a grabar");
    std::string recibo = hacer_tarjeta();
    EXPECT_NE(recibo.find("parada → grabando"), std::string::npos) << recibo;
    EXPECT_NE(recibo.find("comprobado en OBS"), std::string::npos) << recibo;
    EXPECT_EQ(recibo.find("al aire"), std::string::npos) << recibo;
    EXPECT_TRUE(salida_activa("GetRecordStatus", true));

    pedir("para de grabar");
    recibo = hacer_tarjeta();
    EXPECT_NE(recibo.find("grabando → guardada en "), std::string::npos) << recibo;
    EXPECT_EQ(recibo.find("al aire"), std::string::npos) << recibo;
    EXPECT_TRUE(salida_activa("GetRecordStatus", false));
}

TEST_F(TerceraHora, Paso3_MostrarLoQueYaSeVeNoCambiaNadaYLoDice) {
    ASSERT_EQ(se_ve("Juego", "Cámara"), true);
    const std::size_t lineas = historial().size();
    pedir("muestra la cámara en juego");
    ASSERT_TRUE(hay("!!document.querySelector('.chat-acciones .tarjeta-plan:not([data-vieja])')", 60s))
        << texto(".chat-acciones");
    const std::string respuesta = hacer_tarjeta();
    EXPECT_NE(respuesta.find("«Cámara» ya estaba visible en «Juego»: no he cambiado nada."), std::string::npos) << respuesta;
    EXPECT_EQ(respuesta.find("comprobado en OBS"), std::string::npos) << respuesta;
    EXPECT_EQ(valor("!!document.querySelector('.chat-acciones .tarjeta-plan .recibo')"), false);
    EXPECT_EQ(se_ve("Juego", "Cámara"), true);
    EXPECT_EQ(historial().size(), lineas);
}

TEST_F(TerceraHora, Paso4_LaEscrituraDeLaPestanaSeDeshaceConDeshazLoUltimoSinTocarElMicro) {
    obs->exigir("SetInputVolume", {{"inputName", "Micrófono"}, {"inputVolumeDb", 0.0}});
    const QString neon = escribir_disenos("Neón", "Ana");
    ASSERT_FALSE(neon.isEmpty());
    const QString ultimo = QFileInfo(neon).absolutePath() + "/ultimo.json";
    ASSERT_EQ(QDir(neon).entryList({"*.html"}, QDir::Files).size(), 7);
    ASSERT_TRUE(QFileInfo::exists(ultimo));
    const json linea = historial().at(0);
    EXPECT_EQ(linea.value("titulo", ""), "Diseños «Neón»") << linea;
    EXPECT_EQ(linea.value("reversible", false), true) << linea;

    // The streamer turns the microphone down in OBS itself.
    obs->exigir("SetInputVolume", {{"inputName", "Micrófono"}, {"inputVolumeDb", -6.0}});
    pedir("deshaz lo último");
    const std::string recibo = hacer_tarjeta();
    EXPECT_NE(recibo.find("Deshecho: Diseños «Neón»"), std::string::npos) << recibo;
    EXPECT_EQ(recibo.find("comprobado en OBS"), std::string::npos) << recibo;
    // The first write of Neón created its pages and the last choice: both go.
    EXPECT_EQ(QDir(neon).entryList({"*.html"}, QDir::Files).size(), 0) << neon.toStdString();
    EXPECT_FALSE(QFileInfo::exists(ultimo));
    EXPECT_NEAR(volumen_micro(), -6.0, 0.05);
}

TEST_F(TerceraHora, Paso5_DeshacerUnCambioAnteriorDevuelveTambienLosDisenosPosteriores) {
    const QString neon = escribir_disenos("Neón", "Ana");
    ASSERT_FALSE(neon.isEmpty());
    ASSERT_NE(leer(neon + "/empezamos.html").find("Ana"), std::string::npos);
    const double antes = volumen_micro();
    pedir("pon el volumen del micrófono a -10 dB");
    const std::string volumen = hacer_tarjeta();
    ASSERT_NE(volumen.find("comprobado en OBS"), std::string::npos) << volumen;
    ASSERT_NEAR(volumen_micro(), -10.0, 0.05);
    const json cambio = historial().at(0);
    ASSERT_EQ(escribir_disenos("Neón", "Beto"), neon);
    ASSERT_NE(leer(neon + "/empezamos.html").find("Beto"), std::string::npos);

    ASSERT_TRUE(pg::abrir_pestana(*programa, "Acciones"));
    const std::string entrada = ".historial .entradas li[data-prueba=deshacer]";
    // The history keeps its figures with a point; the screen shows the streamer's comma.
    std::string cambio_texto = cambio.value("antes", "") + " → " + cambio.value("despues", "");
    for (std::size_t i = 1; i + 1 < cambio_texto.size(); ++i)
        if (cambio_texto[i] == '.' && std::isdigit(static_cast<unsigned char>(cambio_texto[i - 1])) &&
            std::isdigit(static_cast<unsigned char>(cambio_texto[i + 1])))
            cambio_texto[i] = ',';
    ASSERT_TRUE(hay("(() => { const li = [...document.querySelectorAll('.historial .entradas li')].find((l) =>"
                    " l.querySelector('.recibo .cambio')?.textContent === " + pg::js_texto(cambio_texto) + ");"
                    " if (!li) return false; li.dataset.prueba = 'deshacer'; return true; })()"))
        << texto(".historial");
    ASSERT_TRUE(pg::pulsar(*programa, entrada + " .boton-deshacer", "Deshacer"));
    ASSERT_TRUE(hay("!!document.querySelector(" + pg::js_texto(entrada + " .aviso-deshacer") + ")")) << texto(entrada);
    EXPECT_EQ(valor("[...document.querySelectorAll(" + pg::js_texto(entrada + " .aviso-deshacer .posteriores li strong") +
                    ")].map((s) => s.textContent)"),
              json::array({"Diseños «Neón»"}));
    ASSERT_TRUE(pg::pulsar(*programa, entrada + " .aviso-deshacer button", "Deshacer también esos"));
    ASSERT_TRUE(hay("!!document.querySelector(" + pg::js_texto(entrada + " .deshecho") + ")")) << texto(entrada);
    // What the warning listed went back: OBS's microphone and the pages.
    EXPECT_TRUE(obs->esperar("GetInputVolume", {{"inputName", "Micrófono"}},
                             [&](const json& r) { return std::abs(r.value("inputVolumeDb", 1.0) - antes) < 0.05; }, 60s)
                    .ok());
    const std::string pagina = leer(neon + "/empezamos.html");
    EXPECT_NE(pagina.find("Ana"), std::string::npos);
    EXPECT_EQ(pagina.find("Beto"), std::string::npos);
    EXPECT_NE(texto(entrada + " .deshecho .diferencias").find("Diseños «Neón»: como estaban antes"), std::string::npos)
        << texto(entrada);
}

TEST_F(TerceraHora, Paso6_ElPcSinWindowsNoCambiaAjustesNiBuscaEnWinget) {
    const std::size_t lineas = historial().size();
    ASSERT_TRUE(pg::abrir_pestana(*programa, "PC"));
    const std::string fila = ".ajustes-windows li[data-ajuste=modo_juego]";
    ASSERT_TRUE(hay("!!document.querySelector(" + pg::js_texto(fila + " input[role=switch]") + ")")) << texto(".ajustes-windows");
    ASSERT_TRUE(pg::pulsar(*programa, fila + " input[role=switch]"));
    ASSERT_TRUE(pg::pulsar(*programa, fila + " .control-ajuste button"));
    ASSERT_TRUE(hay("!!document.querySelector(" + pg::js_texto(fila + " .cambio-ajuste .error") + ")")) << texto(fila);
    EXPECT_EQ(texto(fila + " .cambio-ajuste .error"),
              "Este sistema no es Windows: aquí no hay ajustes de Windows que cambiar, así que no he cambiado nada.");
    EXPECT_EQ(valor("!!document.querySelector(" + pg::js_texto(fila + " .recibo, " + fila + " .boton-deshacer") + ")"), false);
    EXPECT_EQ(historial().size(), lineas);

    ASSERT_TRUE(pg::escribir(*programa, ".instalar input[name=consulta]", "discord"));
    ASSERT_TRUE(pg::pulsar(*programa, ".instalar button", "Buscar"));
    ASSERT_TRUE(hay("!!document.querySelector('.instalar .error')")) << texto(".instalar");
    EXPECT_EQ(texto(".instalar .error"), "Este sistema no es Windows, y winget sólo existe en Windows.");

    // The device report says the same, not that the processor or the memory is missing.
    ASSERT_TRUE(pg::abrir_pestana(*programa, "Cuenta"));
    ASSERT_TRUE(pg::pulsar(*programa, ".informe-equipo button", "Ver informe del equipo"));
    ASSERT_TRUE(hay("document.querySelector('.informe-equipo').innerText.includes('Este sistema no es Windows')"))
        << texto(".informe-equipo");
    EXPECT_EQ(texto(".informe-equipo").find("Falta "), std::string::npos) << texto(".informe-equipo");
}

TEST_F(TerceraHora, Paso7_ObsCerradoYAbiertoSeEncuentraSoloYLosClipsSiguen) {
    ASSERT_EQ(pg::pildora(*programa), "OBS: conectado");
    // With an output on, OBS asks before it closes; the streamer's buffer is
    // off when they close it as the clip plan says.
    (void)obs->pedir("StopReplayBuffer");
    ASSERT_TRUE(salida_activa("GetReplayBufferStatus", false));
    ASSERT_TRUE(harness("cerrar-obs-bien"));
    EXPECT_TRUE(prueba::esperar([] { return pg::pildora(*programa) != "OBS: conectado"; }, 60s)) << pg::pildora(*programa);
    ASSERT_TRUE(harness("abrir-obs"));
    obs->cerrar();
    ASSERT_TRUE(obs->conectar(*real).ok());
    // Nobody touches the page.
    EXPECT_TRUE(prueba::esperar([] { return pg::pildora(*programa) == "OBS: conectado"; }, 60s))
        << pg::pildora(*programa) << " · " << texto(".conexion");
    ASSERT_EQ(pg::pildora(*programa), "OBS: conectado");

    // «desde entonces la enciendo yo»: the buffer OBS starts with off goes on again.
    ASSERT_TRUE(salida_activa("GetReplayBufferStatus", false));
    pedir("activa los clips");
    const std::string recibo = hacer_tarjeta();
    EXPECT_NE(recibo.find("apagada → encendida"), std::string::npos) << recibo;
    EXPECT_TRUE(salida_activa("GetReplayBufferStatus", true));
}

TEST_F(TerceraHora, Paso8_ElChequeoSoloDiceTodoListoSinNadaMarcado) {
    ASSERT_TRUE(pg::abrir_pestana(*programa, "OBS"));
    ASSERT_TRUE(pg::pulsar(*programa, "button", "Revisar"));
    ASSERT_TRUE(hay("!!document.querySelector('.veredicto')", 60s));
    const int avisos = valor("document.querySelectorAll('.lista.chequeo li[data-nivel=aviso]').length").get<int>();
    const int males = valor("document.querySelectorAll('.lista.chequeo li[data-nivel=mal]').length").get<int>();
    const std::string veredicto = texto(".veredicto");
    if (males > 0) EXPECT_EQ(veredicto, "Hay algo que arreglar antes de empezar.");
    else if (avisos == 0) EXPECT_EQ(veredicto, "Todo listo para empezar.");
    else EXPECT_TRUE(veredicto.starts_with("Puedes empezar, pero mira antes")) << veredicto;
    EXPECT_TRUE(males > 0 || avisos > 0 || veredicto == "Todo listo para empezar.") << texto(".lista.chequeo");
}

TEST_F(TerceraHora, Paso9_LasVistasDeLaHoraEnLosDosTamanos) {
    cada_vista({"OBS", "Acciones", "Diseños", "PC"}, "tercera-hora-recibos");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
