// The live bar against the real OBS of the harness: its figures while OBS
// streams to the loopback ingest, OBS frozen with SIGSTOP told as not
// answering within the read's 3 s and answering again after SIGCONT, and the
// typed address and password kept through the protected store for the next
// start.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "obs/comandos.hpp"
#include "obs/conexion_guardada.hpp"
#include "obs/estado.hpp"
#include "soporte/obs_directo.hpp"
#include "soporte/obs_real.hpp"
#include "soporte/poner_variable.hpp"
#include "soporte/tarea.hpp"

namespace obs_real_vivo_test {

namespace {

using nlohmann::json;
namespace cmd = obs::comandos;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

struct Enlace {
    prueba::ObsReal real = prueba::obs_real();
    lib::Estados estados;
    Enlace() {
        prueba::asegurar_aplicacion();
        lib::Tabla t;
        cmd::registrar(t, estados);
    }
    lib::Respuesta llamar(lib::CuerpoAsincrono cuerpo, json args = json::object()) {
        return prueba::correr(cuerpo(lib::Llamada{"", std::move(args), &estados}), 60s);
    }
    json vivo() {
        auto r = llamar(&cmd::obs_vivo);
        EXPECT_TRUE(r.ok());
        return r.ok() ? *r : json();
    }
};

TEST(VivoReal, CifrasEnDirectoYUnObsCongeladoNoResponde) {
    Enlace e;
    ASSERT_TRUE(e.llamar(&cmd::obs_conectar, {{"url", e.real.url}, {"contrasena", e.real.contrasena}}));
    auto parado = e.vivo();
    EXPECT_EQ(parado.at("obs"), "responde");
    EXPECT_EQ(parado.at("emitiendo"), false);

    prueba::ObsDirecto directo;
    ASSERT_TRUE(directo.conectar(e.real).ok());
    ASSERT_TRUE(directo.emitir_a(e.real.rtmp, "vivo " + std::to_string(::getpid())).ok());
    auto empieza = directo.empezar_emision();
    ASSERT_TRUE(empieza.ok()) << empieza.error();
    auto fotogramas = [&](int n) {
        return directo.esperar("GetStreamStatus", nullptr,
                               [n](const json& s) {
                                   return s.value("outputActive", false) && s.value("outputTotalFrames", 0) >= n;
                               },
                               60s);
    };
    const auto primeros = fotogramas(10);
    ASSERT_TRUE(primeros.ok()) << primeros.error();
    EXPECT_EQ(e.vivo().at("kbps"), nullptr) << "the first read of a stream has no bitrate yet";
    ASSERT_TRUE(fotogramas(30).ok());
    const json antes_obs = directo.exigir("GetStreamStatus");
    auto en_directo = e.vivo();
    const json segun_obs = directo.exigir("GetStreamStatus");
    EXPECT_EQ(en_directo.at("obs"), "responde");
    EXPECT_EQ(en_directo.at("emitiendo"), true);
    // The time on air is OBS's own figure, read between OBS's two answers
    // here. (In a full run OBS 29 was seen reporting 0 while frames went out;
    // the bar then says what OBS says.)
    const auto ms = en_directo.at("duracionMs").get<std::uint64_t>();
    EXPECT_LE(antes_obs.value("outputDuration", std::uint64_t{0}), ms) << antes_obs;
    EXPECT_LE(ms, segun_obs.value("outputDuration", std::uint64_t{0})) << segun_obs;
    ASSERT_TRUE(en_directo.at("kbps").is_number()) << en_directo;
    EXPECT_GT(en_directo.at("kbps").get<std::uint64_t>(), 0u);
    EXPECT_GE(en_directo.at("totales").get<std::uint64_t>(), 30u);

    const pid_t pid = prueba::pid_obs();
    ASSERT_GT(pid, 0) << "the harness's OBS is not running";
    {
        prueba::Congelado congelado(pid);
        const auto antes = std::chrono::steady_clock::now();
        auto frio = e.vivo();
        const auto tardo = std::chrono::steady_clock::now() - antes;
        EXPECT_EQ(frio.at("obs"), "no_responde") << frio;
        // A read without its limit would wait as long as OBS stays frozen:
        // only that reaches this watchdog, however busy the machine.
        EXPECT_LT(tardo, 30s) << "told by the read's own limit";
    }
    // Running again: the next reads find it answering.
    std::string ahora;
    for (int i = 0; i < 10 && ahora != "responde"; ++i) ahora = e.vivo().at("obs").get<std::string>();
    EXPECT_EQ(ahora, "responde");
    ASSERT_TRUE(directo.parar_emision().ok());
    EXPECT_EQ(e.vivo().at("emitiendo"), false);
}

TEST(VivoReal, LaDireccionYLaContrasenaEscritasVuelvenAlArrancar) {
    QTemporaryDir datos;
    const auto antes = prueba::leer_variable("APPDATA");
    prueba::poner_variable("APPDATA", datos.path().toStdString());
    {
        Enlace primera;
        ASSERT_TRUE(primera.llamar(&cmd::obs_conectar, {{"url", primera.real.url}, {"contrasena", primera.real.contrasena}}));
        (void)primera.llamar(&cmd::obs_desconectar);
        const std::string archivo = leer(fs::path(datos.path().toStdString()) / "david" / "conexion-obs.json");
        EXPECT_EQ(archivo.find(primera.real.contrasena), std::string::npos) << "the password only through the protected store";
        EXPECT_NE(archivo.find("dpapi:"), std::string::npos);
    }
    // A new start types nothing: the kept settings connect.
    Enlace segunda;
    auto r = segunda.llamar(&cmd::obs_conectar);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().dump());
    if (r.ok()) {
        EXPECT_EQ(r->at("url"), segunda.real.url);
    }
    (void)segunda.llamar(&cmd::obs_desconectar);
    prueba::poner_variable("APPDATA", antes);
}

}  // namespace

}  // namespace obs_real_vivo_test
