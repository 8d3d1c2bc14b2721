// A streamer's fourth hour on the harness's real OBS: getting out of the
// spots where the third hour left them stuck, every claim read back from OBS
// or from the file it names. The steps run in order on one program and one
// OBS whose profile starts with the replay buffer switched off:
//
//   1. the microphone goes to -10 dB (the change undone in step 6);
//   2. while live, the clip plan is refused before it touches the profile;
//   3. the clip plan asks the streamer to close and open OBS (this PC has
//      no way to): once they do, david finds OBS by itself and the plan
//      turns the clips on;
//   4. «Conectar» with the address typed and the password box empty uses
//      the password that worked for that address;
//   5. undoing an older design write (Neón) keeps the newer one (Sakura):
//      its pages and the last choice stay, and so does the microphone;
//   6. undoing the older volume change warns only of what really goes back
//      (not the clip plan, whose profile setting stays), its figures with a
//      decimal comma, and puts the microphone back;
//   7. the views of the hour at 320×400 and 1920×1080.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>

#include "hora.hpp"
#include "pagina.hpp"
#include "programa.hpp"
#include "soporte/obs_directo.hpp"
#include "soporte/obs_real.hpp"

using namespace std::chrono_literals;
using nlohmann::json;
namespace pg = prueba::pagina;

namespace {

const char* const PROPIAS[] = {
    R"(\b[a-z0-9_]+_(source|capture|input|filter)(_v[0-9]+)?\b)", "not available", "RecRB", "SimpleOutput",
    R"(\breiniciar_obs\b)", "Replay buffer",
};

class CuartaHora : public prueba::hora::Hora {
protected:
    static void SetUpTestSuite() {
        propias = PROPIAS;
        ASSERT_NO_FATAL_FAILURE(empezar("Charla con el Chat"));
        if (!prueba::esperar([] { return pg::pildora(*programa) == "OBS: conectado"; }, 10s)) {
            ASSERT_TRUE(pg::conectar(*programa, real->url, real->contrasena)) << pg::pildora(*programa);
        }
        // The streamer's profile has the replay buffer switched off, which
        // OBS reads only when it starts.
        perfil_rb("false");
        (void)obs->pedir("StopReplayBuffer");
        reabrir_obs();
        ASSERT_TRUE(prueba::esperar([] { return pg::pildora(*programa) == "OBS: conectado"; }, 120s))
            << pg::pildora(*programa);
        const auto rb = obs->pedir("GetReplayBufferStatus");
        ASSERT_TRUE(rb.ok());
        ASSERT_FALSE(rb->ok) << "the replay buffer must be unavailable";
    }
    static void TearDownTestSuite() {
        if (obs && obs->conectado()) {
            (void)obs->pedir("StopReplayBuffer");
            // OBS stops an output in its own time: the next test finds it off.
            (void)obs->esperar("GetReplayBufferStatus", nullptr, [](const json& r) { return !r.value("outputActive", false); });
            // The harness's own profile again, on disk too.
            perfil_rb("true");
            (void)obs->pedir("SetProfileParameter", {{"parameterCategory", "SimpleOutput"},
                                                     {"parameterName", "RecRBTime"},
                                                     {"parameterValue", "10"}});
            // OBS was reopened, so the fixture's client no longer knows what
            // it created: the collection goes by name.
            (void)obs->pedir("SetCurrentProgramScene", {{"sceneName", "Escena"}});
            for (const char* e : {"Inicio", "Juego", "Charla con el Chat", "Pausa"})
                (void)obs->pedir("RemoveScene", {{"sceneName", e}});
            for (const char* i : {"Cámara", "Micrófono", "Música", "Logo"}) (void)obs->pedir("RemoveInput", {{"inputName", i}});
        }
        terminar();
    }

    static void perfil_rb(const char* valor) {
        obs->exigir("SetProfileParameter",
                    {{"parameterCategory", "SimpleOutput"}, {"parameterName", "RecRB"}, {"parameterValue", valor}});
    }
    static std::string perfil(const char* nombre) {
        const json r = obs->exigir("GetProfileParameter", {{"parameterCategory", "SimpleOutput"}, {"parameterName", nombre}});
        return r.is_object() && r["parameterValue"].is_string() ? r["parameterValue"].get<std::string>() : "(nada)";
    }
    // OBS closed as its own exit does and opened again, and this test's
    // own client on it again.
    static void reabrir_obs() {
        ASSERT_TRUE(prueba::arnes("cerrar-obs-bien"));
        // This client hears OBS go first, so it does not try to undo its
        // fixtures on an OBS that is gone (OBS keeps them in its collection).
        ASSERT_TRUE(prueba::esperar([] { return !obs->conectado(); }, 60s));
        ASSERT_TRUE(prueba::arnes("abrir-obs"));
        obs->cerrar();
        ASSERT_TRUE(obs->conectar(*real).ok());
    }

    static void pedir(const std::string& mensaje) {
        ASSERT_TRUE(prueba::hora::pedir_al_chat(*programa, mensaje)) << texto(".chat-acciones");
    }
    static std::string hacer_tarjeta() { return prueba::hora::chat_hacer(*programa); }

    static double volumen_micro() {
        const json r = obs->exigir("GetInputVolume", {{"inputName", "Micrófono"}});
        return r.is_object() ? r.value("inputVolumeDb", 1.0) : 1.0;
    }
    static bool volumen_es(double db) {
        return obs->esperar("GetInputVolume", {{"inputName", "Micrófono"}},
                            [&](const json& r) { return std::abs(r.value("inputVolumeDb", 1.0) - db) < 0.05; }, 60s)
            .ok();
    }

    // «haz un clip», then the plan its refusal offers, shown and started.
    static void correr_plan_de_clips() {
        pedir("haz un clip");
        const std::string negativa = hacer_tarjeta();
        ASSERT_NE(negativa.find("deshabilitada en los ajustes de OBS"), std::string::npos) << negativa;
        ASSERT_TRUE(pg::pulsar(*programa, NUEVA + " .oferta-clips button", "Ver el plan para habilitarlos"));
        ASSERT_TRUE(hay("!!document.querySelector(" + pg::js_texto(PLAN + " .plan-hacer") + ")")) << texto(".chat-acciones");
        ASSERT_TRUE(pg::pulsar(*programa, PLAN + " .plan-hacer", "Hacerlo"));
    }
    // The newest card of the chat, and the plan it shows.
    static inline const std::string NUEVA = ".chat-acciones .tarjeta-plan:not([data-vieja])";
    static inline const std::string PLAN = NUEVA + " .plan-en-marcha";

    // The history line whose receipt shows `cambio`, marked so a selector finds it.
    static std::string marcar_linea(const std::string& marca, const std::string& titulo) {
        EXPECT_TRUE(pg::abrir_pestana(*programa, "Acciones"));
        EXPECT_TRUE(hay("(() => { const li = [...document.querySelectorAll('.historial .entradas li')].find((l) =>"
                        " l.querySelector('.titulo-recibo')?.textContent === " + pg::js_texto(titulo) + ");"
                        " if (!li) return false; li.dataset.prueba = " + pg::js_texto(marca) + "; return true; })()"))
            << texto(".historial");
        return ".historial .entradas li[data-prueba=" + marca + "]";
    }

    static QString escribir_disenos(const std::string& tema, const std::string& nombre) {
        return Hora::escribir_disenos(tema, nombre, "code.ruta");
    }

    static inline double volumen_inicial = 0;
    static inline QString datos;  // the program's data folder, found from the designs it writes
};

TEST_F(CuartaHora, Paso1_ElMicroBajaADiez) {
    volumen_inicial = volumen_micro();
    pedir("pon el volumen del micrófono a -10 dB");
    const std::string recibo = hacer_tarjeta();
    EXPECT_NE(recibo.find("comprobado en OBS"), std::string::npos) << recibo;
    EXPECT_TRUE(volumen_es(-10.0));
}

TEST_F(CuartaHora, Paso2_EnDirectoElPlanDeClipsSeNiegaAntesDeTocarElPerfil) {
    ASSERT_TRUE(obs->empezar_emision(90s).ok());
    correr_plan_de_clips();
    ASSERT_TRUE(hay("!!document.querySelector(" + pg::js_texto(PLAN + " .plan-motivo") + ")")) << texto(".chat-acciones");
    EXPECT_EQ(texto(PLAN + " .plan-motivo"), "Estás emitiendo: no reinicio OBS en pleno directo. Para el directo antes.");
    // Nothing ran: no step has a state, and the profile is as it was.
    EXPECT_EQ(valor("document.querySelectorAll(" + pg::js_texto(PLAN + " li.paso[data-estado]") + ").length"), 0);
    EXPECT_EQ(perfil("RecRB"), "false");
    EXPECT_TRUE(obs->parar_emision(90s).ok());
}

TEST_F(CuartaHora, Paso3_TrasReiniciarObsAManoDavidLoEncuentraYTerminaElPlan) {
    correr_plan_de_clips();
    const std::string tercero = PLAN + " li.paso:nth-of-type(3)";
    // The step asks for the restart and waits; the two before it are done, in OBS.
    ASSERT_TRUE(hay("document.querySelector(" + pg::js_texto(tercero) + ")?.dataset.estado === 'haciendo'", 120s))
        << texto(PLAN);
    EXPECT_NE(texto(tercero).find("No sé reiniciar OBS en este equipo: ciérralo y ábrelo tú. Te espero y sigo en cuanto vuelva."),
              std::string::npos)
        << texto(tercero);
    EXPECT_EQ(perfil("RecRB"), "true");
    EXPECT_EQ(perfil("RecRBTime"), "30");
    // What the streamer reads while david waits, at both sizes.
    cada_vista({"Acciones"}, "cuarta-hora-reinicio", [&](int) {
        EXPECT_NE(texto(tercero).find("ciérralo y ábrelo tú"), std::string::npos) << texto(tercero);
    });

    // The streamer closes OBS and opens it again; nobody touches the page.
    reabrir_obs();
    ASSERT_TRUE(hay("document.querySelector(" + pg::js_texto(PLAN) + ")?.dataset.fase === 'hecha'", 120s)) << texto(PLAN);
    EXPECT_EQ(texto(PLAN + " .plan-resultado .resumen"), "4 de 4 pasos hechos");
    EXPECT_EQ(valor("document.querySelector(" + pg::js_texto(tercero) + ").dataset.estado"), "hecho");
    // The clips are on, read in OBS, and the link is back.
    EXPECT_TRUE(obs->esperar("GetReplayBufferStatus", nullptr, [](const json& r) { return r.value("outputActive", false); }, 60s)
                    .ok());
    EXPECT_TRUE(prueba::esperar([] { return pg::pildora(*programa) == "OBS: conectado"; }, 60s)) << pg::pildora(*programa);
}

TEST_F(CuartaHora, Paso4_ConectarSinContrasenaUsaLaGuardadaParaEsaDireccion) {
    ASSERT_TRUE(pg::abrir_pestana(*programa, "OBS"));
    // Typed once with its password: that is what is kept.
    ASSERT_TRUE(pg::pulsar(*programa, ".conexion button", "Desconectar"));
    ASSERT_TRUE(pg::conectar(*programa, real->url, real->contrasena)) << texto(".conexion");
    ASSERT_TRUE(pg::pulsar(*programa, ".conexion button", "Desconectar"));
    ASSERT_TRUE(prueba::esperar([] { return pg::pildora(*programa) == "OBS: sin conectar"; }, 60s));
    // The address again, the password box empty.
    EXPECT_TRUE(pg::conectar(*programa, real->url, "")) << texto(".conexion");
    EXPECT_EQ(valor("!!document.querySelector('.conexion .error')"), false) << texto(".conexion");
    // OBS itself does what the program asks over that connection.
    pedir("pon la escena Pausa");
    const std::string recibo = hacer_tarjeta();
    EXPECT_NE(recibo.find("comprobado en OBS"), std::string::npos) << recibo;
    EXPECT_EQ(al_aire(), "Pausa");
}

TEST_F(CuartaHora, Paso5_DeshacerNeonDejaSakuraYElMicro) {
    const QString neon = escribir_disenos("Neón", "Ana");
    ASSERT_FALSE(neon.isEmpty());
    const QString disenos = QFileInfo(neon).absolutePath();
    datos = QFileInfo(disenos).absolutePath();
    ASSERT_EQ(QDir(neon).entryList({"*.html"}, QDir::Files).size(), 7);
    pedir("pon el volumen del micrófono a -6 dB");
    ASSERT_NE(hacer_tarjeta().find("comprobado en OBS"), std::string::npos);
    const QString sakura = escribir_disenos("Sakura", "Canal de Ana");
    ASSERT_FALSE(sakura.isEmpty());
    const std::string ultimo = leer(disenos + "/ultimo.json");
    ASSERT_NE(ultimo.find("sakura"), std::string::npos) << ultimo;
    ASSERT_NE(ultimo.find("Canal de Ana"), std::string::npos) << ultimo;

    const std::string linea = marcar_linea("neon", "Diseños «Neón»");
    ASSERT_TRUE(pg::pulsar(*programa, linea + " .boton-deshacer", "Deshacer"));
    ASSERT_TRUE(hay("!!document.querySelector(" + pg::js_texto(linea + " .deshecho") + ")")) << texto(linea);
    // Neón's pages go; Sakura's and the last choice, newer, stay as they are.
    EXPECT_EQ(QDir(neon).entryList({"*.html"}, QDir::Files).size(), 0);
    EXPECT_EQ(QDir(sakura).entryList({"*.html"}, QDir::Files).size(), 7);
    EXPECT_EQ(leer(disenos + "/ultimo.json"), ultimo);
    EXPECT_NEAR(volumen_micro(), -6.0, 0.05);
}

TEST_F(CuartaHora, Paso6_ElAvisoDeUnDeshacerViejoNombraSoloLoQueVuelve) {
    const std::string linea = marcar_linea("volumen", "Volumen de Micrófono");
    // The oldest line of that title is the first change of the hour.
    valor("(() => { const ls = [...document.querySelectorAll('.historial .entradas li')].filter((l) =>"
          " l.querySelector('.titulo-recibo')?.textContent === 'Volumen de Micrófono');"
          " ls.forEach((l) => delete l.dataset.prueba); ls[ls.length - 1].dataset.prueba = 'volumen'; return true; })()");
    ASSERT_TRUE(pg::pulsar(*programa, linea + " .boton-deshacer", "Deshacer"));
    const std::string aviso = linea + " .aviso-deshacer";
    ASSERT_TRUE(hay("!!document.querySelector(" + pg::js_texto(aviso) + ")")) << texto(linea);
    const json nombres = valor("[...document.querySelectorAll(" + pg::js_texto(aviso + " .posteriores li strong") +
                               ")].map((s) => s.textContent)");
    ASSERT_TRUE(nombres.is_array()) << nombres;
    for (const auto& n : nombres) EXPECT_NE(n, "Habilitar los clips") << nombres;
    EXPECT_NE(std::find(nombres.begin(), nombres.end(), json("Volumen de Micrófono")), nombres.end()) << nombres;
    const std::string lista = texto(aviso + " .posteriores");
    EXPECT_NE(lista.find("-10,0 dB → -6,0 dB"), std::string::npos) << lista;
    EXPECT_FALSE(std::regex_search(lista, std::regex(R"(\d\.\d+ dB)"))) << lista;

    ASSERT_TRUE(pg::pulsar(*programa, aviso + " button", "Deshacer también esos"));
    ASSERT_TRUE(hay("!!document.querySelector(" + pg::js_texto(linea + " .deshecho") + ")")) << texto(linea);
    EXPECT_TRUE(volumen_es(volumen_inicial));
    EXPECT_FALSE(std::regex_search(texto(linea + " .deshecho"), std::regex(R"(\d\.\d+ dB)"))) << texto(linea);
}

TEST_F(CuartaHora, Paso7_LasVistasDeLaHoraEnLosDosTamanos) {
    cada_vista({"OBS", "Acciones", "Diseños"}, "cuarta-hora-rescate");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
