// The harness's OBS and RTMP ingest are what every other `obs` test assumes:
// OBS answers over obs-websocket 5.1 with the generated password and refuses
// any other, it runs light, it streams to our loopback ingest, and fixtures
// made through the test client are gone when the client is.

#include "soporte/obs_directo.hpp"
#include "soporte/obs_real.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace obs_real_humo_test {

namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;

TEST(Humo, ConectaConContrasenaYLeeLaVersion) {
    prueba::ObsDirecto obs;
    auto c = obs.conectar(prueba::obs_real());
    ASSERT_TRUE(c.ok()) << c.error();
    EXPECT_EQ(obs.version(), "5.1.0");

    json v = obs.exigir("GetVersion");
    EXPECT_EQ(v.value("obsWebSocketVersion", ""), "5.1.0");
    EXPECT_EQ(v.value("rpcVersion", 0), 1);
    EXPECT_EQ(v.value("obsVersion", "").rfind("29.", 0), 0u) << v.dump();
}

// A heavy canvas starves a 2-core runner under software rendering, and a
// default service would stream out of the machine.
TEST(Humo, ElObsDePruebaEsLigeroYEmiteSoloAlIngestLocal) {
    auto real = prueba::obs_real();
    prueba::ObsDirecto obs;
    auto c = obs.conectar(real);
    ASSERT_TRUE(c.ok()) << c.error();

    auto r = obs.lote({{"GetVideoSettings", nullptr}, {"GetStreamServiceSettings", nullptr}});
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(r->size(), 2u);
    ASSERT_TRUE((*r)[0].ok && (*r)[1].ok);

    const json& video = (*r)[0].datos;
    EXPECT_EQ(video.value("baseWidth", 0), 320);
    EXPECT_EQ(video.value("baseHeight", 0), 180);
    EXPECT_EQ(video.value("outputWidth", 0), 320);
    EXPECT_EQ(video.value("outputHeight", 0), 180);
    EXPECT_EQ(video.value("fpsNumerator", 0), 10);
    EXPECT_EQ(video.value("fpsDenominator", 0), 1);

    const json& servicio = (*r)[1].datos;
    EXPECT_EQ(servicio.value("streamServiceType", ""), "rtmp_custom");
    EXPECT_EQ(servicio["streamServiceSettings"].value("server", ""), real.rtmp);
}

struct ClaveMala {
    const char* caso;
    std::optional<std::string> contrasena;
};

void PrintTo(const ClaveMala& c, std::ostream* os) { *os << c.caso; }

class HumoClaveMala : public ::testing::TestWithParam<ClaveMala> {};

// OBS ends the session with its authentication close code; the program's
// client tells the user the password is wrong from exactly this. A refusal
// locks nobody out: the right password gets in right after.
TEST_P(HumoClaveMala, ObsCierraConElCodigoDeAutenticacion) {
    auto real = prueba::obs_real();
    prueba::ObsDirecto obs;
    auto c = obs.conectar(real.url, GetParam().contrasena);
    ASSERT_FALSE(c.ok());
    EXPECT_FALSE(obs.conectado());
    EXPECT_EQ(obs.codigo_cierre(), prueba::kCierreAutenticacion) << c.error();

    auto bien = obs.conectar(real);
    ASSERT_TRUE(bien.ok()) << bien.error();
    EXPECT_TRUE(obs.pedir("GetVersion").ok());
}

INSTANTIATE_TEST_SUITE_P(Humo, HumoClaveMala,
                         ::testing::Values(ClaveMala{"Equivocada", "no-es-la-clave"}, ClaveMala{"Vacia", ""},
                                           ClaveMala{"SinAutenticacion", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.caso); });

TEST(Humo, EmiteAlIngestLocal) {
    auto real = prueba::obs_real();
    ASSERT_FALSE(real.rtmp.empty());
    prueba::ObsDirecto obs;
    auto c = obs.conectar(real);
    ASSERT_TRUE(c.ok()) << c.error();

    std::string clave = "humo-" + std::to_string(::getpid());
    auto e = obs.emitir_a(real.rtmp, clave);
    ASSERT_TRUE(e.ok()) << e.error();
    auto empieza = obs.empezar_emision();
    ASSERT_TRUE(empieza.ok()) << empieza.error();

    json antes = obs.exigir("GetStreamStatus");
    ASSERT_TRUE(antes.is_object());
    auto bytes = [](const json& s) { return s.value("outputBytes", int64_t{0}); };
    auto luego = obs.esperar(
        "GetStreamStatus", nullptr,
        [&](const json& s) {
            return s.value("outputActive", false) && s.value("outputDuration", 0) >= 2000 && bytes(s) > bytes(antes);
        },
        60s);
    ASSERT_TRUE(luego.ok()) << luego.error();
    EXPECT_FALSE(luego->value("outputReconnecting", true));

    // The bytes went to our ingest under our key, not anywhere else.
    std::ifstream registro(real.registro_rtmp);
    std::stringstream texto;
    texto << registro.rdbuf();
    EXPECT_NE(texto.str().find("publish: name='" + clave + "'"), std::string::npos)
        << "el ingest no vio la emisión en " << real.registro_rtmp;

    auto para = obs.parar_emision();
    ASSERT_TRUE(para.ok()) << para.error();
}

// What a test made is gone when it ends (the client's destructor undoes it the
// same way), and the next one gets the names back at once, although OBS frees
// a source that is on air only a frame later, and gets the harness's stream key.
TEST(Humo, LoQueCreaUnClienteSeDeshace) {
    auto real = prueba::obs_real();
    prueba::ObsDirecto obs;
    auto c = obs.conectar(real);
    ASSERT_TRUE(c.ok()) << c.error();
    std::string en_el_aire = obs.exigir("GetCurrentProgramScene").value("currentProgramSceneName", "");
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        SCOPED_TRACE("vuelta " + std::to_string(vuelta));
        EXPECT_EQ(obs.exigir("GetStreamServiceSettings")["streamServiceSettings"].value("key", ""), "david-prueba");
        auto escena = obs.crear_escena("Humo escena");
        ASSERT_TRUE(escena.ok()) << escena.error();
        auto color = obs.crear_color("Humo escena", "Humo color");
        ASSERT_TRUE(color.ok()) << color.error();
        EXPECT_GT(*color, 0);
        auto al_aire = obs.crear_color(en_el_aire, "Humo al aire");
        ASSERT_TRUE(al_aire.ok()) << al_aire.error();
        ASSERT_TRUE(obs.emitir_a(real.rtmp, "humo-otra-clave").ok());
        obs.deshacer();
    }
}

// An OBS killed as a crash would comes back with what it had last saved of
// its collection, so a scene or input another test created and removed may be
// there again: a test that creates the same name gets it all the same.
TEST(Humo, UnSobranteDeOtraPruebaNoImpideCrearElMismoNombre) {
    prueba::ObsDirecto obs;
    auto c = obs.conectar(prueba::obs_real());
    ASSERT_TRUE(c.ok()) << c.error();
    const std::string en_el_aire = obs.exigir("GetCurrentProgramScene").value("currentProgramSceneName", "");
    obs.exigir("CreateScene", {{"sceneName", "Humo sobrante"}});
    obs.exigir("CreateInput", {{"sceneName", en_el_aire}, {"inputName", "Humo sobrante color"},
                               {"inputKind", "color_source_v3"}, {"inputSettings", nlohmann::json::object()}});
    auto escena = obs.crear_escena("Humo sobrante");
    EXPECT_TRUE(escena.ok()) << escena.error();
    auto color = obs.crear_color(en_el_aire, "Humo sobrante color");
    EXPECT_TRUE(color.ok()) << color.error();
    obs.deshacer();
    EXPECT_TRUE(obs.esperar_ausente("Humo sobrante", std::chrono::seconds(5)).ok());
    EXPECT_TRUE(obs.esperar_ausente("Humo sobrante color", std::chrono::seconds(5)).ok());
}

// With an event mask the client keeps OBS's events, also those that arrive
// while it waits for an answer.
TEST(Humo, RecibeLosEventosPedidos) {
    constexpr uint32_t kEscenas = 1u << 2;  // obs-websocket's Scenes subscription
    prueba::ObsDirecto obs;
    auto c = obs.conectar(prueba::obs_real(), kEscenas);
    ASSERT_TRUE(c.ok()) << c.error();
    ASSERT_TRUE(obs.crear_escena("Humo eventos").ok());
    auto creada = obs.esperar_evento("SceneCreated");
    ASSERT_TRUE(creada.ok()) << creada.error();
    EXPECT_EQ(creada->value("sceneName", ""), "Humo eventos");
}

}  // namespace

}  // namespace obs_real_humo_test
