// Whole conversations from a Telegram chat against the real OBS: the fake Bot
// API on loopback brings the streamer's messages to the bot, which answers
// through the rule-based decider and the action chat, or through the agent's
// chat flow with a turn that proposes a plan. Nothing changes before a «sí».

#include <gtest/gtest.h>

#include "agente/plan/estado.hpp"
#include "fakes/telegram/bot_falso.hpp"
#include "obs/ajustes_telegram.hpp"
#include "soporte/comandos_obs_real.hpp"
#include "telegram/bot.hpp"
#include "telegram/comandos.hpp"

namespace obs_real_telegram_test {

using namespace std::chrono_literals;
using Json = nlohmann::json;

namespace {

const std::string TOKEN = "123456:ABC-DEF1234ghIkl-zyx57W2v1u123ew11";
constexpr std::int64_t CHAT = 4242;

// Stands in for the agent's turn: whatever the message says, it proposes the same one-step plan,
// putting «Escena» on air. The turn only describes the request, so nothing reaches OBS until the
// plan is confirmed.
QCoro::Task<lib::Resultado<agente::ResultadoTurno>> turno_con_plan(agente::EntradaTurno) {
    agente::ResultadoTurno r;
    r.texto = "Te dejo la escena principal al aire.";
    agente::plan::Paso paso;
    paso.que = "Poner «Escena» al aire";
    paso.accion.que = agente::plan::accion::Obs{"SetCurrentProgramScene", {{"sceneName", "Escena"}}};
    paso.agente = "obs";
    paso.reversible = true;
    r.plan = agente::plan::Plan{"plan-tg-1", "Volver a la escena principal", {paso}, std::nullopt, 1718000000};
    co_return r;
}

class TelegramReal : public prueba::ComandosObsReal {
protected:
    std::unique_ptr<prueba::BotFalso> falso;
    telegram::Bot bot;
    // Shared with the lambda in bot.charla.ia, which reads it on each call, so a test can switch
    // the AI on after the bot has started.
    std::shared_ptr<bool> con_ia = std::make_shared<bool>(false);

    void registrar() override { telegram::registrar(tabla, estados); }
    void SetUp() override {
        ComandosObsReal::SetUp();
        falso = std::make_unique<prueba::BotFalso>(TOKEN, 20ms);
        bot = telegram::bot_real(estados.de<telegram::EstadoTelegram>(), estado, estados.de<agente::EstadoAgente>());
        bot.base = falso->base();
        bot.espera = 1;
        bot.paso = 20ms;
        bot.segundo = 20ms;
        bot.avisar = [](const telegram::EventoTelegram&) {};
        // Without a provider the rule-based decider answers. A default-built one is enough for the
        // agent's side, because turno_con_plan never looks at its input.
        bot.charla.ia = [flag = con_ia]() -> std::optional<agente::proveedor::Proveedor> {
            if (!*flag) return std::nullopt;
            return agente::proveedor::Proveedor{};
        };
        bot.charla.agente.turno = &turno_con_plan;
        // Saved before arrancar_bot, with the token the fake API was built with and the chat that
        // decir() writes from.
        ASSERT_TRUE(obs::escribir_ajustes_telegram(bot.ajustes, {TOKEN, "mi_bot", CHAT, true}).ok());
        auto r = prueba::correr(telegram::arrancar_bot(bot));
        ASSERT_TRUE(r.ok()) << r.error();
    }
    // The bot's task is stopped and waited for while the fake API it talks to still exists. The
    // scene is then put back through d before the base class tears down, since a test that fails
    // halfway can leave another one on air.
    void TearDown() override {
        auto p = bot.estado->tarea.sacar();
        if (p) {
            obs::parar_tarea(*p);
            prueba::hasta([&] { return !p->tarea_viva(); });
        }
        d.exigir("SetCurrentProgramScene", {{"sceneName", "Escena"}});
        ComandosObsReal::TearDown();
    }
    // The streamer writes; the bot's answer.
    std::string decir(const std::string& texto) {
        // Counted before the message is pushed: an answer that arrives at once still raises the
        // count, and an earlier answer is not taken for the new one.
        const std::size_t antes = falso->enviados().size();
        falso->empujar(CHAT, texto);
        prueba::hasta([&] { return falso->enviados().size() > antes; }, 60s);
        return falso->enviados().back().texto;
    }
    // Asks OBS directly, not the bot, so the checks don't rest on what the bot says it did.
    std::string al_aire() { return d.exigir("GetCurrentProgramScene").value("currentProgramSceneName", ""); }
};

TEST_F(TelegramReal, UnPedidoConfirmadoUnoRechazadoYUnPlanConfirmado) {
    ASSERT_TRUE(d.crear_escena("TG Juego").ok());
    // A known starting scene: the answer checked below names both ends of the change, «Escena → TG
    // Juego».
    d.exigir("SetCurrentProgramScene", {{"sceneName", "Escena"}});

    const std::string propuesta = decir("pon la escena TG Juego");
    EXPECT_EQ(propuesta.rfind("Voy a: ", 0), 0u) << propuesta;
    EXPECT_NE(propuesta.find("¿Lo hago? Responde «sí» o «no»."), std::string::npos) << propuesta;
    EXPECT_EQ(al_aire(), "Escena");

    // The capital letter and the trailing space must not keep this from counting as a yes.
    const std::string hecho = decir("Sí ");
    EXPECT_EQ(hecho, "✅ Escena al aire: Escena → TG Juego\nSe puede deshacer desde el historial de david.");
    EXPECT_EQ(al_aire(), "TG Juego");

    // The «no» drops the pending proposal, so the «sí» after it finds nothing to confirm and the
    // scene stays.
    EXPECT_EQ(decir("pon la escena Escena").rfind("Voy a: ", 0), 0u);
    EXPECT_EQ(decir("no"), "Vale, no hago nada.");
    EXPECT_EQ(decir("sí"), "No tengo nada pendiente de confirmar.");
    EXPECT_EQ(al_aire(), "TG Juego");

    // With the cloud AI the agent's chat flow answers: a plan, then its run.
    *con_ia = true;
    const std::string plan = decir("vuelve a la escena principal");
    EXPECT_NE(plan.find("\n1. Poner «Escena» al aire"), std::string::npos) << plan;
    EXPECT_NE(plan.find("¿Lo hago? Responde «sí»."), std::string::npos) << plan;
    EXPECT_EQ(al_aire(), "TG Juego");
    // Confirms despite the punctuation; «1 de 1» is the plan's single step.
    const std::string corrido = decir("¡sí!");
    EXPECT_EQ(corrido.rfind("Hecho (1 de 1).", 0), 0u) << corrido;
    EXPECT_EQ(al_aire(), "Escena");
    EXPECT_EQ(decir("/ayuda").rfind("Soy david.", 0), 0u);
}

}  // namespace

}  // namespace obs_real_telegram_test
