// A streamer's seventh hour on the harness's real OBS: «Directo», «Charla»
// and «Pausa», the song «🎵 Música» (a media source) playing in all three,
// created here and removed after. The streamer types in the action chat and
// clicks what the page offers; every claim is read back from OBS. The steps
// run in order on one program and one OBS:
//
//   1. the music lowered from the chat, then renamed «Música Lofi» in OBS
//      itself; «Deshacer» on the music's line names the rename it will undo
//      before its click, and after it OBS holds one song, «🎵 Música», in
//      each of the three scenes, at its old level;
//   2. OBS switched to another profile behind the program's back: «empieza
//      a grabar» names that profile on its card and on its receipt, and OBS
//      records with it.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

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
    R"(\b[a-z0-9_]+_(source|capture|input|filter)(_v[0-9]+)?\b)", "SimpleOutput", "FilePath",
};

const std::string MUSICA = "🎵 Música";
const std::string RENOMBRADA = "Música Lofi";
const std::string PERFIL = "Torneo Séptima";
const char* const ESCENAS[] = {"Directo", "Charla", "Pausa"};

class SeptimaHora : public prueba::hora::HoraChat {
protected:
    static void SetUpTestSuite() {
        propias = PROPIAS;
        ASSERT_NO_FATAL_FAILURE(abrir_obs());
        perfil_inicial = perfil_obs();
        ajenos.clear();
        ajenos = medios();
        for (const char* e : ESCENAS) ASSERT_TRUE(obs->crear_escena(e).ok()) << e;
        ASSERT_TRUE(obs->crear_entrada("Directo", MUSICA, "ffmpeg_source",
                                       {{"local_file", real->grabaciones + "/lofi.mp3"}, {"looping", true}})
                        .ok());
        for (const char* e : {"Charla", "Pausa"})
            obs->exigir("CreateSceneItem", {{"sceneName", e}, {"sourceName", MUSICA}});
        obs->exigir("SetInputVolume", {{"inputName", MUSICA}, {"inputVolumeDb", -10.0}});
        obs->exigir("SetCurrentProgramScene", {{"sceneName", "Directo"}});
        ASSERT_NO_FATAL_FAILURE(arrancar_programa());
        if (!prueba::esperar([] { return pg::pildora(*programa) == "OBS: conectado"; }, 10s)) {
            ASSERT_TRUE(pg::conectar(*programa, real->url, real->contrasena)) << pg::pildora(*programa);
        }
    }
    static void TearDownTestSuite() {
        if (obs && obs->conectado()) {
            (void)obs->pedir("StopRecord");
            (void)obs->esperar("GetRecordStatus", nullptr, [](const json& r) { return !r.value("outputActive", false); });
            // The music goes under whichever name it has by now.
            for (const std::string& n : {MUSICA, RENOMBRADA}) (void)obs->pedir("RemoveInput", {{"inputName", n}});
            if (!perfil_inicial.empty() && perfil_obs() != perfil_inicial) {
                (void)obs->pedir("SetCurrentProfile", {{"profileName", perfil_inicial}});
                (void)obs->esperar("GetProfileList", nullptr,
                                   [](const json& r) { return r.value("currentProfileName", "") == perfil_inicial; });
            }
            (void)obs->pedir("RemoveProfile", {{"profileName", PERFIL}});
        }
        terminar();
    }

    // The names of OBS's media sources but those it held before this test
    // made its own (an OBS killed by an earlier test may come back with one
    // that test had already removed).
    static std::vector<std::string> medios() {
        std::vector<std::string> n;
        const json r = obs->exigir("GetInputList", {{"inputKind", "ffmpeg_source"}});
        if (r.is_object())
            for (const auto& e : r.value("inputs", json::array()))
                if (std::find(ajenos.begin(), ajenos.end(), e.value("inputName", "")) == ajenos.end())
                    n.push_back(e.value("inputName", ""));
        return n;
    }
    // How many items of `escena` show `fuente`.
    static long items(const std::string& escena, const std::string& fuente) {
        const json r = obs->exigir("GetSceneItemList", {{"sceneName", escena}});
        if (!r.is_object()) return -1;
        const json l = r.value("sceneItems", json::array());
        return std::count_if(l.begin(), l.end(), [&](const json& i) { return i.value("sourceName", "") == fuente; });
    }

    static inline std::string perfil_inicial;
    static inline std::vector<std::string> ajenos;
};

TEST_F(SeptimaHora, Paso1_DeshacerTrasRenombrarDevuelveElNombreSinDuplicarLaMusica) {
    pedir("baja la musica");
    ASSERT_TRUE(tarjeta("audio.ajustar_volumen"));
    const std::string recibo = prueba::hora::chat_hacer(*programa);
    ASSERT_NE(recibo.find("comprobado en OBS"), std::string::npos) << recibo;
    ASSERT_NE(recibo.find(MUSICA), std::string::npos) << recibo;
    EXPECT_LT(volumen(MUSICA.c_str()), -10.5);

    // The streamer renames the song in OBS itself.
    obs->exigir("SetInputName", {{"inputName", MUSICA}, {"newInputName", RENOMBRADA}});
    ASSERT_EQ(medios(), std::vector<std::string>{RENOMBRADA});

    ASSERT_TRUE(pg::abrir_pestana(*programa, "Acciones"));
    ASSERT_TRUE(hay("(() => { const ls = [...document.querySelectorAll('.historial .entradas li')].filter((l) =>"
                    " (l.querySelector('.titulo-recibo')?.textContent ?? '').includes(" + pg::js_texto(MUSICA) + "));"
                    " if (ls.length === 0) return false; ls[0].dataset.prueba = 'musica'; return true; })()"))
        << texto(".historial");
    const std::string linea = ".historial .entradas li[data-prueba=musica]";
    ASSERT_TRUE(pg::pulsar(*programa, linea + " .boton-deshacer", "Deshacer"));
    // Before its click the undo says it gives the old name back, and never
    // that the song comes back as another one.
    const std::string aviso = linea + " .aviso-deshacer";
    ASSERT_TRUE(hay("!!document.querySelector(" + pg::js_texto(aviso) + ")")) << texto(linea);
    const json cambiara = lista(aviso + " .diferencias li");
    EXPECT_NE(std::find(cambiara.begin(), cambiara.end(), json("«" + RENOMBRADA + "» vuelve a llamarse «" + MUSICA + "»")),
              cambiara.end())
        << cambiara;
    for (const auto& d : cambiara) EXPECT_EQ(d.get<std::string>().find("Vuelve la fuente"), std::string::npos) << d;
    EXPECT_EQ(medios(), std::vector<std::string>{RENOMBRADA}) << "only told";

    ASSERT_TRUE(pg::pulsar(*programa, aviso + " button", "Deshacer también esos"));
    ASSERT_TRUE(hay("!!document.querySelector(" + pg::js_texto(linea + " .deshecho") + ")")) << texto(linea);
    EXPECT_EQ(medios(), std::vector<std::string>{MUSICA});
    for (const char* e : ESCENAS) {
        EXPECT_EQ(items(e, MUSICA), 1) << e;
        EXPECT_EQ(items(e, RENOMBRADA), 0) << e;
    }
    EXPECT_NEAR(volumen(MUSICA.c_str()), -10.0, 0.05);
}

TEST_F(SeptimaHora, Paso2_GrabarTrasOtroPerfilNombraElPerfilQueUsa) {
    // Another profile, switched to in OBS behind the program's back: small
    // and slow like the harness's own, recording into the harness's folder.
    obs->exigir("CreateProfile", {{"profileName", PERFIL}});
    ASSERT_TRUE(obs->esperar("GetProfileList", nullptr, [](const json& r) { return r.value("currentProfileName", "") == PERFIL; })
                    .ok());
    obs->exigir("SetVideoSettings", {{"baseWidth", 320}, {"baseHeight", 180}, {"outputWidth", 320},
                                     {"outputHeight", 180}, {"fpsNumerator", 10}, {"fpsDenominator", 1}});
    obs->exigir("SetProfileParameter",
                {{"parameterCategory", "SimpleOutput"}, {"parameterName", "FilePath"}, {"parameterValue", real->grabaciones}});

    pedir("empieza a grabar");
    ASSERT_TRUE(tarjeta("obs.iniciar_grabacion"));
    const std::string tarjeta_nueva = prueba::hora::TARJETA_NUEVA;
    EXPECT_NE(texto(tarjeta_nueva + " .razon").find("Graba con el perfil «" + PERFIL + "» de OBS"), std::string::npos)
        << texto(tarjeta_nueva);
    EXPECT_EQ(perfil_obs(), PERFIL);

    const std::string recibo = prueba::hora::chat_hacer(*programa);
    EXPECT_NE(recibo.find("grabando, con el perfil «" + PERFIL + "» de OBS"), std::string::npos) << recibo;
    EXPECT_NE(recibo.find("comprobado en OBS"), std::string::npos) << recibo;
    const json estado = obs->exigir("GetRecordStatus");
    EXPECT_EQ(estado.value("outputActive", false), true);
    EXPECT_EQ(perfil_obs(), PERFIL);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
