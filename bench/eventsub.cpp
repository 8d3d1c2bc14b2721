// A Twitch follow to its alert reaching OBS: from the loopback Twitch writing
// the EventSub notification, through the follower listener (the real
// WebSocket client), the alerts queue and the alert loop, to OBS's answer to
// the layer's request (CallVendorRequest to the browser plugin) on the real
// OBS of the harness; the time stops when the loop reports the alert handled.
// This OBS has no browser plugin, so it refuses the request: the alert reached
// OBS and was answered, which is as far as it can be followed here.
//
// 300 follows, one at a time; prints the median and the 95th percentile, the
// floor (the same OBS request alone, on a connection of its own) and the aim:
// a median of 5 ms or less from follow to OBS's answer.
//
//   bash tests/harness/obs.sh iniciar build/obs-prueba
//   DAVID_OBS_PRUEBA=$PWD/build/obs-prueba build-bench/bench/bench_eventsub

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/twitch/twitch_falso.hpp"
#include "lib/eventos.hpp"
#include "lib/panico.hpp"
#include "obs/alertas/capa.hpp"
#include "obs/cliente.hpp"
#include "obs/estado.hpp"
#include "obs/mod/alertas.hpp"
#include "soporte/datos_aislados.hpp"
#include "soporte/medida.hpp"
#include "soporte/obs_real.hpp"
#include "soporte/tarea.hpp"
#include "twitch_cuenta/seguidores.hpp"

int main() {
    prueba::DatosAislados datos;
    prueba::asegurar_aplicacion();
    const auto real = prueba::obs_real();
    prueba::TwitchFalso twitch;
    auto sesion = twitch.sesion_valida();
    (void)twitch_cuenta::guardar_sesion(twitch_cuenta::ruta_sesion(), sesion);

    std::vector<prueba::RelojMedida::time_point> llegadas;
    std::size_t refusadas = 0;
    lib::fijar_receptor_eventos([&](std::string nombre, nlohmann::json carga) {
        if (nombre != "david://alerta" || carga.value("tipo", "") != "alerta") return;
        llegadas.push_back(prueba::RelojMedida::now());
        if (!carga.value("mostrada", false)) ++refusadas;
    });

    // The engine on the real OBS, its follower producer on the loopback Twitch.
    auto estado_obs = std::make_shared<obs::EstadoObs>();
    prueba::correr([](std::shared_ptr<obs::EstadoObs> e, std::string url, std::string clave) -> QCoro::Task<void> {
        auto a = co_await e->ultima_conexion->tomar();
        *a = obs::UltimaConexion{url, clave};
    }(estado_obs, real.url, real.contrasena));
    auto estado = std::make_shared<obs::mod::EstadoAlertas>();
    std::optional<obs::Parada> parada_escucha;
    estado->lanzar_seguidores = [&](obs::alertas::EmisorAlertas e) {
        auto emisor = std::make_shared<obs::alertas::EmisorAlertas>(std::move(e));
        twitch_cuenta::SalidaSeguidores salida{
            [emisor](const std::string& quien) {
                return emisor->ofrecer({obs::alertas::TipoAlerta::Seguidor, quien, twitch_cuenta::kDetalleSeguidor});
            },
            [emisor] { return emisor->cerrada(); },
            [](const std::string& m) { std::fprintf(stderr, "caído: %s\n", m.c_str()); },
        };
        auto [parada, escucha] = obs::nueva_parada();
        parada_escucha.emplace(std::move(parada));
        lib::lanzar(twitch_cuenta::escuchar_seguidores(std::move(salida), twitch.bases(), sesion, std::move(escucha)));
    };
    auto r = prueba::correr(obs::mod::encender(estado_obs, estado, "ana"));
    if (!r) {
        std::fprintf(stderr, "el motor de alertas no arrancó: %s\n", r.error().c_str());
        return 1;
    }
    prueba::hasta([&] { return twitch.suscripciones(twitch.sesion_abierta()) == 1; });

    constexpr int N = 300;
    std::vector<double> muestras;
    for (int i = 0; i < N; ++i) {
        const auto t0 = prueba::RelojMedida::now();
        twitch.seguidor("Seguidor " + std::to_string(i), "seguidor" + std::to_string(i));
        prueba::hasta([&] { return llegadas.size() == static_cast<std::size_t>(i + 1); }, std::chrono::seconds(10));
        muestras.push_back(std::chrono::duration<double, std::milli>(llegadas.back() - t0).count());
    }
    prueba::correr(obs::mod::apagar(estado));
    if (parada_escucha) obs::parar_tarea(*parada_escucha);
    lib::fijar_receptor_eventos({});

    // The floor: the layer's request alone, on a connection of its own.
    auto c = prueba::correr(obs::cliente::conectar(real.url, real.contrasena));
    if (!c.ok()) return 1;
    std::vector<double> solas;
    for (int i = 0; i < N; ++i) {
        obs::alertas::Alerta alerta{obs::alertas::TipoAlerta::Seguidor, "x", twitch_cuenta::kDetalleSeguidor};
        const auto t0 = prueba::RelojMedida::now();
        (void)prueba::correr(obs::alertas::mostrar_alerta(*c, std::move(alerta)));
        solas.push_back(prueba::ms_desde(t0));
    }
    obs::cliente::cerrar(std::move(*c));
    prueba::vaciar_eventos();

    const double mediana = prueba::mediana(muestras);
    std::printf("EventSub → alerta contestada por OBS: mediana %s ms, p95 %s ms en %d seguidores (%zu rechazadas por OBS: "
                "sin el complemento del navegador)\n",
                prueba::num(mediana, 3).c_str(), prueba::num(prueba::cuantil(muestras, 0.95), 3).c_str(), N, refusadas);
    const bool cumple = prueba::veredicto_limite("eventsub seguidor → OBS", mediana, prueba::mediana(solas),
                                                 "la petición de la capa sola", 5.0);
    return cumple ? 0 : 1;
}
