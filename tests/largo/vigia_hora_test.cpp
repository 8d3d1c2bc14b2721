// An hour of autoclip watching on a simulated clock: OBS's meter events 20 a
// second (parsed from text), a chat with lively minutes, three streams with
// clips, reinforcements, warnings and summaries, every event published to
// the page. The clip list must stay within its hourly bound and the
// process's memory flat once warm.
//
// Outside the default suite (ctest label "largo"): scripts/largo_vigia.sh.
// DAVID_LARGO_MINUTOS sets the simulated length (60 by default).

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "lib/eventos.hpp"
#include "obs/vigia/vigilar.hpp"

namespace {

long rss_kib() {
    std::ifstream f("/proc/self/statm");
    long total = 0, residente = 0;
    f >> total >> residente;
    return residente * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Simulado {
    std::uint64_t ahora = 0;
    std::uint64_t clips = 0;
    std::uint64_t emitidos = 0;
};

QCoro::Task<std::optional<nlohmann::json>> estado(Simulado* s) {
    co_return nlohmann::json{{"outputSkippedFrames", s->ahora / 400}, {"outputTotalFrames", s->ahora / 16}};
}

QCoro::Task<obs::acciones::ResultadoRecibo> guardar(Simulado* s, std::uint64_t cuando) {
    ++s->clips;
    co_return obs::acciones::recibo("obs.guardar_clip", "Clip", "en el búfer",
                                    "guardado en C:/clips/" + std::to_string(s->clips) + ".mkv", true, "", true, cuando);
}

}  // namespace

TEST(VigiaUnaHora, MemoriaPlanaYListaAcotada) {
    int minutos = 60;
    if (const char* m = std::getenv("DAVID_LARGO_MINUTOS")) minutos = std::max(2, std::atoi(m));
    Simulado s;
    lib::fijar_receptor_eventos([&s](std::string, nlohmann::json) { ++s.emitidos; });
    obs::vigia::Publicador pub;  // no history folder, no Telegram: the page only
    obs::vigia::Puerto p;
    p.ahora_ms = [&s] { return s.ahora; };
    p.ahora_unix = [&s] { return 1'700'000'000 + s.ahora / 1000; };
    p.publicar = [&pub](obs::vigia::EventoAutoclip e) { obs::vigia::publicar(pub, std::move(e)); };
    p.estado_stream = [&s] { return estado(&s); };
    p.guardar_clip = [&s](std::uint64_t cuando) { return guardar(&s, cuando); };
    obs::vigia::Vigia v("Mic/Aux", obs::vigia::AjustesVigia::de(obs::vigia::Sensibilidad::Alta), {}, false, p);
    v.empezar();

    std::mt19937 azar(5);
    std::normal_distribution<float> habla(-32.0f, 5.0f);
    const std::vector<std::string> frases = {"hola", "JAJAJA", "qué bueno", "LUL", "gg", "xD", "vamos!!", "KEKW"};
    const std::uint64_t fin = static_cast<std::uint64_t>(minutos) * 60'000;
    const std::uint64_t tercio = fin / 3;
    std::uint64_t siguiente_chat = 0, n = 0;
    std::size_t mayor_lista = 0;
    long caliente = 0;
    bool en_aire = false;
    for (s.ahora = 0; s.ahora < fin; s.ahora += 50) {
        // Three streams, each with a short break after it.
        const bool aire = (s.ahora % tercio) < tercio - 60'000;
        if (aire != en_aire) {
            en_aire = aire;
            auto t = v.mensaje_obs(nlohmann::json::parse(R"({"op":5,"d":{"eventType":"StreamStateChanged","eventData":{"outputActive":)" +
                                                         std::string(aire ? "true" : "false") + "}}}"));
        }
        const std::uint64_t segundo = s.ahora / 1000;
        float db = habla(azar);
        if (segundo % 45 < 2) db = -4.0f;             // a shout
        if (segundo % 700 < 75) db = -100.0f;         // a silent stretch
        if (segundo % 300 == 10) db = -0.5f;          // saturating
        const float nivel = db <= -100.0f ? 0.0f : std::pow(10.0f, db / 20.0f);
        const std::string texto = R"({"op":5,"d":{"eventType":"InputVolumeMeters","eventData":{"inputs":[{"inputName":"Cámara","inputLevelsMul":[[0.1,0.1,0.1]]},{"inputName":"Mic/Aux","inputLevelsMul":[[)" +
                                  std::to_string(nivel) + ",0,0],[" + std::to_string(nivel) + ",0,0]]}]}}}";
        auto t = v.mensaje_obs(nlohmann::json::parse(texto));
        while (siguiente_chat <= s.ahora) {
            siguiente_chat += (segundo / 60) % 7 == 3 ? 60 : 400;  // a lively minute now and then
            auto c = v.mensaje_chat(chat_twitch::MensajeChat{0, "espectador" + std::to_string(n % 50), frases[n % frases.size()]});
            ++n;
        }
        mayor_lista = std::max(mayor_lista, v.clips().size());
        if (s.ahora == 10 * 60'000) caliente = rss_kib();
    }
    lib::fijar_receptor_eventos({});
    const long final_kib = rss_kib();
    std::printf("%d min: %llu clips, %llu eventos a la página, lista máxima %zu, memoria %ld → %ld KiB\n", minutos,
                static_cast<unsigned long long>(s.clips), static_cast<unsigned long long>(s.emitidos), mayor_lista,
                caliente, final_kib);
    EXPECT_GT(s.clips, 3u);
    EXPECT_LE(mayor_lista, obs::vigia::CLIPS_POR_HORA);
    if (caliente > 0) {
        EXPECT_LT(final_kib - caliente, 2048) << "memory grew while watching";
    }
}
