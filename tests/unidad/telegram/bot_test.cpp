// Starting, stopping and forgetting the bot, and its status, with the fake
// Bot API on loopback.

#include "telegram/bot.hpp"

#include <gtest/gtest.h>

#include "fakes/telegram/bot_falso.hpp"
#include "obs/ajustes_telegram.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/tarea.hpp"

namespace unidad_telegram_bot_test {

using namespace std::chrono_literals;
using Json = nlohmann::json;

namespace {

const std::string TOKEN = "123456:ABC-DEF1234ghIkl-zyx57W2v1u123ew11";

class BotTelegram : public unidad::CarpetaTemporal {
protected:
    std::unique_ptr<prueba::BotFalso> falso;
    telegram::Bot bot;

    void SetUp() override {
        // The base goes first because the paths below are built on its dir.
        CarpetaTemporal::SetUp();
        prueba::asegurar_aplicacion();
        // The 10 ms is how long the fake holds a poll that has nothing to deliver.
        falso = std::make_unique<prueba::BotFalso>(TOKEN, 10ms);
        bot.estado = std::make_shared<telegram::EstadoTelegram>();
        bot.ajustes = dir / "telegram.json";
        bot.ruta_offset = dir / "telegram-offset";
        bot.base = falso->base();
        bot.ahora = [] { return std::uint64_t{5000}; };
        bot.paso = 10ms;
        // Waits counted in seconds run a hundred times faster: a wait of 4 seconds takes 40 ms.
        // The Unix clock above is separate and does not move.
        bot.segundo = 10ms;
        bot.espera = 1;
        bot.avisar = [](const telegram::EventoTelegram&) {};
    }
    void TearDown() override {
        // The order matters: take the run out of its slot, ask it to stop, then wait until it has
        // really ended. The loop works with files in dir and talks to the fake, so neither may go
        // away while it is alive. The slot is empty when a test never started the bot or has
        // already stopped it.
        auto p = bot.estado->tarea.sacar();
        if (p) {
            obs::parar_tarea(*p);
            prueba::hasta([&] { return !p->tarea_viva(); });
        }
        CarpetaTemporal::TearDown();
    }
    // Goes through text to get a value that can be read by key and compared without regard to key
    // order; the tests that compare dump() directly also fix the order of the fields.
    Json estado() { return Json::parse(prueba::correr(telegram::estado_bot(bot)).dump()); }
};

TEST_F(BotTelegram, SinAjustesNadaArrancaYElEstadoLoDice) {
    EXPECT_EQ(prueba::correr(telegram::encender(bot)).error(), telegram::textos::SIN_TOKEN);
    EXPECT_EQ(prueba::correr(telegram::estado_bot(bot)).dump(),
              R"({"configurado":false,"bot":null,"vinculado":false,"encendido":false,"codigo":null,"vence":null,"mensajes":[],"espera":null})");
    // A plain settings file reads as none.
    ASSERT_TRUE(lib::escribir_archivo_atomico(bot.ajustes, "{\"token\":\"x\",\"bot\":\"b\",\"encendido\":true}").ok());
    EXPECT_FALSE(estado()["configurado"]);
    EXPECT_EQ(prueba::correr(telegram::olvidar(bot)).dump(),
              R"({"configurado":false,"bot":null,"vinculado":false,"encendido":false,"codigo":null,"vence":null,"mensajes":[],"espera":null})");
}

TEST_F(BotTelegram, GuardarElTokenMiraSuFormaYPreguntaATelegram) {
    // The bad tokens are empty, have four digits before the colon, have 29 characters after it, or
    // contain a blank. They are refused by shape alone, so the fake must see no request.
    for (const std::string& malo : std::vector<std::string>{"", "1234:" + std::string(30, 'a'), "12345:" + std::string(29, 'a'), "12345:aa aa"}) {
        EXPECT_EQ(prueba::correr(telegram::guardar_token(bot, malo)).error(), telegram::textos::TOKEN_FORMA) << malo;
    }
    EXPECT_TRUE(falso->pedidos().empty());
    // This one has a valid shape, so it gets as far as Telegram, which does not know it; nothing
    // may be saved then.
    EXPECT_EQ(prueba::correr(telegram::guardar_token(bot, "123456:" + std::string(35, 'q'))).error(),
              telegram::textos::TOKEN_MALO);
    EXPECT_FALSE(obs::leer_ajustes_telegram(bot.ajustes));

    // Blanks and line ends around a pasted token are trimmed, and the file must hold the bare
    // token.
    auto r = prueba::correr(telegram::guardar_token(bot, "  " + TOKEN + "\n"));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->dump(), R"({"configurado":true,"bot":"mi_bot","vinculado":false,"encendido":false,"codigo":null,"vence":null,"mensajes":[],"espera":null})");
    EXPECT_EQ(obs::leer_ajustes_telegram(bot.ajustes), (obs::AjustesTelegram{TOKEN, "mi_bot", std::nullopt, false}));
}

TEST_F(BotTelegram, EncenderDaUnCodigoQueNoCambiaHastaApagar) {
    ASSERT_TRUE(obs::escribir_ajustes_telegram(bot.ajustes, {TOKEN, "mi_bot", std::nullopt, false}).ok());
    auto r = prueba::correr(telegram::encender(bot));
    ASSERT_TRUE(r.ok()) << r.error();
    const Json a = Json::parse(r->dump());
    EXPECT_TRUE(a["encendido"]);
    ASSERT_TRUE(a["codigo"].is_string());
    EXPECT_EQ(a["codigo"].get<std::string>().size(), 6u);
    EXPECT_EQ(a["vence"], 5000 + 600);
    EXPECT_TRUE(obs::leer_ajustes_telegram(bot.ajustes)->encendido);
    // On again: same status, same code.
    EXPECT_EQ(Json::parse(prueba::correr(telegram::encender(bot))->dump()), a);
    // The code shown by the status is replaced once it has expired.
    bot.ahora = [] { return std::uint64_t{5600}; };
    // The code was issued at 5000 and its vence is 5600, so at exactly 5600 it no longer counts as
    // valid.
    EXPECT_NE(estado()["codigo"], a["codigo"]);
    // While Telegram makes the bot wait, the status says until when; not
    // once that moment has passed.
    bot.estado->espera = 9200;
    // The clock now reads 5600: a wait until 9200 is still ahead, while one that ends at 5600 is
    // over and shows as null.
    EXPECT_EQ(estado()["espera"], 9200);
    bot.estado->espera = 5600;
    EXPECT_TRUE(estado()["espera"].is_null());

    const Json apagado = Json::parse(prueba::correr(telegram::apagar(bot)).dump());
    EXPECT_FALSE(apagado["encendido"]);
    EXPECT_TRUE(apagado["codigo"].is_null());
    EXPECT_FALSE(obs::leer_ajustes_telegram(bot.ajustes)->encendido);
    // Off twice: the same answer, the file still off.
    EXPECT_EQ(Json::parse(prueba::correr(telegram::apagar(bot)).dump()), apagado);
}

TEST_F(BotTelegram, ConUnChatVinculadoNoHayCodigo) {
    ASSERT_TRUE(obs::escribir_ajustes_telegram(bot.ajustes, {TOKEN, "mi_bot", 111, false}).ok());
    const Json a = Json::parse(prueba::correr(telegram::encender(bot))->dump());
    EXPECT_TRUE(a["vinculado"]);
    EXPECT_TRUE(a["encendido"]);
    // A code serves only to link a chat, and the settings already name one.
    EXPECT_TRUE(a["codigo"].is_null());
    // A new token drops the chat while the bot keeps running.
    const Json b = Json::parse(prueba::correr(telegram::guardar_token(bot, TOKEN))->dump());
    EXPECT_TRUE(b["encendido"]);
    EXPECT_FALSE(b["vinculado"]);
    const Json c = Json::parse(prueba::correr(telegram::olvidar(bot)).dump());
    EXPECT_FALSE(c["configurado"]);
    EXPECT_FALSE(c["encendido"]);
    EXPECT_FALSE(std::filesystem::exists(bot.ajustes));
}

TEST_F(BotTelegram, UnaEscrituraFallidaNoDejaElBotMarcadoSinBucle) {
    ASSERT_TRUE(obs::escribir_ajustes_telegram(bot.ajustes, {TOKEN, "mi_bot", std::nullopt, false}).ok());
    // Replaces just the writer the bot uses; the settings above were saved directly and stay
    // readable, so encender gets as far as its own write and fails there.
    bot.escribir = [](const std::filesystem::path&, const obs::AjustesTelegram&) -> lib::Resultado<void> {
        return lib::falla("No space left on device (os error 28)");
    };
    EXPECT_EQ(prueba::correr(telegram::encender(bot)).error(), "No space left on device (os error 28)");
    // The slot is what marks the bot as running. Left filled after the failure, it would stand for
    // a run that has no loop behind it.
    EXPECT_FALSE(bot.estado->tarea.llena());
    EXPECT_FALSE(estado()["encendido"]);
    EXPECT_TRUE(falso->pedidos().empty());
}

TEST_F(BotTelegram, ArrancarAlInicioSoloCuandoElArchivoLoDice) {
    telegram::arrancar_bot_al_inicio(bot);
    // The start is not awaited, so the queued events have to run before an empty slot proves
    // anything.
    prueba::vaciar_eventos();
    EXPECT_FALSE(bot.estado->tarea.llena());
    ASSERT_TRUE(obs::escribir_ajustes_telegram(bot.ajustes, {TOKEN, "mi_bot", 111, false}).ok());
    telegram::arrancar_bot_al_inicio(bot);
    prueba::vaciar_eventos();
    EXPECT_FALSE(bot.estado->tarea.llena());
    ASSERT_TRUE(obs::escribir_ajustes_telegram(bot.ajustes, {TOKEN, "mi_bot", 111, true}).ok());
    telegram::arrancar_bot_al_inicio(bot);
    prueba::hasta([&] { return bot.estado->tarea.llena(); });
    // A filled slot shows only that a run was registered; a getUpdates request shows that its loop
    // is polling.
    prueba::hasta([&] { return !falso->pedidos_de("getUpdates").empty(); });
}

}  // namespace

}  // namespace unidad_telegram_bot_test
