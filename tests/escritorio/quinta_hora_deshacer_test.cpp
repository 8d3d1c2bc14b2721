// A streamer's fifth hour on the harness's real OBS, with their collection:
// «Directo Principal» (with «Cámara Facecam», «Micro Rode» and «Música
// Lofi»), «Entrevista» and «Pantalla Compartida», created here and removed
// after. The streamer types in the action chat and clicks what the page
// offers; every claim is read back from OBS or the disk. The steps run in
// order on one program and one OBS:
//
//   1. five changes from the chat: the facecam to the top right, the
//      bitrate to 4500, «Entrevista» on air, the bitrate to 6000, the music
//      muted;
//   2. «Deshacer» on the facecam's line names the four after it and what OBS
//      will change (the scene on air among them) before its click; then all
//      five go back;
//   3. the music's line says which undo took it back and has no undo; its
//      receipt's «Deshacer», still in the chat, is refused and the scene on
//      air stays;
//   4. «clipea eso!!» names the file OBS wrote, and the file is on disk.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <filesystem>
#include <string>

#include "hora.hpp"
#include "pagina.hpp"
#include "programa.hpp"
#include "soporte/obs_directo.hpp"
#include "soporte/obs_real.hpp"

using namespace std::chrono_literals;
using nlohmann::json;
namespace pg = prueba::pagina;

namespace {

// Besides the shared list: OBS's kind ids and its English texts.
const char* const PROPIAS[] = {
    R"(\b[a-z0-9_]+_(source|capture|input|filter)(_v[0-9]+)?\b)", "Replay buffer", "SimpleOutput", "VBitrate",
};

const std::string UNDO = "Deshecho: Posición de Cámara Facecam";

class QuintaHora : public prueba::hora::Hora {
protected:
    static void SetUpTestSuite() {
        propias = PROPIAS;
        ASSERT_NO_FATAL_FAILURE(abrir_obs());
        for (const char* e : {"Directo Principal", "Entrevista", "Pantalla Compartida"})
            ASSERT_TRUE(obs->crear_escena(e).ok()) << e;
        ASSERT_TRUE(obs->crear_color("Directo Principal", "Cámara Facecam").ok());
        ASSERT_TRUE(
            obs->crear_entrada("Directo Principal", "Micro Rode", "pulse_input_capture", {{"device_id", "default"}}).ok());
        ASSERT_TRUE(
            obs->crear_entrada("Directo Principal", "Música Lofi", "pulse_output_capture", {{"device_id", "default"}}).ok());
        obs->exigir("SetInputMute", {{"inputName", "Música Lofi"}, {"inputMuted", false}});
        obs->exigir("SetCurrentProgramScene", {{"sceneName", "Directo Principal"}});
        bitrate_inicial = bitrate();
        // The clips of step 4 need the buffer running a while before. A tour
        // before this one may have asked OBS to stop it and OBS may still be
        // stopping it: wait until it is off, then start it ours.
        (void)obs->pedir("StopReplayBuffer");
        ASSERT_TRUE(obs->esperar("GetReplayBufferStatus", nullptr, [](const json& r) { return !r.value("outputActive", true); }, 60s)
                        .ok());
        (void)obs->pedir("StartReplayBuffer");
        ASSERT_TRUE(obs->esperar("GetReplayBufferStatus", nullptr, [](const json& r) { return r.value("outputActive", false); }, 60s)
                        .ok());

        ASSERT_NO_FATAL_FAILURE(arrancar_programa());
        if (!prueba::esperar([] { return pg::pildora(*programa) == "OBS: conectado"; }, 10s)) {
            ASSERT_TRUE(pg::conectar(*programa, real->url, real->contrasena)) << pg::pildora(*programa);
        }
    }
    static void TearDownTestSuite() {
        if (obs && obs->conectado()) {
            (void)obs->pedir("StopReplayBuffer");
            // OBS stops an output in its own time: the next test finds it off.
            (void)obs->esperar("GetReplayBufferStatus", nullptr, [](const json& r) { return !r.value("outputActive", false); });
            if (!bitrate_inicial.empty())
                (void)obs->pedir("SetProfileParameter", {{"parameterCategory", "SimpleOutput"},
                                                         {"parameterName", "VBitrate"},
                                                         {"parameterValue", bitrate_inicial}});
        }
        terminar();
    }

    static std::string bitrate() {
        const json r = obs->exigir("GetProfileParameter", {{"parameterCategory", "SimpleOutput"}, {"parameterName", "VBitrate"}});
        return r.is_object() && r["parameterValue"].is_string() ? r["parameterValue"].get<std::string>() : "(nada)";
    }
    static json silenciada(const char* entrada) {
        const json r = obs->exigir("GetInputMute", {{"inputName", entrada}});
        return r.is_object() ? r.value("inputMuted", json()) : json();
    }
    static void pedir(const std::string& mensaje) {
        ASSERT_TRUE(prueba::hora::pedir_al_chat(*programa, mensaje)) << texto(".chat-acciones");
    }
    static std::string hacer() { return prueba::hora::chat_hacer(*programa); }
    static json textos(const std::string& selector) {
        return valor("[...document.querySelectorAll(" + pg::js_texto(selector) + ")].map((e) => e.textContent)");
    }

    // The oldest history line titled `titulo`, marked so a selector finds it.
    static std::string marcar_linea(const std::string& marca, const std::string& titulo) {
        EXPECT_TRUE(pg::abrir_pestana(*programa, "Acciones"));
        EXPECT_TRUE(hay("(() => { const ls = [...document.querySelectorAll('.historial .entradas li')].filter((l) =>"
                        " l.querySelector('.titulo-recibo')?.textContent === " + pg::js_texto(titulo) + ");"
                        " if (ls.length === 0) return false; ls[ls.length - 1].dataset.prueba = " + pg::js_texto(marca) +
                        "; return true; })()"))
            << texto(".historial");
        return ".historial .entradas li[data-prueba=" + marca + "]";
    }

    static inline std::string bitrate_inicial;
};

TEST_F(QuintaHora, Paso1_CincoCambiosDesdeElChat) {
    for (const char* mensaje : {"mueve la facecam arriba a la derecha", "pon el bitrate a 4500", "cambia a la entrevista",
                                "pon el bitrate a 6000", "mutea la musica"}) {
        SCOPED_TRACE(mensaje);
        pedir(mensaje);
        const std::string recibo = hacer();
        EXPECT_NE(recibo.find("comprobado en OBS"), std::string::npos) << recibo;
    }
    EXPECT_EQ(al_aire(), "Entrevista");
    EXPECT_EQ(bitrate(), "6000");
    EXPECT_EQ(silenciada("Música Lofi"), true);
}

TEST_F(QuintaHora, Paso2_DeshacerLaFacecamNombraTodoLoQueCambiaAntesDelClic) {
    const std::string linea = marcar_linea("facecam", "Posición de Cámara Facecam");
    ASSERT_TRUE(pg::pulsar(*programa, linea + " .boton-deshacer", "Deshacer"));
    const std::string aviso = linea + " .aviso-deshacer";
    ASSERT_TRUE(hay("!!document.querySelector(" + pg::js_texto(aviso) + ")")) << texto(linea);
    EXPECT_EQ(textos(aviso + " .posteriores li strong").size(), 4u) << texto(aviso);
    const json cambiara = textos(aviso + " .diferencias li");
    EXPECT_NE(std::find(cambiara.begin(), cambiara.end(), json("Escena al aire: «Entrevista» → «Directo Principal»")),
              cambiara.end())
        << cambiara;
    EXPECT_NE(std::find(cambiara.begin(), cambiara.end(), json("Sonido de «Música Lofi»: silenciada → con sonido")),
              cambiara.end())
        << cambiara;
    EXPECT_EQ(al_aire(), "Entrevista") << "only told";

    ASSERT_TRUE(pg::pulsar(*programa, aviso + " button", "Deshacer también esos"));
    ASSERT_TRUE(hay("!!document.querySelector(" + pg::js_texto(linea + " .deshecho") + ")")) << texto(linea);
    EXPECT_EQ(al_aire(), "Directo Principal");
    EXPECT_EQ(bitrate(), bitrate_inicial);
    EXPECT_EQ(silenciada("Música Lofi"), false);
}

TEST_F(QuintaHora, Paso3_LaMusicaYaDeshechaLoDiceYNoCambiaLaEscenaAlAire) {
    const std::string linea = marcar_linea("musica", "Sonido de Música Lofi");
    ASSERT_TRUE(hay("!!document.querySelector(" + pg::js_texto(linea + " .ya-deshecho") + ")")) << texto(linea);
    EXPECT_EQ(texto(linea + " .ya-deshecho").rfind("Ya deshecho con «" + UNDO + "», ", 0), 0u) << texto(linea);
    EXPECT_EQ(valor("!!document.querySelector(" + pg::js_texto(linea + " .boton-deshacer") + ")"), false);

    // The music's receipt is still the chat's last answer, with its undo.
    const std::string chat = std::string(prueba::hora::TARJETA_NUEVA) + " .recibo-con-deshacer";
    ASSERT_TRUE(pg::pulsar(*programa, chat + " .boton-deshacer", "Deshacer")) << texto(".chat-acciones");
    ASSERT_TRUE(hay("!!document.querySelector(" + pg::js_texto(chat + " .deshacer-fallo") + ")")) << texto(chat);
    EXPECT_EQ(texto(chat + " .deshacer-fallo"), "Este cambio ya está deshecho con «" + UNDO +
                                                    "»: no queda nada suyo por deshacer, así que no toco OBS.");
    EXPECT_EQ(al_aire(), "Directo Principal");
    EXPECT_EQ(bitrate(), bitrate_inicial);
    EXPECT_EQ(silenciada("Música Lofi"), false);
}

TEST_F(QuintaHora, Paso4_ElClipNombraElArchivoQueOBSEscribio) {
    pedir("clipea eso!!");
    const std::string recibo = hacer();
    const auto en = recibo.find("guardado en ");
    ASSERT_NE(en, std::string::npos) << recibo;
    EXPECT_EQ(recibo.find("no apareció"), std::string::npos) << recibo;
    std::string ruta = recibo.substr(en + std::string("guardado en ").size());
    ruta = ruta.substr(0, ruta.find('\n'));
    EXPECT_TRUE(std::filesystem::exists(ruta)) << ruta;
    EXPECT_EQ(std::filesystem::path(ruta).parent_path(), std::filesystem::path(real->grabaciones)) << ruta;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
