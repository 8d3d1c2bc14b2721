// An hour of EventSub traffic on the fake clock against the loopback Twitch:
// follows every few seconds (some sent twice, as Twitch may), a reconnect
// request every five minutes, a dead connection that makes the listener start
// again and renew a token Helix refuses, and the hourly check of the token.
// Every follow must reach the alert queue once, in order, and the process's
// memory must stay flat once warm.
//
// Outside the default suite (ctest label "largo"): scripts/largo_eventsub.sh.
// DAVID_LARGO_MINUTOS sets the simulated length (60 by default).

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fakes/twitch/twitch_falso.hpp"
#include "plataforma/reloj.hpp"
#include "soporte/datos_aislados.hpp"
#include "soporte/tarea.hpp"
#include "twitch_cuenta/seguidores.hpp"

namespace {

using namespace std::chrono_literals;

const prueba::DatosAislados datos_aislados;

long rss_kib() {
    std::ifstream f("/proc/self/statm");
    long total = 0, residente = 0;
    f >> total >> residente;
    return residente * (sysconf(_SC_PAGESIZE) / 1024);
}

TEST(EventSubUnaHora, NiPerdidasNiRepetidasNiMemoriaQueCrece) {
    prueba::asegurar_aplicacion();
    int minutos = 60;
    if (const char* m = std::getenv("DAVID_LARGO_MINUTOS")) minutos = std::max(10, std::atoi(m));
    auto reloj = std::make_shared<plataforma::RelojFalso>();
    prueba::TwitchFalso twitch;
    auto sesion = twitch.sesion_valida();
    ASSERT_TRUE(twitch_cuenta::guardar_sesion(twitch_cuenta::ruta_sesion(), sesion).ok());

    std::vector<std::string> recibidas;
    std::vector<std::string> caidas;
    twitch_cuenta::SalidaSeguidores salida{
        [&](const std::string& q) {
            recibidas.push_back(q);
            return true;
        },
        [] { return false; },
        [&](const std::string& m) { caidas.push_back(m); },
    };
    auto [parada, escucha] = obs::nueva_parada();
    bool fin = false;
    auto tarea = [](QCoro::Task<void> t, bool* f) -> QCoro::Task<void> {
        co_await std::move(t);
        *f = true;
    }(twitch_cuenta::escuchar_seguidores_con(salida, twitch.bases(), sesion, std::move(escucha), reloj), &fin);

    auto suscrito = [&] { return twitch.suscripciones(twitch.sesion_abierta()) == 1; };
    prueba::hasta(suscrito);
    std::vector<std::string> enviadas;
    long rss_caliente = 0;
    int reconexiones = 0;
    const int pasos = minutos * 60 / 5;  // one step: 5 s
    for (int paso = 1; paso <= pasos; ++paso) {
        const int segundo = paso * 5;
        // Two or three follows a step; now and then one sent twice.
        for (int k = 0; k < 2 + paso % 2; ++k) {
            const std::string nombre = "s" + std::to_string(paso) + "_" + std::to_string(k);
            const std::string id = "m-" + nombre;
            twitch.seguidor(nombre, nombre, id);
            if (paso % 7 == 0 && k == 0) twitch.seguidor(nombre, nombre, id);
            enviadas.push_back(nombre);
        }
        prueba::hasta([&] { return recibidas.size() == enviadas.size(); });
        if (segundo % 300 == 0) {
            // Twitch moves the session; the listener follows without a loss.
            twitch.reconectar();
            twitch.seguidor("r" + std::to_string(segundo), "r", "m-r" + std::to_string(segundo));
            enviadas.push_back("r" + std::to_string(segundo));
            const auto antes = twitch.eventsub().conexiones().size();
            prueba::hasta([&] { return twitch.eventsub().conexiones().size() == antes + 1 && twitch.eventsub().abiertas() == 1; });
            prueba::hasta([&] { return recibidas.size() == enviadas.size(); });
            ++reconexiones;
        }
        if (segundo == 40 * 60 && minutos >= 45) {
            // A connection that dies: the listener starts again 5 s later,
            // Helix refuses the old token and a renewed one is stored.
            twitch.caducar(twitch_cuenta::leer_sesion(twitch_cuenta::ruta_sesion())->tokens.access_token);
            twitch.eventsub().ultima().cortar();
            prueba::hasta([&] { return caidas.size() == 1; });
            reloj->avanzar(5s);
            prueba::hasta(suscrito);
        }
        twitch.mandar_keepalive();
        prueba::vaciar_eventos();
        reloj->avanzar(5s);
        if (segundo == 10 * 60) rss_caliente = rss_kib();
    }
    prueba::vaciar_eventos();
    EXPECT_EQ(recibidas, enviadas);
    EXPECT_GE(reconexiones, minutos / 5 - 1);
    EXPECT_LE(caidas.size(), 1u);
    EXPECT_FALSE(twitch.concesion_terminada());
    if (minutos >= 45) {
        EXPECT_EQ(caidas.size(), 1u);
        EXPECT_NE(twitch_cuenta::leer_sesion(twitch_cuenta::ruta_sesion())->tokens, sesion.tokens);
    }
    const long rss_final = rss_kib();
    std::printf("%d min simulados: %zu alertas, %d reconexiones, memoria %ld → %ld KiB\n", minutos, recibidas.size(),
                reconexiones, rss_caliente, rss_final);
    EXPECT_LT(rss_final - rss_caliente, 8 * 1024) << "la memoria crece";
    obs::parar_tarea(parada);
    prueba::hasta([&] { return fin; });
}

}  // namespace
