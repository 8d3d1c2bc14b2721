// A clip on a channel by turns: the connection's lock is held only for each
// request, so a scene change asked while the clip waits for its file goes
// through before that wait ends. Judged by order on the in-memory OBS, whose
// pauses take no time.

#include <gtest/gtest.h>

#include "lib/base/cerrojo.hpp"
#include "obs/acciones/clips.hpp"
#include "obs/turnos.hpp"
#include "soporte/respaldo_modelo.hpp"
#include "soporte/tarea.hpp"

namespace unidad_obs_turnos_test {

namespace {

// The in-memory OBS lent for one turn.
class Prestado final : public obs::Canal {
public:
    explicit Prestado(obs::Canal& c) : c_(c) {}
    std::string version_obs() const override { return c_.version_obs(); }
    QCoro::Task<obs::ResultadoObs<std::vector<obs::Contestado>>> lote(std::vector<obs::Pedido> p) override {
        return c_.lote(std::move(p));
    }
    QCoro::Task<obs::ResultadoObs<std::vector<obs::Contestado>>> lote_hasta_fallo(std::vector<obs::Pedido> p) override {
        return c_.lote_hasta_fallo(std::move(p));
    }
    QCoro::Task<obs::Contestado> una(obs::Pedido p) override { return c_.una(std::move(p)); }
    QCoro::Task<void> pausa(std::chrono::milliseconds t) override { return c_.pausa(t); }
    std::uint64_t marca_eventos() const override { return c_.marca_eventos(); }
    QCoro::Task<std::optional<nlohmann::json>> esperar_evento(std::uint64_t desde, std::string tipo,
                                                              std::function<bool(const nlohmann::json&)> cumple,
                                                              std::chrono::milliseconds limite) override {
        return c_.esperar_evento(desde, std::move(tipo), std::move(cumple), limite);
    }

private:
    obs::Canal& c_;
};

QCoro::Task<std::optional<obs::Turno>> turno(lib::CerrojoAsync* cerrojo, prueba::ObsEnMemoria* obs) {
    auto g = std::make_shared<lib::CerrojoAsync::Guardia>(co_await cerrojo->tomar());
    co_return obs::Turno{std::make_unique<Prestado>(*obs), [g] { g->soltar(); }};
}

QCoro::Task<void> nada(std::chrono::milliseconds) { co_return; }
QCoro::Task<std::optional<obs::Turno>> sin_turno() { co_return std::nullopt; }

QCoro::Task<obs::acciones::ResultadoRecibo> clip(lib::CerrojoAsync* cerrojo, prueba::ObsEnMemoria* obs,
                                                 std::vector<std::string>* orden) {
    obs::TomarTurno tomar = [cerrojo, obs] { return turno(cerrojo, obs); };
    auto canal = co_await obs::canal_por_turnos(std::move(tomar), &nada);
    auto r = co_await obs::clips::guardar_clip(*canal, 1);
    orden->push_back("clip");
    co_return r;
}

// Built outside the coroutine: GCC 12 cannot keep a braced list of literals
// in a coroutine frame.
obs::Pedido a_charla() { return obs::pedido("SetCurrentProgramScene", {{"sceneName", "Charla"}}); }

// A scene change as the chat or a Stream Deck key makes it: under the lock.
QCoro::Task<void> escena(lib::CerrojoAsync* cerrojo, prueba::ObsEnMemoria* obs, std::vector<std::string>* orden) {
    auto g = co_await cerrojo->tomar();
    (void)co_await obs->una(a_charla());
    orden->push_back("escena");
}

}  // namespace

TEST(CanalPorTurnos, UnCambioDeEscenaPasaMientrasElClipEspera) {
    prueba::ObsEnMemoria m;
    m.escenas = {{"Juego"}, {"Charla"}};
    m.al_aire = "Juego";
    m.repeticion = true;
    m.ultimos_clips = {"/v/viejo.mkv"};
    lib::CerrojoAsync cerrojo;
    std::vector<std::string> orden;
    std::optional<QCoro::Task<void>> cambio;
    // The streamer asks for the scene once OBS took the save, while the
    // clip waits for its file; the file shows only after the scene changed.
    m.tras_pedido = [&](const obs::Pedido& p) {
        if (p.tipo == "SaveReplayBuffer") cambio.emplace(escena(&cerrojo, &m, &orden));
        if (p.tipo == "SetCurrentProgramScene") m.ultimos_clips.push_back("/v/nuevo.mkv");
    };
    auto r = prueba::correr(clip(&cerrojo, &m, &orden));
    ASSERT_TRUE(cambio.has_value());
    prueba::correr(std::move(*cambio));

    EXPECT_EQ(orden, (std::vector<std::string>{"escena", "clip"}));
    ASSERT_TRUE(r.ok()) << r.error().mensaje;
    EXPECT_EQ(r->despues, "guardado en /v/nuevo.mkv, en el equipo de OBS");
    EXPECT_EQ(m.al_aire, "Charla");
    EXPECT_FALSE(cerrojo.tomado());
}

// Without a connection there is no channel; OBS gone between two turns is
// the link's error for the request, not a crash.
TEST(CanalPorTurnos, SinObsNoHayCanalYSiSeVaLaPeticionLoDice) {
    lib::CerrojoAsync cerrojo;
    EXPECT_EQ(prueba::correr(obs::canal_por_turnos(&sin_turno, &nada)), nullptr);

    prueba::ObsEnMemoria m;
    int turnos = 0;
    obs::TomarTurno una_vez = [&] { return turnos++ > 0 ? sin_turno() : turno(&cerrojo, &m); };
    auto canal = prueba::correr(obs::canal_por_turnos(una_vez, &nada));
    ASSERT_NE(canal, nullptr);
    auto r = prueba::correr(canal->una(obs::pedido("GetSceneList")));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().mensaje, obs::textos::NO_CONECTADO);
    EXPECT_FALSE(cerrojo.tomado());
}

}  // namespace unidad_obs_turnos_test
