// The live bar's read: figures from the stream's status, a frozen OBS told
// apart from a busy one within 3 s on the injected clock, and the typed
// address and password kept for the next start through the protected store.

#include <gtest/gtest.h>

#include "fakes/obs_falso.hpp"
#include "lib/comandos.hpp"
#include "obs/comandos.hpp"
#include "obs/conexion_guardada.hpp"
#include "obs/estado.hpp"
#include "obs/vivo.hpp"
#include "plataforma/reloj.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/tarea.hpp"

namespace unidad_obs_vivo_test {

namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using obs::vivo::Respuesta;

TEST(Vivo, CifrasDelEstadoDeLaEmision) {
    const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
    std::optional<obs::vivo::EstadoVivo::Muestra> anterior;
    auto emision = [](std::uint64_t bytes) {
        return json{{"outputActive", true}, {"outputDuration", 65000}, {"outputSkippedFrames", 3},
                    {"outputTotalFrames", 600}, {"outputBytes", bytes}};
    };
    // The first read of a stream has no bitrate yet.
    auto l = obs::vivo::de_estado_emision(emision(1'000'000), anterior, t0);
    EXPECT_EQ(obs::vivo::en_json(l).dump(),
              R"({"obs":"responde","emitiendo":true,"duracionMs":65000,"kbps":null,"perdidos":3,"totales":600,)"
              R"("porcentajePerdidos":0.5})");
    // 500 000 bytes in 2 s: 2000 kbit/s.
    EXPECT_EQ(obs::vivo::de_estado_emision(emision(1'500'000), anterior, t0 + 2s).kbps, 2000u);
    // A counter that went back is a new stream.
    EXPECT_EQ(obs::vivo::de_estado_emision(emision(10), anterior, t0 + 4s).kbps, std::nullopt);
    EXPECT_EQ(obs::vivo::de_estado_emision(emision(250'010), anterior, t0 + 5s).kbps, 2000u);
    // Not streaming: nothing but that, and the next stream starts afresh.
    l = obs::vivo::de_estado_emision({{"outputActive", false}, {"outputBytes", 9}}, anterior, t0 + 6s);
    EXPECT_FALSE(l.emitiendo);
    EXPECT_EQ(l.duracionMs, 0u);
    EXPECT_FALSE(anterior.has_value());
    // Odd shapes read as nothing, never as a crash.
    l = obs::vivo::de_estado_emision({{"outputActive", true}, {"outputBytes", -5}, {"outputTotalFrames", "x"}}, anterior, t0);
    EXPECT_EQ(l.kbps, std::nullopt);
    EXPECT_EQ(l.porcentajePerdidos, 0);

    auto latido = std::make_shared<const std::chrono::steady_clock::time_point>(t0);
    EXPECT_EQ(obs::vivo::sin_turno(latido, t0 + 2999ms), Respuesta::ocupado);
    EXPECT_EQ(obs::vivo::sin_turno(latido, t0 + 3s), Respuesta::no_responde);
    EXPECT_EQ(obs::vivo::sin_turno(nullptr, t0), Respuesta::no_responde);
}

class LecturaVivo : public ::testing::Test {
protected:
    std::shared_ptr<plataforma::RelojFalso> reloj = std::make_shared<plataforma::RelojFalso>();
    std::shared_ptr<obs::EstadoObs> estado = std::make_shared<obs::EstadoObs>();
    std::shared_ptr<obs::vivo::EstadoVivo> vivo = std::make_shared<obs::vivo::EstadoVivo>();
    std::optional<obs::vivo::Lectura> leido;

    void SetUp() override {
        prueba::asegurar_aplicacion();
        estado->reloj = reloj;
    }
    void conectar(prueba::ObsFalso& f) {
        auto c = prueba::correr(obs::cliente::conectar(f.url(), std::nullopt, reloj));
        ASSERT_TRUE(c.ok()) << c.error().mensaje;
        auto acceso = estado->conexion->intentar();
        ASSERT_TRUE(acceso.has_value());
        (**acceso).emplace(std::move(c).valor());
    }
    QCoro::Task<void> leer() { leido = co_await obs::vivo::leer(estado, vivo); }
};

TEST_F(LecturaVivo, SinConexionYConUnObsQueContesta) {
    EXPECT_EQ(prueba::correr(obs::vivo::leer(estado, vivo)).obs, Respuesta::desconectado);
    prueba::ObsFalso f;
    f.responder("GetStreamStatus", {{"outputActive", true}, {"outputDuration", 1000}, {"outputBytes", 100}});
    conectar(f);
    auto l = prueba::correr(obs::vivo::leer(estado, vivo));
    EXPECT_EQ(l.obs, Respuesta::responde);
    EXPECT_TRUE(l.emitiendo);
    EXPECT_EQ(f.lotes().size(), 1u);
    EXPECT_FALSE(estado->conexion->cerrojo().tomado());
}

TEST_F(LecturaVivo, UnObsCongeladoNoRespondeALosTresSegundos) {
    prueba::ObsFalso f;
    // Its answer comes late on the wall clock; on the read's own clock the
    // 3 s pass first.
    f.al_pedir("GetStreamStatus", [](auto&, const prueba::Pedido&) {
        auto r = prueba::Respuesta::ok({{"outputActive", true}});
        r.demora = 300ms;
        return r;
    });
    conectar(f);
    auto tarea = leer();
    prueba::hasta([&] { return f.lotes().size() == 1; });
    reloj->avanzar(2999ms);
    prueba::vaciar_eventos();
    EXPECT_FALSE(leido.has_value());
    reloj->avanzar(1ms);
    prueba::hasta([&] { return leido.has_value(); });
    EXPECT_EQ(leido->obs, Respuesta::no_responde);
    EXPECT_FALSE(estado->conexion->cerrojo().tomado());
}

TEST_F(LecturaVivo, OtroComandoConLaConexionEsOcupadoSiObsHablaYNoRespondeSiCalla) {
    prueba::ObsFalso f;
    f.responder("GetStreamStatus", {{"outputActive", false}});
    conectar(f);
    // The bar has read before, as it does every two seconds.
    EXPECT_EQ(prueba::correr(obs::vivo::leer(estado, vivo)).obs, Respuesta::responde);
    const auto lotes = f.lotes().size();
    struct Caso {
        const char* que;
        bool habla;
        Respuesta esperada;
    };
    for (const Caso& c : {Caso{"a long restore: OBS talks", true, Respuesta::ocupado},
                          Caso{"a read stuck on a frozen OBS", false, Respuesta::no_responde}}) {
        SCOPED_TRACE(c.que);
        leido.reset();
        auto ocupado = estado->conexion->intentar();
        ASSERT_TRUE(ocupado.has_value());
        auto tarea = leer();
        reloj->avanzar(2000ms);
        if (c.habla) {
            f.sesion()->evento("InputVolumeChanged");
            prueba::hasta([&] { return *(**ocupado)->latido() == reloj->monotono(); });
        }
        reloj->avanzar(1000ms);
        prueba::hasta([&] { return leido.has_value(); });
        EXPECT_EQ(leido->obs, c.esperada);
        EXPECT_EQ(estado->conexion->cerrojo().en_espera(), 0u);
        EXPECT_EQ(f.lotes().size(), lotes);
    }
}

class ConexionGuardada : public unidad::CarpetaTemporal {
protected:
    lib::Estados estados;
    std::shared_ptr<obs::EstadoObs> estado = std::make_shared<obs::EstadoObs>();

    void SetUp() override {
        CarpetaTemporal::SetUp();
        prueba::asegurar_aplicacion();
        fijar_entorno("APPDATA", dir.string());
        fijar_entorno("XDG_DATA_HOME", dir.string());
        estados.poner(estado);
    }
    lib::Respuesta conectar(json args) {
        return prueba::correr(obs::comandos::obs_conectar(lib::Llamada{"obs_conectar", std::move(args), &estados}));
    }
};

TEST_F(ConexionGuardada, LoEscritoQueFuncionoSeGuardaCifradoYSirveParaVolverSinEscribir) {
    prueba::ObsFalso f({.contrasena = "gatito-obs-2024"});
    f.responder("GetVersion", {{"obsVersion", "29.0.2"}});
    // A wrong password keeps nothing.
    EXPECT_FALSE(conectar({{"url", f.url()}, {"contrasena", "mala"}}).ok());
    EXPECT_EQ(obs::leer_conexion_guardada(), std::nullopt);

    ASSERT_TRUE(conectar({{"url", f.url()}, {"contrasena", "gatito-obs-2024"}}).ok());
    const std::string archivo = leer(dir / "david" / "conexion-obs.json");
    EXPECT_EQ(archivo.find("gatito"), std::string::npos) << "never in the clear";
    EXPECT_NE(archivo.find("\"contrasena\": \"dpapi:"), std::string::npos) << archivo;
    EXPECT_EQ(obs::leer_conexion_guardada(), (obs::ConexionGuardada{f.url(), "gatito-obs-2024"}));

    // The next start types nothing: the kept ones connect.
    auto r = conectar(json::object());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->at("url"), f.url());

    // The address typed again with the password box empty: the kept
    // password of that address, on a fresh start (nothing in memory) too.
    for (int arranque = 0; arranque < 2; ++arranque) {
        lib::Estados otros;
        auto nuevo = std::make_shared<obs::EstadoObs>();
        otros.poner(nuevo);
        auto& donde = arranque == 0 ? estados : otros;
        auto escrita = prueba::correr(obs::comandos::obs_conectar(
            lib::Llamada{"obs_conectar", {{"url", f.url()}, {"contrasena", ""}}, &donde}));
        ASSERT_TRUE(escrita.ok()) << arranque << " " << escrita.error();
        EXPECT_EQ(escrita->at("url"), f.url());
    }
    // Another address does not get it.
    prueba::ObsFalso otro({.contrasena = "gatito-obs-2024"});
    auto ajena = conectar({{"url", otro.url()}});
    ASSERT_FALSE(ajena.ok());
    EXPECT_EQ(ajena.error().at("tipo"), "clave");

    // A damaged file is as if nothing was kept.
    escribir(dir / "david" / "conexion-obs.json", R"({"url": "ws://127.0.0.1:1", "contrasena": "dpapi:AAAA"})");
    EXPECT_EQ(obs::leer_conexion_guardada(), std::nullopt);
}

}  // namespace

}  // namespace unidad_obs_vivo_test
