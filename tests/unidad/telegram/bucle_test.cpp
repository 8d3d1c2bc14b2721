// The update loop against a fake Bot API on loopback: linking with the code,
// who is obeyed, the offset across restarts, and each answer of Telegram
// that is not a plain success.

#include "telegram/bucle.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <limits>

#include "fakes/telegram/bot_falso.hpp"
#include "lib/panico.hpp"
#include "obs/ajustes_telegram.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/tarea.hpp"
#include "telegram/cliente.hpp"

namespace unidad_telegram_bucle_test {

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

const std::string TOKEN = "123456:ABC-DEF1234ghIkl-zyx57W2v1u123ew11";

QCoro::Task<std::string> eco(int* llamadas, std::string texto) {
    ++*llamadas;
    co_return "eco: " + texto;
}

// The loop's sleep in tests: each wait it asks for is written down, and slept
// for at most `tope` (still cut short by a stop).
QCoro::Task<bool> dormir_anotado(std::vector<std::chrono::milliseconds>* esperas, std::chrono::milliseconds tope,
                                 const obs::Escucha* escucha, std::chrono::milliseconds t) {
    esperas->push_back(t);
    co_return co_await escucha->dormir(std::min(t, tope));
}

json update_de(std::int64_t id, std::int64_t chat, std::string texto) {
    return {{"update_id", id},
            {"message", {{"message_id", id}, {"from", {{"id", chat}}}, {"chat", {{"id", chat}, {"type", "private"}}},
                         {"date", 1718000000}, {"text", std::move(texto)}}}};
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
    std::chrono::milliseconds piso = 1ms;
    int espera = 1;
    // Set: the loop's waits are written down and cut to this.
    std::optional<std::chrono::milliseconds> anotar;
    std::vector<std::chrono::milliseconds> esperas;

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
                            [this] { return reloj; }, 10ms, 10ms, espera,
                            [this](const telegram::EventoTelegram& e) { eventos.push_back(telegram::evento_en_json(e)); },
                            piso};
        if (anotar)
            in.dormir = [this, tope = *anotar](const obs::Escucha& e, std::chrono::milliseconds t) {
                return dormir_anotado(&esperas, tope, &e, t);
            };
        lib::lanzar(telegram::escuchar(std::move(in)));
    }
    void parar() {
        if (estado->tarea.llena()) parada = estado->tarea.sacar();
        if (!parada) return;
        obs::parar_tarea(*parada);
        prueba::hasta([&] { return !parada->tarea_viva(); });
        parada.reset();
    }
    // Waits until every update pushed was handled: Telegram drops them only
    // once a later poll confirms them.
    void atendido() {
        prueba::hasta([&] { return bot->pendientes() == 0; });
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
    std::size_t cuantos(const std::string& tipo) const {
        std::size_t n = 0;
        for (const auto& e : eventos) n += e["tipo"] == tipo;
        return n;
    }
    std::vector<std::string> textos_a(std::int64_t chat) const {
        std::vector<std::string> v;
        for (const auto& e : bot->enviados())
            if (e.chat == chat) v.push_back(e.texto);
        return v;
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
    // a photo from the linked chat (no answer at all). Strangers raise one
    // `intruso` event in ten seconds.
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
    const std::vector<std::string> esperados{"escuchando", "intruso", "vinculado", "mensaje",
                                             "mensaje",    "mensaje", "mensaje"};
    EXPECT_EQ(tipos(), esperados);
    EXPECT_EQ(eventos[2], json::parse(R"({"tipo":"vinculado","chat_id":111})"));
}

TEST_F(BucleTelegram, CodigosEquivocadosYCaducadosTraenUnCodigoNuevo) {
    arrancar(std::nullopt);
    // Three wrong codes close the chat, the right one included; a chat that
    // is turned away hears it once a run.
    for (const char* t : {"000001", "000002", "000003", "042317"}) bot->empujar(111, t);
    atendido();
    EXPECT_FALSE(obs::leer_ajustes_telegram(ajustes())->chatId);
    EXPECT_EQ(textos_a(111), std::vector<std::string>{std::string(telegram::textos::PRIVADO_LARGO)});
    // A "hola" is no try at a code.
    for (int i = 0; i < 3; ++i) bot->empujar(112, "hola");
    atendido();
    EXPECT_EQ(textos_a(112), std::vector<std::string>{std::string(telegram::textos::PRIVADO_LARGO)});
    // Ten wrong tries in all draw a new code.
    for (std::int64_t chat : {201, 202, 203})
        for (int i = 0; i < 2; ++i) bot->empujar(chat, "99999" + std::to_string(i));
    bot->empujar(204, "123123");
    atendido();
    ASSERT_TRUE(estado->codigo);
    EXPECT_NE(estado->codigo->texto, "042317");
    EXPECT_EQ(estado->codigo->texto.size(), 6u);
    EXPECT_EQ(estado->codigo->fallos, 0u);
    EXPECT_EQ(cuantos("codigo"), 1u);

    // The new code expires after ten minutes: then it does not link either.
    const std::string nuevo = estado->codigo->texto;
    reloj += telegram::kVidaCodigo;
    bot->empujar(300, nuevo);
    atendido();
    EXPECT_EQ(textos_a(300), std::vector<std::string>{std::string(telegram::textos::CODIGO_CADUCADO)});
    EXPECT_NE(estado->codigo->texto, nuevo);
    EXPECT_FALSE(obs::leer_ajustes_telegram(ajustes())->chatId);
    bot->empujar(300, "/vincular" + estado->codigo->texto);
    prueba::hasta([&] { return textos_a(300).size() == 2; });
    EXPECT_EQ(textos_a(300)[1], telegram::textos::VINCULADO);
}

// The block of a chat that sent three wrong codes used to end with the run:
// stopping and starting the bot gave it three more tries at the same code.
TEST_F(BucleTelegram, ElCierreDeUnChatDuraLoQueSuCodigo) {
    arrancar(std::nullopt);
    for (const char* t : {"000001", "000002", "000003"}) bot->empujar(111, t);
    atendido();
    parar();
    arrancar(std::nullopt);
    bot->empujar(111, "042317");
    atendido();
    EXPECT_FALSE(obs::leer_ajustes_telegram(ajustes())->chatId);
    EXPECT_EQ(textos_a(111), (std::vector<std::string>{std::string(telegram::textos::PRIVADO_LARGO),
                                                       std::string(telegram::textos::DEMASIADOS_INTENTOS)}));
    // Once that code's life is over, the chat may link with the code on offer.
    parar();
    reloj += telegram::kVidaCodigo;
    arrancar(std::nullopt);
    bot->empujar(111, "042317");
    prueba::hasta([&] { return textos_a(111).size() == 3; });
    EXPECT_EQ(textos_a(111)[2], telegram::textos::VINCULADO);
    EXPECT_EQ(obs::leer_ajustes_telegram(ajustes())->chatId, 111);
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

    // Ids may start again lower after a long quiet, and Telegram then serves
    // its queue whatever the offset says: the same old update twice is
    // followed.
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
    const std::vector<std::string> esperados{"escuchando", "esperando", "caido", "caido"};
    const auto t = tipos();
    EXPECT_EQ(std::vector<std::string>(t.begin(), t.begin() + 4), esperados);
    // Flood control is no failure: the streamer is told until when.
    EXPECT_EQ(eventos[1], json({{"tipo", "esperando"}, {"hasta", reloj + 4}}));
    EXPECT_EQ(bot->prematuras("getUpdates"), 0u);
    // A scripted odd answer comes before a scripted error in the fake.
    EXPECT_EQ(eventos[2]["motivo"], telegram::textos::RARO);
    EXPECT_EQ(eventos[3]["motivo"], telegram::textos::OTRO_LECTOR);
    EXPECT_EQ(bot->pedidos_de("deleteWebhook").size(), 1u);
    for (const auto& e : eventos) EXPECT_EQ(e.dump().find(TOKEN), std::string::npos) << e;
}

TEST_F(BucleTelegram, UnaParadaCortaElSondeoEnVuelo) {
    // A poll the fake holds for ten minutes: only the stop, or the client's
    // own time limit, can end it. The run must be over well before that limit.
    bot = std::make_unique<prueba::BotFalso>(TOKEN, 10min);
    arrancar(111);
    prueba::hasta([&] { return bot->sondeos_en_espera() == 1; });
    parada = estado->tarea.sacar();
    obs::parar_tarea(*parada);
    prueba::hasta([&] { return !parada->tarea_viva(); }, telegram::kLimite / 2);
    EXPECT_EQ(tipos(), std::vector<std::string>{"escuchando"});
}

// The fake refuses every call made before a flood wait is over, as Telegram
// does. The bot used to forget a wait it did not wait out: the next answer,
// and any stranger's, went to Telegram inside it and earned a fresh refusal.
TEST_F(BucleTelegram, UnaEsperaDeTelegramNoSeAdelanta) {
    arrancar(111);
    // A short wait: the answer goes out once it is over, not before.
    bot->fallar("sendMessage", {429, "Too Many Requests: retry after 3", 3});
    bot->empujar(111, "uno");
    enviados(1);
    EXPECT_EQ(bot->enviados()[0].texto, "eco: uno");
    // A long one drops the answer, and nothing goes to Telegram until it ends.
    bot->fallar("sendMessage", {429, "Too Many Requests: retry after 900", 900});
    bot->empujar(111, "dos");
    prueba::hasta([&] { return bot->pedidos_de("sendMessage").size() == 3; });
    bot->empujar(111, "tres");
    bot->empujar(222, "hola");
    atendido();
    EXPECT_EQ(llamadas, 3);
    EXPECT_EQ(bot->pedidos_de("sendMessage").size(), 3u);
    EXPECT_EQ(bot->prematuras("sendMessage"), 0u);
}

// getUpdates answered 429 with retry_after 10^9 (the bot never polled again),
// 9.2·10^15 (it spun) or INT64_MAX (it overflowed): an hour at most.
TEST_F(BucleTelegram, UnaEsperaDesmesuradaSeCortaAUnaHora) {
    anotar = 1ms;
    for (const std::int64_t reintentar :
         {std::int64_t{1'000'000'000}, std::int64_t{9'200'000'000'000'000}, std::numeric_limits<std::int64_t>::max()}) {
        bot = std::make_unique<prueba::BotFalso>(TOKEN, 10ms);
        eventos.clear();
        esperas.clear();
        bot->fallar("getUpdates", {429, "Too Many Requests: retry after " + std::to_string(reintentar), reintentar});
        arrancar(111);
        // Telegram keeps refusing the early polls (the waits here are cut
        // short), and the bot keeps waiting its hour each time.
        prueba::hasta([&] { return cuantos("esperando") >= 3; });
        parar();
        for (const auto& e : eventos)
            if (e["tipo"] == "esperando") {
                EXPECT_EQ(e["hasta"], reloj + 3600) << reintentar;
            }
        EXPECT_EQ(cuantos("caido"), 0u) << reintentar;
        EXPECT_EQ(static_cast<std::size_t>(std::count(esperas.begin(), esperas.end(), 3600 * 10ms)),
                  cuantos("esperando"))
            << reintentar;
        for (auto t : esperas) {
            EXPECT_GE(t.count(), 0) << reintentar;
            EXPECT_LE(t, 3600 * 10ms) << reintentar;
        }
    }
}

// An API that answered an empty result at once got 4,067 polls in 8 s.
TEST_F(BucleTelegram, UnServidorQueContestaEnSeguidaNoHaceGirarElBucle) {
    piso = 50ms;
    espera = 0;  // the fake answers at once
    const auto inicio = std::chrono::steady_clock::now();
    arrancar(111);
    prueba::hasta([&] { return bot->pedidos_de("getUpdates").size() >= 5; });
    EXPECT_GE(std::chrono::steady_clock::now() - inicio, 4 * 50ms);
}

// Ten strangers whose answers met a flood wait each held the owner's answer
// for that wait (ten minutes at 60 s): now a stranger's answer is dropped,
// never waited for.
TEST_F(BucleTelegram, LosExtranosNoDetienenAlDueno) {
    anotar = 1h;
    arrancar(111);
    bot->fallar("sendMessage", {429, "Too Many Requests: retry after 30", 30});
    for (std::int64_t chat = 201; chat <= 210; ++chat) bot->empujar(chat, "hola");
    bot->empujar(111, "hola");
    enviados(1);
    EXPECT_EQ(bot->enviados()[0].texto, "eco: hola");
    std::chrono::milliseconds esperado{0};
    for (auto t : esperas)
        if (t > piso) esperado += t;
    EXPECT_LE(esperado, 30 * 10ms);
    EXPECT_EQ(bot->pedidos_de("sendMessage").size(), 2u);  // 201's answer, refused; the owner's
    EXPECT_EQ(bot->prematuras("sendMessage"), 0u);

    // One answer per chat and run, twenty a minute in all (201's refused one
    // counts), and one `intruso` event in ten seconds.
    for (std::int64_t chat = 301; chat <= 330; ++chat) {
        bot->empujar(chat, "hola");
        bot->empujar(chat, "otra vez");
    }
    atendido();
    EXPECT_EQ(bot->enviados().size(), 1u + 19u);
    for (std::int64_t chat = 301; chat <= 319; ++chat) EXPECT_EQ(textos_a(chat).size(), 1u) << chat;
    EXPECT_EQ(cuantos("intruso"), 1u);
    reloj += 60;
    bot->empujar(330, "hola");
    bot->empujar(301, "hola");
    prueba::hasta([&] { return bot->enviados().size() == 21; });
    EXPECT_EQ(bot->enviados().back().chat, 330);
    EXPECT_EQ(cuantos("intruso"), 2u);
}

// 10,000 strangers in one poll rewrote telegram-offset, answered and raised
// an event each, and kept the owner waiting behind them.
TEST_F(BucleTelegram, DiezMilExtranosEnUnSondeo) {
    std::vector<std::int64_t> offset_al_contestar;
    conversar = [this, &offset_al_contestar](std::string t) {
        offset_al_contestar.push_back(obs::leer_offset_telegram(offset()));
        return eco(&llamadas, std::move(t));
    };
    json lista = json::array();
    for (std::int64_t i = 0; i < 10000; ++i) lista.push_back(update_de(2000 + i, 50000 + i, "hola"));
    lista.push_back(update_de(12000, 111, "¿estoy en directo?"));
    bot->contestar("getUpdates", prueba::ok_bot(lista));
    arrancar(111);
    enviados(21);
    prueba::hasta([&] { return textos_a(111).size() == 1; });
    // The whole poll was taken on before the first update was handled.
    EXPECT_EQ(offset_al_contestar, std::vector<std::int64_t>{12001});
    EXPECT_EQ(bot->enviados().size(), 21u);
    EXPECT_EQ(cuantos("intruso"), 1u);
}

// A broken server moved the saved offset back (19 → 6) or past the largest
// integer (to −9223372036854775808, which asks for old updates again).
TEST_F(BucleTelegram, UnServidorRotoNoMueveElOffsetAtras) {
    std::vector<std::int64_t> offset_al_contestar;
    conversar = [this, &offset_al_contestar](std::string t) {
        offset_al_contestar.push_back(obs::leer_offset_telegram(offset()));
        return eco(&llamadas, std::move(t));
    };
    bot->contestar("getUpdates", prueba::ok_bot(json::array({update_de(18, 111, "a")})));
    bot->contestar("getUpdates",
                   prueba::ok_bot(json::array({update_de(std::numeric_limits<std::int64_t>::max(), 111, "b")})));
    bot->contestar("getUpdates", prueba::ok_bot(json::array({update_de(5, 111, "c")})));
    arrancar(111);
    prueba::hasta([&] { return bot->pedidos_de("getUpdates").size() >= 4; });
    EXPECT_EQ(estado->offset, 19);
    bot->empujar(111, "d");
    enviados(2);
    EXPECT_EQ(bot->enviados()[0].texto, "eco: a");
    EXPECT_EQ(bot->enviados()[1].texto, "eco: d");
    EXPECT_EQ(offset_al_contestar, (std::vector<std::int64_t>{19, 1001}));
    for (const auto& p : bot->pedidos_de("getUpdates")) EXPECT_NE(p.parametros["offset"].get<std::string>()[0], '-');
}

// A channel post or an edit was turned away with a POST to chat_id 0.
TEST_F(BucleTelegram, UnaPublicacionDeCanalOUnaEdicionNoSeContestan) {
    for (const std::optional<std::int64_t> chat : {std::optional<std::int64_t>(111), std::optional<std::int64_t>()}) {
        bot = std::make_unique<prueba::BotFalso>(TOKEN, 10ms);
        estado = std::make_shared<telegram::EstadoTelegram>();
        std::filesystem::remove(offset());
        eventos.clear();
        arrancar(chat);
        bot->empujar_update({{"channel_post",
                              {{"message_id", 1}, {"chat", {{"id", -1001234567890}, {"type", "channel"}}},
                               {"date", 1718000000}, {"text", "042317"}}}});
        bot->empujar_update({{"edited_message",
                              {{"message_id", 2}, {"from", {{"id", 111}}}, {"chat", {{"id", 111}, {"type", "private"}}},
                               {"date", 1718000000}, {"edit_date", 1718000001}, {"text", "042317"}}}});
        bot->empujar(333, "hola");
        enviados(1);
        atendido();
        EXPECT_EQ(bot->pedidos_de("sendMessage").size(), 1u);
        EXPECT_EQ(bot->enviados()[0].chat, 333);
        EXPECT_EQ(cuantos("intruso"), 1u);
        parar();
    }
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
    bot.raro("sendMessage", prueba::BotFalso::Modo::Cortar);
    EXPECT_EQ(enviar(111, "x").error(), telegram::textos::NO_CONTESTA);
    // A flood wait is waited out once, and the fake refuses any call inside it.
    bot.fallar("sendMessage", {429, "Too Many Requests: retry after 1", 1});
    EXPECT_TRUE(enviar(111, "tras la espera").ok());
    EXPECT_EQ(bot.prematuras("sendMessage"), 0u);

    std::string caras;
    for (int i = 0; i < 3000; ++i) caras += "\xF0\x9F\x98\x80";
    EXPECT_TRUE(enviar(111, caras).ok());
    EXPECT_EQ(bot.enviados().back().texto.size(), 2048u * 4);
    EXPECT_EQ(bot.enviados().back().texto, telegram::cortar_utf16(caras, 4096));

    bot.fallar("sendMessage", {429, "Too Many Requests: retry after 90", 90});
    EXPECT_EQ(enviar(111, "x").error(), telegram::textos::ESPERA_LARGA);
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

}  // namespace unidad_telegram_bucle_test
