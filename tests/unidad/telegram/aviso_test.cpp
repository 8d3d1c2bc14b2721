// A live warning on its way to the linked Telegram chat: the quick fix waits
// for a «sí» only when Telegram took the message and the bot runs, and only
// for a short while; a «sí» after that is a new turn that changes nothing.

#include <gtest/gtest.h>

#include "agente/conversar_chat.hpp"
#include "agente/plan/estado.hpp"
#include "fakes/estudio/http_simple.hpp"
#include "obs/ajustes_telegram.hpp"
#include "plataforma/reloj.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/tarea.hpp"
#include "telegram/aviso.hpp"

namespace unidad_telegram_aviso_test {

namespace {

using prueba::HttpSimple;
using prueba::RespuestaSimple;

class AvisoTelegram : public unidad::CarpetaTemporal {
protected:
    // A bot on `api` whose clock reads Unix second 5000.
    telegram::Bot bot_en(const HttpSimple& api) {
        telegram::Bot bot;
        // Each bot gets new shared state, so a flood wait or a pending fix from one table row
        // cannot reach the next.
        bot.estado = std::make_shared<telegram::EstadoTelegram>();
        bot.agente = std::make_shared<agente::EstadoAgente>();
        bot.ajustes = dir / "telegram.json";
        bot.base = api.base();
        // The clock stands still, so the expiry of a fix can be compared exactly instead of within
        // a margin.
        bot.ahora = [] { return std::uint64_t{5000}; };
        return bot;
    }
};

const obs::vigia::AvisoTelegram AVISO{"📉 Se están perdiendo frames (2.5 %): el directo va a tirones.\nResponde «sí»…",
                                      "frames"};

}  // namespace

TEST_F(AvisoTelegram, ElArregloQuedaPendienteSoloSiTelegramLoTomo) {
    prueba::asegurar_aplicacion();
    struct Caso {
        const char* nombre;
        RespuestaSimple respuesta;
        bool en_marcha;
        bool vinculado;
        // Requests expected at the fake API: 1 with pendiente false means Telegram was asked and
        // did not take the message, 0 means the warning was held back before any request.
        std::size_t pedidos;
        bool pendiente;
        bool en_espera = false;  // inside a flood wait Telegram gave the bot
    };
    const RespuestaSimple bien{200, R"({"ok":true,"result":{"message_id":7}})"};
    const std::vector<Caso> casos{
        {"tomado", bien, true, true, 1, true},
        {"200 sin ok", RespuestaSimple{200, R"({"ok":false,"error_code":400,"description":"Bad Request: chat not found"})"},
         true, true, 1, false},
        {"error", RespuestaSimple{403, R"({"ok":false,"error_code":403,"description":"Forbidden: bot was blocked by the user"})"},
         true, true, 1, false},
        {"no JSON", RespuestaSimple{200, "<html>", "text/html"}, true, true, 1, false},
        {"bot parado", bien, false, true, 0, false},
        {"sin chat", bien, true, false, 0, false},
        {"en espera de Telegram", bien, true, true, 0, false, true},
    };
    for (const auto& c : casos) {
        HttpSimple api([&](const prueba::PedidoSimple&) { return c.respuesta; });
        telegram::Bot bot = bot_en(api);
        obs::AjustesTelegram a{"123456:ABC-secreto", "mi_bot", std::nullopt, true};
        if (c.vinculado) a.chatId = 42;
        ASSERT_TRUE(obs::escribir_ajustes_telegram(bot.ajustes, a).ok());
        std::optional<std::pair<obs::Escucha, std::uint64_t>> corrida;
        // No update loop is launched here: a filled slot is all it takes for the warning to treat
        // the bot as running.
        if (c.en_marcha) corrida = bot.estado->tarea.llenar();
        // This wait is set on the steady clock, not on the fixed Unix clock of bot_en; an hour
        // ahead cannot run out during the test.
        if (c.en_espera) bot.estado->envio_libre = std::chrono::steady_clock::now() + std::chrono::hours(1);
        // An earlier plan proposed in the chat is what a sent warning replaces.
        bot.agente->pendiente_chat = agente::PendienteChat{agente::plan::Plan{}};

        prueba::correr(telegram::enviar_aviso(bot, AVISO));
        EXPECT_EQ(api.pedidos().size(), c.pedidos) << c.nombre;
        // pendiente_chat may be empty or hold either a plan or a fix. get_if gives null for the
        // plan put there above, so a row where that plan stays counts as having no pending fix.
        const auto* arreglo = bot.agente->pendiente_chat
                                  ? std::get_if<agente::ArregloPendiente>(&*bot.agente->pendiente_chat)
                                  : nullptr;
        EXPECT_EQ(arreglo != nullptr, c.pendiente) << c.nombre;
        if (arreglo) {
            EXPECT_EQ(arreglo->tipo, "frames");
            // The lifetime counts from the bot's clock, which reads 5000, and not from the real
            // time.
            EXPECT_EQ(arreglo->vence, 5000u + agente::VIDA_ARREGLO_S);
            EXPECT_NE(api.pedidos()[0].cuerpo.find("42"), std::string::npos);
        }
    }
}

// A flood wait the first warning meets is kept: the next warning does not go
// inside it (Telegram would refuse it again and lengthen the wait).
TEST_F(AvisoTelegram, LaEsperaQueTelegramDaASuAvisoFrenaAlSiguiente) {
    prueba::asegurar_aplicacion();
    HttpSimple api([](const prueba::PedidoSimple&) {
        return RespuestaSimple{
            429, R"({"ok":false,"error_code":429,"description":"Too Many Requests: retry after 600","parameters":{"retry_after":600}})"};
    });
    telegram::Bot bot = bot_en(api);
    ASSERT_TRUE(obs::escribir_ajustes_telegram(bot.ajustes, {"123456:ABC-secreto", "mi_bot", 42, true}).ok());
    auto corrida = bot.estado->tarea.llenar();
    // The first warning meets the 429 and records the wait; the second must stop at that record,
    // which is why the fake sees one request and not two.
    prueba::correr(telegram::enviar_aviso(bot, AVISO));
    prueba::correr(telegram::enviar_aviso(bot, AVISO));
    EXPECT_EQ(api.pedidos().size(), 1u);
    // The same wait is kept in two clocks. In Unix time it ends at 5000 + 600 = 5600; the steady
    // deadline below is checked against 500 seconds instead of 600, leaving room for the time the
    // test itself takes.
    EXPECT_EQ(bot.estado->envio_libre_unix, 5600u);
    EXPECT_GT(bot.estado->envio_libre, std::chrono::steady_clock::now() + std::chrono::seconds(500));
    // Neither warning was delivered, so a «sí» in the chat must find nothing to apply.
    EXPECT_FALSE(bot.agente->pendiente_chat);
}

TEST(ArregloPendiente, UnSiFueraDeTiempoNoLoAplica) {
    prueba::asegurar_aplicacion();
    // The fake clock counts milliseconds: 1,000,000,000 / 1000 gives the second 1,000,000. A fix
    // that expires at 1,000,001 is still good, while one that expires at 1,000,000 is already too
    // late, so the two rounds sit on either side of the limit.
    plataforma::RelojFalso reloj(1'000'000'000);  // Unix second 1,000,000
    plataforma::RelojCambiado cambio(reloj);
    for (const bool a_tiempo : {true, false}) {
        auto estado = std::make_shared<agente::EstadoAgente>();
        estado->pendiente_chat =
            agente::PendienteChat{agente::ArregloPendiente{"micro_mudo", a_tiempo ? 1'000'001u : 1'000'000u}};
        int armados = 0, turnos = 0;
        agente::EntornoChat entorno;
        // The outer lambda is a plain function that touches its captures at once and returns the
        // task of an inner coroutine without captures. A coroutine lambda reads its captures
        // through the closure object, which may be gone when it resumes; here the inner one owns
        // its string as a parameter.
        entorno.arreglo = [&](std::shared_ptr<obs::EstadoObs>, std::string tipo) -> QCoro::Task<lib::Resultado<agente::plan::Plan>> {
            ++armados;
            EXPECT_EQ(tipo, "micro_mudo");
            return [](std::string t) -> QCoro::Task<lib::Resultado<agente::plan::Plan>> {
                // Failing on purpose ends the path before there is a plan to carry out, and the
                // error text, which comes back as the chat's reply, shows which path was taken.
                co_return lib::falla("armado " + t);
            }(std::move(tipo));
        };
        entorno.turno = [&](agente::EntradaTurno) -> QCoro::Task<lib::Resultado<agente::ResultadoTurno>> {
            ++turnos;
            return []() -> QCoro::Task<lib::Resultado<agente::ResultadoTurno>> {
                co_return agente::ResultadoTurno{"¿Sí a qué?"};
            }();
        };
        const std::string r = prueba::correr(
            agente::conversar_por_chat(agente::proveedor::Proveedor{}, "sí", nullptr, estado, entorno));
        EXPECT_EQ(armados, a_tiempo ? 1 : 0);
        EXPECT_EQ(turnos, a_tiempo ? 0 : 1);
        EXPECT_EQ(r, a_tiempo ? "armado micro_mudo" : "¿Sí a qué?");
        // The fix is used up in both rounds, even when it came too late, so a second «sí» cannot
        // bring it back.
        EXPECT_FALSE(estado->pendiente_chat);
    }
}

}  // namespace unidad_telegram_aviso_test
