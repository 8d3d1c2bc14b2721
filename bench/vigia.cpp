// The autoclip watcher's cost while live, on a simulated clock: an hour of
// OBS's meter events (20 a second, ten inputs each, parsed from their text
// as the session reads them), a chat at a few messages a second, the stream
// on air throughout. Prints the OBS requests per minute the watcher makes
// (status polls and clip saves) and the CPU time per hour of watching; the
// aim is at most 1 % of one core (36 s of CPU per hour).
//
//   build-bench/bench/bench_vigia

#include <sys/resource.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "obs/vigia/vigilar.hpp"
#include "soporte/medida.hpp"

namespace {

// A clip save as the clip action makes it: the buffer's state, the last
// replay, the save, and a look or two for the new file.
constexpr int PETICIONES_POR_CLIP = 5;

double cpu_s() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Cuentas {
    std::uint64_t ahora = 0;
    std::uint64_t peticiones = 0;
    std::uint64_t clips = 0;
    std::uint64_t eventos = 0;
};

QCoro::Task<std::optional<nlohmann::json>> estado(Cuentas* c) {
    ++c->peticiones;
    co_return nlohmann::json{{"outputSkippedFrames", 3}, {"outputTotalFrames", 1000 + c->ahora / 16}};
}

QCoro::Task<obs::acciones::ResultadoRecibo> guardar(Cuentas* c, std::uint64_t cuando) {
    c->peticiones += PETICIONES_POR_CLIP;
    ++c->clips;
    co_return obs::acciones::recibo("obs.guardar_clip", "Clip", "en el búfer",
                                    "guardado en C:/clips/" + std::to_string(c->clips) + ".mkv", true, "", true, cuando);
}

std::string medidores(float mic, std::mt19937& azar) {
    std::uniform_real_distribution<float> otro(0.0f, 0.3f);
    nlohmann::json entradas = nlohmann::json::array();
    for (int i = 0; i < 9; ++i) {
        const float v = otro(azar);
        entradas.push_back({{"inputName", "Fuente " + std::to_string(i)}, {"inputLevelsMul", {{v, v, v}, {v, v, v}}}});
    }
    entradas.push_back({{"inputName", "Mic/Aux"}, {"inputLevelsMul", {{mic, mic, mic}, {mic, mic, mic}}}});
    nlohmann::json m{{"op", 5},
                     {"d", {{"eventType", "InputVolumeMeters"}, {"eventIntent", 65536}, {"eventData", {{"inputs", entradas}}}}}};
    return m.dump();
}

}  // namespace

int main() {
    std::mt19937 azar(11);
    std::normal_distribution<float> habla(-30.0f, 6.0f);
    // A pool of recorded-like meter texts, cycled: parsing is part of the cost.
    std::vector<std::string> textos;
    for (int i = 0; i < 2000; ++i) {
        float db = habla(azar);
        if (i % 400 < 20) db = -6.0f;  // a shout
        textos.push_back(medidores(std::pow(10.0f, db / 20.0f), azar));
    }
    const std::vector<std::string> frases = {"hola", "jajaja", "qué bueno", "LUL", "gg", "xD", "vamos!!", "KEKW"};

    Cuentas c;
    obs::vigia::Puerto p;
    p.ahora_ms = [&c] { return c.ahora; };
    p.ahora_unix = [&c] { return 1'700'000'000 + c.ahora / 1000; };
    p.publicar = [&c](obs::vigia::EventoAutoclip) { ++c.eventos; };
    p.estado_stream = [&c] { return estado(&c); };
    p.guardar_clip = [&c](std::uint64_t cuando) { return guardar(&c, cuando); };
    obs::vigia::Vigia v("Mic/Aux", obs::vigia::AjustesVigia::de(obs::vigia::Sensibilidad::Normal), {}, true, p);
    v.empezar();

    const std::uint64_t hora = 3'600'000;
    std::uint64_t siguiente_chat = 0, n_chat = 0;
    std::size_t i = 0;
    const double inicio = cpu_s();
    for (c.ahora = 0; c.ahora < hora; c.ahora += 50) {
        auto tarea = v.mensaje_obs(nlohmann::json::parse(textos[i++ % textos.size()]));
        while (siguiente_chat <= c.ahora) {
            siguiente_chat += (c.ahora / 60'000) % 10 == 0 ? 80 : 350;  // a lively minute now and then
            chat_twitch::MensajeChat m{0, "espectador" + std::to_string(n_chat % 40), frases[n_chat % frases.size()]};
            ++n_chat;
            auto t = v.mensaje_chat(std::move(m));
        }
    }
    const double cpu = cpu_s() - inicio;
    std::printf("una hora en directo: %zu eventos de OBS, %llu mensajes de chat, %llu clips, %llu avisos y eventos\n", i,
                static_cast<unsigned long long>(n_chat), static_cast<unsigned long long>(c.clips),
                static_cast<unsigned long long>(c.eventos));
    std::printf("peticiones a OBS: %.1f por minuto (objetivo: pocas; el sondeo de estado son 6)\n", c.peticiones / 60.0);
    std::printf("CPU: %s s por hora de vigilancia\n", prueba::num(cpu, 2).c_str());
    return prueba::veredicto_limite("vigía de autoclip", cpu / 36.0, -1, "", 1.0, "% de un núcleo") ? 0 : 1;
}
