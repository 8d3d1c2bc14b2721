// An hour (by default) of simulated Twitch chat for the alerts engine: a fake
// chat that keeps sending numbered alerts, asks for a RECONNECT every few
// minutes (delivering the same notices on both connections while they
// overlap) and now and then cuts the connection outright; the real engine and
// chat reader on a fake OBS. At the end every numbered alert must have
// reached OBS exactly once, and the process's memory must have stayed flat.
//
//   bash scripts/largo_chat.sh                  (60 minutes)
//   DAVID_LARGO_MINUTOS=3 bash scripts/largo_chat.sh

#include <QCoroTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <algorithm>
#include <string>

#include "chat_twitch/lector.hpp"
#include "fakes/obs_falso.hpp"
#include "fakes/twitch/chat_falso.hpp"
#include "lib/eventos.hpp"
#include "lib/panico.hpp"
#include "obs/estado.hpp"
#include "obs/mod/alertas.hpp"
#include "soporte/tarea.hpp"

namespace {

using namespace std::chrono_literals;
using Reloj = std::chrono::steady_clock;

long rss_kb() {
    std::ifstream f("/proc/self/status");
    std::string linea;
    while (std::getline(f, linea))
        if (linea.rfind("VmRSS:", 0) == 0) return std::atol(linea.c_str() + 6);
    return 0;
}

std::string aviso(int n) {
    return "@display-name=v" + std::to_string(n) + ";id=alerta-" + std::to_string(n) +
           ";msg-id=resub;msg-param-cumulative-months=" + std::to_string(n) + ";room-id=1 :tmi.twitch.tv USERNOTICE #ana";
}

}  // namespace

TEST(ChatUnaHora, CadaAlertaUnaVezYMemoriaPlana) {
    prueba::asegurar_aplicacion();
    const char* m = std::getenv("DAVID_LARGO_MINUTOS");
    const auto duracion = std::chrono::minutes(m ? std::atoi(m) : 60);

    prueba::ObsFalso obs;
    obs.responder("CallVendorRequest", nlohmann::json::object());
    prueba::ChatFalso chat;
    // Each alert OBS accepted, by its viewer's name.
    std::size_t eventos_alerta = 0;
    std::map<std::string, int> vistas;
    lib::fijar_receptor_eventos([&](std::string nombre, nlohmann::json carga) {
        if (nombre != "david://alerta" || carga.value("tipo", "") != "alerta") return;
        ++eventos_alerta;
        if (carga.value("mostrada", false)) ++vistas[carga["alerta"]["quien"].get<std::string>()];
    });

    auto estado_obs = std::make_shared<obs::EstadoObs>();
    auto estado = std::make_shared<obs::mod::EstadoAlertas>();
    const std::string url_chat = chat.url();
    estado->lanzar_chat = [url_chat](std::string canal, obs::alertas::EmisorAlertas e) {
        chat_twitch::AjustesLector a;
        a.url = url_chat;
        a.esperas = {200ms, 500ms, 1000ms};
        a.revision = 100ms;
        lib::lanzar(chat_twitch::leer_chat_alertas(std::move(canal), std::move(e), std::move(a)));
    };
    prueba::correr([](std::shared_ptr<obs::EstadoObs> e, std::string url) -> QCoro::Task<void> {
        auto a = co_await e->ultima_conexion->tomar();
        *a = obs::UltimaConexion{url, std::nullopt};
    }(estado_obs, obs.url()));
    auto r = prueba::correr(obs::mod::encender(estado_obs, estado, "ana"));
    ASSERT_TRUE(r.ok()) << r.error();

    // The script, one step every 250 ms: one numbered alert to every joined
    // connection (the same notice on both while a RECONNECT overlaps), a
    // RECONNECT every 3 minutes with the old connection closed 2 s after the
    // new one joined, and a cut without a close frame every 7 minutes. An
    // alert with no joined connection waits for the next one.
    struct Guion {
        prueba::ChatFalso& chat;
        prueba::ObsFalso& obs;
        int enviadas = 0, reconexiones = 0, cortes = 0;
        long rss_inicio = 0, rss_max = 0;
    } g{chat, obs};
    auto guion = [](Guion* g, std::chrono::minutes duracion) -> QCoro::Task<void> {
        const auto inicio = Reloj::now();
        // A short run (a check by hand) moves faster.
        const bool corta = duracion < 30min;
        const std::chrono::seconds cada_reconnect = corta ? 20s : 180s, cada_corte = corta ? 45s : 420s;
        const std::chrono::seconds cada_medida = corta ? 15s : 60s;
        auto proximo_reconnect = inicio + cada_reconnect, proximo_corte = inicio + cada_corte;
        auto medir = inicio + cada_medida;
        std::optional<Reloj::time_point> cerrar_vieja;
        prueba::ConexionFalsa* vieja = nullptr;
        std::vector<int> pendientes;
        int siguiente = 0;
        for (;;) {
            co_await QCoro::sleepFor(250ms);
            g->obs.olvidar();
            const auto ahora = Reloj::now();
            if (vieja && !vieja->abierta()) {
                vieja = nullptr;
                cerrar_vieja.reset();
            }
            if (ahora - inicio >= duracion) break;
            std::vector<prueba::ConexionFalsa*> unidas;
            for (auto* c : g->chat.servidor.conexiones())
                if (c->abierta() && c->recibidos().size() >= 3) unidas.push_back(c);
            if (ahora >= proximo_reconnect && unidas.size() == 1) {
                vieja = unidas[0];
                g->chat.enviar_a(*vieja, {":tmi.twitch.tv RECONNECT"});
                proximo_reconnect = ahora + cada_reconnect;
                ++g->reconexiones;
            }
            if (vieja && unidas.size() == 2 && !cerrar_vieja) cerrar_vieja = ahora + 2s;
            if (cerrar_vieja && ahora >= *cerrar_vieja) {
                if (vieja && vieja->abierta()) vieja->cerrar(1000);
                vieja = nullptr;
                cerrar_vieja.reset();
            }
            if (ahora >= proximo_corte && unidas.size() == 1 && !vieja) {
                unidas[0]->cortar();
                proximo_corte = ahora + cada_corte;
                ++g->cortes;
            }
            // After the cut, so that nothing is written to a connection that
            // is about to go (Twitch would lose that too).
            unidas.erase(std::remove_if(unidas.begin(), unidas.end(), [](auto* c) { return !c->abierta(); }),
                         unidas.end());
            pendientes.push_back(siguiente++);
            if (!unidas.empty()) {
                for (int n : pendientes)
                    for (auto* c : unidas) g->chat.enviar_a(*c, {aviso(n)});
                g->enviadas += static_cast<int>(pendientes.size());
                pendientes.clear();
            }
            if (ahora >= medir) {
                const long rss = rss_kb();
                if (g->rss_inicio == 0) g->rss_inicio = rss;
                g->rss_max = std::max(g->rss_max, rss);
                std::printf("%3ld min: %d alertas enviadas, %d reconnect, %d cortes, memoria %ld kB\n",
                            static_cast<long>(std::chrono::duration_cast<std::chrono::minutes>(ahora - inicio).count()),
                            g->enviadas, g->reconexiones, g->cortes, rss);
                std::fflush(stdout);
                medir = ahora + cada_medida;
            }
        }
    };
    prueba::correr(guion(&g, duracion), duracion + 2min);
    // Let the last ones arrive.
    const auto fin = Reloj::now() + 20s;
    prueba::hasta([&] { return eventos_alerta >= static_cast<std::size_t>(g.enviadas) || Reloj::now() > fin; }, 30s);

    int perdidas = 0, dobles = 0;
    for (int n = 0; n < g.enviadas; ++n) {
        const int veces = vistas["v" + std::to_string(n)];
        perdidas += veces == 0;
        dobles += veces > 1;
    }
    for (int n = 0; n < g.enviadas && perdidas + dobles > 0; ++n)
        if (vistas["v" + std::to_string(n)] != 1) std::printf("v%d: %d veces\n", n, vistas["v" + std::to_string(n)]);
    const long crecimiento = g.rss_max - g.rss_inicio;
    std::printf("fin: %d enviadas, %zu enseñadas, %d perdidas, %d dobles, %d reconnect, %d cortes, memoria +%ld kB\n",
                g.enviadas, eventos_alerta, perdidas, dobles, g.reconexiones, g.cortes, crecimiento);
    prueba::correr(obs::mod::apagar(estado));
    lib::fijar_receptor_eventos({});
    // Flat: the fake chat keeps a small log per connection; 8 MB over an
    // hour would be a leak.
    EXPECT_EQ(perdidas, 0);
    EXPECT_EQ(dobles, 0);
    EXPECT_LT(crecimiento, 8 * 1024);
    EXPECT_GT(g.reconexiones, 0);
    EXPECT_GT(g.cortes, 0);
}
