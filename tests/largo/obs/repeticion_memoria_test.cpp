// The replay buffer at the highest video bitrate the last gate lets through
// for the harness profile's seconds of replay, running for a minute (or
// DAVID_LARGO_SEGUNDOS) on the real OBS: OBS answers throughout, and its
// memory, read from its process every few seconds, never grows by more than
// the budget of OBS as a whole.

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "obs/canal.hpp"
#include "obs/cliente.hpp"
#include "obs/memoria_obs.hpp"
#include "soporte/obs_directo.hpp"
#include "soporte/obs_real.hpp"
#include "soporte/tarea.hpp"

namespace largo_obs_repeticion_memoria_test {

namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;


// Works out the highest video bitrate from the profile's own replay length, audio bitrate and
// frame rate, writes it to the profile, then starts the replay buffer and samples OBS's memory in
// rounds. The order matters: the limit needs the profile's values first, and the memory baseline
// is taken before the buffer starts. The peak is judged against that baseline, and the old bitrate
// goes back at the end.
TEST(RepeticionMemoria, ObsViveConLaRepeticionAlBitrateMasAltoQueDejaLaPuerta) {
    prueba::asegurar_aplicacion();
    const char* pedidos = std::getenv("DAVID_LARGO_SEGUNDOS");
    // Text that is not a number reads as 0 and is raised to 5, so at least one round runs.
    const int segundos_prueba = pedidos ? std::max(5, std::atoi(pedidos)) : 60;
    const auto real = prueba::obs_real();
    prueba::ObsDirecto d(30s);
    ASSERT_TRUE(d.conectar(real).ok());
    auto c = prueba::correr(obs::cliente::conectar(real.url, real.contrasena), 60s);
    ASSERT_TRUE(c.ok()) << c.error().mensaje;
    auto canal = obs::canal_de(*c);
    auto leer = [&](const char* nombre) {
        return d.exigir("GetProfileParameter", {{"parameterCategory", "SimpleOutput"}, {"parameterName", nombre}})
            .value("parameterValue", "");
    };
    const std::string antes = leer("VBitrate");
    obs::memoria::Repeticion perfil;
    perfil.habilitada = true;
    // A missing value reads as an empty string, on which stoll throws, so the test fails instead
    // of working out a limit from zero.
    perfil.segundos = std::stoll(leer("RecRBTime"));
    perfil.kbps_audio = std::stoll(leer("ABitrate"));
    const json video = d.exigir("GetVideoSettings");
    const std::int64_t tope = obs::memoria::kbps_de_video_maximo(perfil, video.value("fpsNumerator", 0),
                                                                 video.value("fpsDenominator", 0));
    auto r = prueba::correr(canal->una(obs::pedido(
                                "SetProfileParameter", {{"parameterCategory", "SimpleOutput"}, {"parameterName", "VBitrate"},
                                                        {"parameterValue", std::to_string(tope)}})),
                            60s);
    ASSERT_TRUE(r.ok()) << r.error().mensaje;
    const std::uint64_t inicio = prueba::memoria_obs();
    ASSERT_GT(inicio, 0u);
    auto arranque = prueba::correr(canal->una(obs::pedido("StartReplayBuffer")), 60s);
    ASSERT_TRUE(arranque.ok()) << arranque.error().mensaje;
    std::uint64_t maxima = inicio;
    // Counts rounds, not clock time: 60 gives 12 rounds, while 12 gives 3 (t = 0, 5, 10), about 15
    // seconds.
    for (int t = 0; t < segundos_prueba; t += 5) {
        // OBS does the waiting: the version request follows the sleep in the same batch, so its
        // answer shows OBS still serving after the pause.
        auto l = d.lote({{"Sleep", {{"sleepMillis", 5000}}}, {"GetVersion", nullptr}});
        ASSERT_TRUE(l.ok() && l->size() == 2 && (*l)[1].ok) << "OBS dejó de contestar a los " << t << " s";
        const std::uint64_t ahora = prueba::memoria_obs();
        std::cout << "[ memoria de OBS ] a los " << t + 5 << " s: " << ahora / obs::memoria::MiB << " MB\n";
        // The peak is kept because a last reading alone would miss memory taken and released
        // earlier.
        maxima = std::max(maxima, ahora);
    }
    std::cout << "[ memoria de OBS ] " << inicio / obs::memoria::MiB << " MB al empezar, como mucho "
              << maxima / obs::memoria::MiB << " MB con la repetición a " << tope << " kbps\n";
    // A failure here does not end the test, so the buffer is still stopped and the bitrate
    // restored.
    EXPECT_LT(maxima, inicio + obs::memoria::PRESUPUESTO_OBS);
    EXPECT_TRUE(d.pedir("StopReplayBuffer").ok());
    d.exigir("SetProfileParameter",
             {{"parameterCategory", "SimpleOutput"}, {"parameterName", "VBitrate"}, {"parameterValue", antes}});
}

}  // namespace

}  // namespace largo_obs_repeticion_memoria_test
