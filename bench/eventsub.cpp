// An EventSub follow notification to its alert: from the loopback Twitch
// writing the notification to the follower listener handing the alert to the
// alert queue's callback, through the real WebSocket client on loopback. 300
// follows, one at a time; prints the median and the 95th percentile. The aim:
// a median of 5 ms or less.
//
//   build/bench/bench_eventsub

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "fakes/twitch/twitch_falso.hpp"
#include "soporte/datos_aislados.hpp"
#include "soporte/medida.hpp"
#include "soporte/tarea.hpp"
#include "twitch_cuenta/seguidores.hpp"

int main() {
    prueba::DatosAislados datos;
    prueba::asegurar_aplicacion();
    prueba::TwitchFalso twitch;
    auto sesion = twitch.sesion_valida();
    (void)twitch_cuenta::guardar_sesion(twitch_cuenta::ruta_sesion(), sesion);

    std::vector<prueba::RelojMedida::time_point> llegadas;
    twitch_cuenta::SalidaSeguidores salida{
        [&](const std::string&) {
            llegadas.push_back(prueba::RelojMedida::now());
            return true;
        },
        [] { return false; },
        [](const std::string& m) { std::fprintf(stderr, "caído: %s\n", m.c_str()); },
    };
    auto [parada, escucha] = obs::nueva_parada();
    bool fin = false;
    auto tarea = [](QCoro::Task<void> t, bool* f) -> QCoro::Task<void> {
        co_await std::move(t);
        *f = true;
    }(twitch_cuenta::escuchar_seguidores(salida, twitch.bases(), sesion, std::move(escucha)), &fin);
    prueba::hasta([&] { return twitch.suscripciones(twitch.sesion_abierta()) == 1; });

    constexpr int N = 300;
    std::vector<double> muestras;
    for (int i = 0; i < N; ++i) {
        const auto t0 = prueba::RelojMedida::now();
        twitch.seguidor("Seguidor " + std::to_string(i), "seguidor" + std::to_string(i));
        prueba::hasta([&] { return llegadas.size() == static_cast<std::size_t>(i + 1); });
        muestras.push_back(std::chrono::duration<double, std::milli>(llegadas.back() - t0).count());
    }
    const double mediana = prueba::mediana(muestras);
    std::sort(muestras.begin(), muestras.end());
    std::printf("EventSub → alerta en la cola: mediana %.3f ms, p95 %.3f ms en %d seguidores (objetivo ≤ 5 ms; %.0f× por debajo)\n",
                mediana, muestras[muestras.size() * 95 / 100], N, 5.0 / mediana);
    obs::parar_tarea(parada);
    prueba::hasta([&] { return fin; });
    return mediana <= 5.0 ? 0 : 1;
}
