// The autoclip's moment detectors and live warnings on one core: a recorded-
// like series of microphone levels (speech, shouts, silence) at 50 samples a
// second and a chat at a few messages a second, fed for many simulated
// hours. Prints samples per second for each; the aim is at least 1,000,000
// (no floor; exits 1 below it).
//
//   build-bench/bench/bench_detectores

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "soporte/medida.hpp"
#include <vector>

#include "chat_twitch/detector_chat.hpp"
#include "obs/vigia/avisos_directo.hpp"
#include "obs/vigia/detector_sonido.hpp"

int main() {
    std::mt19937 azar(7);
    std::normal_distribution<float> habla(-30.0f, 6.0f);
    const std::size_t n = 5'000'000;
    std::vector<float> niveles(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t segundo = i / 50;
        float db = habla(azar);
        if (segundo % 97 < 2) db = -12.0f + habla(azar) / 6.0f;   // a shout now and then
        if (segundo % 1301 < 70) db = -100.0f;                    // a silent minute
        niveles[i] = db;
    }

    using Reloj = std::chrono::steady_clock;
    obs::vigia::DetectorSonido sonido(obs::vigia::AjustesVigia::de(obs::vigia::Sensibilidad::Normal));
    obs::vigia::AvisosDirecto avisos;
    const std::string entrada = "Mic/Aux";
    std::size_t disparos = 0, avisados = 0;
    auto inicio = Reloj::now();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t t = i * 20;
        if (sonido.muestra(t, niveles[i])) ++disparos;
        auto a = avisos.muestra(t, niveles[i], entrada);
        if (a.mudo || a.satura) ++avisados;
    }
    double s = std::chrono::duration<double>(Reloj::now() - inicio).count();
    std::printf("sonido + avisos: %zu momentos, %zu avisos, %.1f h simuladas\n", disparos, avisados, n * 20 / 3.6e6);
    bool cumple = prueba::veredicto_limite("detectores de sonido y avisos", n / s, -1, "", 1e6, "muestras/s", true);

    const std::vector<std::string> frases = {"hola", "jajaja", "qué bueno", "LUL", "gg", "xD", "vamos!!", "KEKW"};
    const std::size_t m = 2'000'000;
    chat_twitch::DetectorChat chat;
    std::vector<std::string> nombres;
    for (int i = 0; i < 23; ++i) nombres.push_back("espectador" + std::to_string(i));
    std::size_t picos = 0;
    std::uint64_t t = 0;
    inicio = Reloj::now();
    for (std::size_t i = 0; i < m; ++i) {
        t += (i / 200) % 10 == 0 ? 40 : 700;  // a burst now and then
        if (chat.mensaje(t, nombres[i % nombres.size()], frases[i % frases.size()])) ++picos;
    }
    s = std::chrono::duration<double>(Reloj::now() - inicio).count();
    std::printf("chat: %zu picos\n", picos);
    cumple = prueba::veredicto_limite("detector de chat", m / s, -1, "", 1e6, "mensajes/s", true) && cumple;
    return cumple ? 0 : 1;
}
