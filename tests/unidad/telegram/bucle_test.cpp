// The update loop against a fake Bot API on loopback: linking with the code,
// who is obeyed, the offset across restarts, and each answer of Telegram
// that is not a plain success.

#include "telegram/bucle.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "fakes/telegram/bot_falso.hpp"
#include "lib/panico.hpp"
#include "obs/ajustes_telegram.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/tarea.hpp"
#include "telegram/cliente.hpp"

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

const std::string TOKEN = "123456:ABC-DEF1234ghIkl-zyx57W2v1u123ew11";

QCoro::Task<std::string> eco(int* llamadas, std::string texto) {
    ++*llamadas;
    co_return "eco: " + texto;
}

class BucleTelegram : public unidad::CarpetaTemporal {
protected:
    std::unique_ptr<prueba::BotFalso> bot;
    std::shared_ptr<telegram::EstadoTelegram> estado = std::make_shared<telegram::EstadoTelegram>();
    std::vector<json> eventos;
    int llamadas = 0;
    std::uint64_t reloj = 1000;
    std::optional<obs::Parada> parada;
    telegram::Conversacion conversar;

    void SetUp() override {
        CarpetaTemporal::SetUp();
        prueba::asegurar_aplicacion();
        bot = std::make_unique<prueba::BotFalso>(TOKEN, 10ms);
        conversar = [this](std::string t) { return eco(&llamadas, std::move(t)); };
        ASSERT_TRUE(obs::escribir_ajustes_telegram(ajustes(), {TOKEN, "mi_bot", std::nullopt, true}).ok());
    }
    void TearDown() override {
        parar();
        CarpetaTemporal::TearDown();
    }
    std::filesystem::path ajustes() const { return dir / "telegram.json"; }
    std::filesystem::path offset() const { return dir / "telegram-offset"; }

    void arrancar(std::optional<std::int64_t> chat, std::string codigo = "042317", std::string token = TOKEN) {
        auto lleno = estado->tarea.llenar();
        ASSERT_TRUE(lleno);
        auto [escucha, id] = std::move(*lleno);
        if (!chat) estado->codigo = telegram::CodigoEnlace{codigo, reloj + telegram::kVidaCodigo, 0};
        telegram::Inicio in{bot->base(), token, chat, conversar, estado, std::move(escucha), id, ajustes(), offset(),
                            [this] { return reloj; }, 10ms, 10ms, 1,
                            [this](const telegram::EventoTelegram& e) { eventos.push_back(telegram::evento_en_json(e)); }};
        lib::lanzar(telegram::escuchar(std::move(in)));
    }
    void parar() {
        if (estado->tarea.llena()) parada = estado->tarea.sacar();
        if (!parada) return;
        obs::parar_tarea(*parada);
        prueba::hasta([&] { return !parada->tarea_viva(); });
        parada.reset();
    }
    // Waits until the fake has sent `n` messages in all.
    void enviados(std::size_t n) {
        prueba::hasta([&] { return bot->enviados().size() >= n; });
    }
    std::vector<std::string> tipos() const {
        std::vector<std::string> t;
        for (const auto& e : eventos) t.push_back(e["tipo"]);
        return t;
    }
};

TEST_F(BucleTelegram, ElCodigoVinculaUnChatPrivadoYSoloSuDuenoEsAtendido) {
    arrancar(std::nullopt);
    // The right code from a group does not link.
    bot->empujar(-500, "042317", false, 111);
    enviados(1);
    EXPECT_EQ(bot->enviados()[0].texto, telegram::textos::PRIVADO_LARGO);
    EXPECT_EQ(bot->enviados()[0].chat, -500);

    bot->empujar(111, "/vincular 042317");
    enviados(2);
    EXPECT_EQ(bot->enviados()[1].texto, telegram::textos::VINCULADO);
    EXPECT_EQ(obs::leer_ajustes_telegram(ajustes())->chatId, 111);
    EXPECT_FALSE(estado->codigo);
    EXPECT_EQ(llamadas, 0);

    bot->empujar(111, "hola");
    enviados(3);
    EXPECT_EQ(bot->enviados()[2].texto, "eco: hola");
    EXPECT_FALSE(bot->enviados()[2].con_formato);

    // Another chat, even with the code; the linked chat's id from someone else;
    // a photo from the linked chat (no answer at all).
    bot->empujar(222, "042317");
    bot->empujar(111, "pon la escena", false, 333);
    bot->empujar_sin_texto(111);
    bot->empujar(111, "   ");
    bot->empujar(111, "fin");
    enviados(6);
    EXPECT_EQ(bot->enviados()[3].texto, telegram::textos::PRIVADO);
    EXPECT_EQ(bot->enviados()[4].texto, telegram::textos::PRIVADO);
    EXPECT_EQ(bot->enviados()[5].texto, "eco: fin");
    EXPECT_EQ(llamadas, 2);
    const std::vector<std::string> esperados{"escuchando", "intruso", "vinculado", "mensaje", "mensaje",
                                             "intruso",    "intruso", "mensaje",   "mensaje"};
    EXPECT_EQ(tipos(), esperados);
    EXPECT_EQ(eventos[2], json::parse(R"({"tipo":"vinculado","chat_id":111})"));
}

TEST_F(BucleTelegram, CodigosEquivocadosYCaducadosTraenUnCodigoNuevo) {
    arrancar(std::nullopt);
    // Three wrong codes close the chat for the run, the right one included.
    for (const char* t : {"000001", "000002", "000003", "042317"}) bot->empujar(111, t);
    enviados(4);
    EXPECT_EQ(bot->enviados()[1].texto, telegram::textos::PRIVADO_LARGO);
    EXPECT_EQ(bot->enviados()[2].texto, telegram::textos::DEMASIADOS_INTENTOS);
    EXPECT_EQ(bot->enviados()[3].texto, telegram::textos::DEMASIADOS_INTENTOS);
    // A "hola" is no try at a code.
    bot->empujar(112, "hola");
    bot->empujar(112, "hola");
    bot->empujar(112, "hola");
    enviados(7);
    EXPECT_EQ(bot->enviados()[6].texto, telegram::textos::PRIVADO_LARGO);
    // Ten wrong tries in all draw a new code.
    for (std::int64_t chat : {201, 202, 203})
        for (int i = 0; i < 2; ++i) bot->empujar(chat, "99999" + std::to_string(i));
    bot->empujar(204, "123123");
    enviados(14);
    ASSERT_TRUE(estado->codigo);
    EXPECT_NE(estado->codigo->texto, "042317");
    EXPECT_EQ(estado->codigo->texto.size(), 6u);
    EXPECT_EQ(estado->codigo->fallos, 0u);
    EXPECT_EQ(eventos[eventos.size() - 2]["tipo"], "codigo");

    // The new code expires after ten minutes: then it does not link either.
    const std::string nuevo = estado->codigo->texto;
    reloj += telegram::kVidaCodigo;
    bot->empujar(300, nuevo);
    enviados(15);
    EXPECT_EQ(bot->enviados()[14].texto, telegram::textos::CODIGO_CADUCADO);
    EXPECT_NE(estado->codigo->texto, nuevo);
    EXPECT_FALSE(obs::leer_ajustes_telegram(ajustes())->chatId);
    bot->empujar(300, "/vincular" + estado->codigo->texto);
    enviados(16);
    EXPECT_EQ(bot->enviados()[15].texto, telegram::textos::VINCULADO);
}

TEST_F(BucleTelegram, UnMensajeTomadoNoVuelveTrasReiniciar) {
    // The conversation stops the loop while it answers: the next poll, which
    // would confirm the update to Telegram, never goes out.
    conversar = [this](std::string t) {
        if (parada || estado->tarea.llena()) {
            parada = estado->tarea.sacar();
            obs::parar_tarea(*parada);
        }
        return eco(&llamadas, std::move(t));
    };
    arrancar(111);
    const std::int64_t id = bot->empujar(111, "sí");
    enviados(1);
    prueba::hasta([&] { return !parada->tarea_viva(); });
    parada.reset();
    EXPECT_EQ(bot->pendientes(), 1u);  // Telegram would hand it out again
    ASSERT_EQ(bot->pedidos_de("getUpdates").size(), 1u);
    EXPECT_EQ(bot->pedidos_de("getUpdates")[0].consulta, "offset=0&timeout=1&allowed_updates=%5B%22message%22%5D");
    EXPECT_EQ(obs::leer_offset_telegram(offset()), id + 1);

    // A new run, also of a program started again (only the file is left).
    conversar = [this](std::string t) { return eco(&llamadas, std::move(t)); };
    estado->offset.reset();
    arrancar(111);
    prueba::hasta([&] { return bot->pedidos_de("getUpdates").size() >= 3; });
    EXPECT_EQ(bot->pedidos_de("getUpdates")[1].parametros["offset"], std::to_string(id + 1));
    EXPECT_EQ(llamadas, 1);
    EXPECT_EQ(bot->pendientes(), 0u);

    // Ids may start again lower after a long quiet: the offset follows the
    // last update of each answer, not the largest ever seen.
    bot->saltar_a(5);
    bot->empujar(111, "otra");
    enviados(2);
    prueba::hasta([&] { return estado->offset == 6; });
    bot->empujar(111, "y otra");
    enviados(3);
    EXPECT_EQ(llamadas, 3);
}

TEST_F(BucleTelegram, UnTokenRechazadoAlSondearTerminaLaCorrida) {
    bot->fallar("getUpdates", {401, "Unauthorized"});
    arrancar(111);
    prueba::hasta([&] { return !estado->tarea.llena(); });
    ASSERT_EQ(eventos.size(), 2u);
    EXPECT_EQ(eventos[1], json({{"tipo", "caido"}, {"motivo", telegram::textos::TOKEN_MALO}}));
    EXPECT_EQ(bot->pedidos_de("getUpdates").size(), 1u);
}

TEST_F(BucleTelegram, UnTokenMaloAlEmpezarTerminaSinSondear) {
    arrancar(111, "042317", "123456:" + std::string(35, 'q'));
    prueba::hasta([&] { return !estado->tarea.llena(); });
    EXPECT_EQ(tipos(), std::vector<std::string>{"caido"});
    EXPECT_EQ(eventos[0]["motivo"], telegram::textos::TOKEN_MALO);
    EXPECT_TRUE(bot->pedidos_de("getUpdates").empty());
}

TEST_F(BucleTelegram, EsperasConflictosYRespuestasRaras) {
    bot->fallar("getUpdates", {429, "Too Many Requests: retry after 4", 4});
    bot->poner_webhook(true);
    arrancar(111);
    // The flood wait first, then the webhook is cleared once and polling goes on.
    prueba::hasta([&] { return bot->pedidos_de("deleteWebhook").size() == 1; });
    bot->fallar("getUpdates", {409, "Conflict: terminated by other getUpdates request; make sure that only one bot instance is running"});
    bot->raro("getUpdates", prueba::BotFalso::Modo::NoJson);
    prueba::hasta([&] { return eventos.size() >= 4; });
    bot->empujar(111, "hola");
    enviados(1);
    const std::vector<std::string> esperados{"escuchando", "caido", "caido", "caido"};
    const auto t = tipos();
    EXPECT_EQ(std::vector<std::string>(t.begin(), t.begin() + 4), esperados);
    EXPECT_EQ(eventos[1]["motivo"], "Telegram: Too Many Requests: retry after 4");
    // A scripted odd answer comes before a scripted error in the fake.
    EXPECT_EQ(eventos[2]["motivo"], telegram::textos::RARO);
    EXPECT_EQ(eventos[3]["motivo"], telegram::textos::OTRO_LECTOR);
    EXPECT_EQ(bot->pedidos_de("deleteWebhook").size(), 1u);
    for (const auto& e : eventos) EXPECT_EQ(e.dump().find(TOKEN), std::string::npos) << e;
}

TEST_F(BucleTelegram, UnaParadaCortaElSondeoEnVuelo) {
    arrancar(111);
    prueba::hasta([&] { return bot->sondeos_en_espera() == 1; });
    parada = estado->tarea.sacar();
    obs::parar_tarea(*parada);
    prueba::hasta([&] { return !parada->tarea_viva(); }, 2s);
    EXPECT_EQ(tipos(), std::vector<std::string>{"escuchando"});
}

TEST(TelegramEsperas, CrecenHastaUnMinuto) {
    using telegram::espera_tras;
    EXPECT_EQ(espera_tras(1, 5s), 5s);
    EXPECT_EQ(espera_tras(5, 5s), 25s);
    EXPECT_EQ(espera_tras(12, 5s), 60s);
    EXPECT_EQ(espera_tras(40, 5s), 60s);
}

TEST(TelegramCliente, EnviarCuentaSoloLoQueTelegramAcepto) {
    prueba::asegurar_aplicacion();
    prueba::BotFalso bot(TOKEN, 10ms);
    auto enviar = [&](std::int64_t chat, std::string texto) {
        return prueba::correr(telegram::enviar_mensaje(bot.base(), TOKEN, chat, std::move(texto)));
    };
    EXPECT_TRUE(enviar(111, "hola").ok());
    bot.bloquear(222);
    EXPECT_EQ(enviar(222, "hola").error(), telegram::textos::BLOQUEADO);
    EXPECT_EQ(enviar(111, "  ").error(), "Telegram: Bad Request: message text is empty");
    // ok:false under a 200 is no delivery.
    bot.fallar("sendMessage", {200, "Bad Request: odd"});
    EXPECT_FALSE(enviar(111, "hola").ok());
    // A flood wait is waited out once, exactly.
    bot.fallar("sendMessage", {429, "Too Many Requests: retry after 1", 1});
    EXPECT_TRUE(enviar(111, "tras la espera").ok());
    bot.fallar("sendMessage", {429, "Too Many Requests: retry after 90", 90});
    EXPECT_EQ(enviar(111, "x").error(), telegram::textos::ESPERA_LARGA);
    bot.raro("sendMessage", prueba::BotFalso::Modo::Cortar);
    EXPECT_EQ(enviar(111, "x").error(), telegram::textos::NO_CONTESTA);

    std::string caras;
    for (int i = 0; i < 3000; ++i) caras += "\xF0\x9F\x98\x80";
    EXPECT_TRUE(enviar(111, caras).ok());
    EXPECT_EQ(bot.enviados().back().texto.size(), 2048u * 4);
    EXPECT_EQ(bot.enviados().back().texto, telegram::cortar_utf16(caras, 4096));
}

TEST(TelegramCliente, NombreDelBotYSusFallos) {
    prueba::asegurar_aplicacion();
    prueba::BotFalso bot(TOKEN, 10ms);
    auto nombre = [&](std::string token) { return prueba::correr(telegram::nombre_bot(bot.base(), std::move(token))); };
    EXPECT_EQ(*nombre(TOKEN), "mi_bot");
    EXPECT_EQ(nombre("123456:" + std::string(35, 'q')).error(), telegram::textos::TOKEN_MALO);
    bot.raro("getMe", prueba::BotFalso::Modo::NoJson);
    EXPECT_EQ(nombre(TOKEN).error(), telegram::textos::RARO);
    bot.raro("getMe", prueba::BotFalso::Modo::Cortar);
    EXPECT_EQ(nombre(TOKEN).error(), telegram::textos::NO_CONTESTA);
    bot.sin_nombre();
    EXPECT_EQ(*nombre(TOKEN), "tu bot");
    EXPECT_EQ(prueba::correr(telegram::nombre_bot("http://127.0.0.1:1", TOKEN)).error(), telegram::textos::NO_CONTESTA);
}

}  // namespace
