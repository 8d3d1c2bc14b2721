/*
 * Checks the functions that sit between the bot and the Telegram Bot API, using literal inputs and
 * no network. A poll's query carries an offset, each update that comes back is read into a message
 * or refused, and elegir_updates then keeps the new ones and works out the next offset. That
 * offset moves back only when the same old first id comes twice running, which the caller
 * remembers between polls in an optional it passes in. The remaining tests cover token shape, text
 * cutting, API answers, linking codes, retry waits and the JSON form of events.
 */
#include "telegram/protocolo.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "telegram/cliente.hpp"

namespace unidad_telegram_protocolo_test {

using nlohmann::json;

// A valid token is 5 to 15 digits, one colon, and 30 to 60 letters, digits, underscores or
// hyphens. The cases sit on both sides of each limit: 29 and 61 characters fail where 30 and 60
// pass. In the "ñ" case, 28 letters plus its two UTF-8 bytes make 30 bytes, so the length is right
// and only the character is at fault.
TEST(TelegramProtocolo, FormaDelToken) {
    const std::string treinta(30, 'a');
    struct Caso {
        std::string token;
        bool valido;
    };
    for (const Caso& c : std::vector<Caso>{
             {"12345:" + treinta, true},
             {"123456789012345:" + std::string(60, '_'), true},
             {"123456:ABC-DEF1234ghIkl-zyx57W2v1u123ew11", true},
             {"1234:" + treinta, false},
             {"1234567890123456:" + treinta, false},
             {"12345:" + std::string(29, 'a'), false},
             {"12345:" + std::string(61, 'a'), false},
             {"1234a:" + treinta, false},
             {"12345:" + treinta + ":", false},
             {"12345:" + std::string(15, 'a') + " " + std::string(15, 'a'), false},
             {"12345:" + std::string(28, 'a') + "ñ", false},
             {"", false},
         })
        EXPECT_EQ(telegram::token_valido(c.token), c.valido) << c.token;
}

TEST(TelegramProtocolo, CorteEnUnidadesUtf16SinPartirUnPar) {
    // U+1F600 takes two UTF-16 units: 4096 units hold 2048 of them.
    std::string caras;
    for (int i = 0; i < 3000; ++i) caras += "\xF0\x9F\x98\x80";
    // 3000 faces need 6000 units, so the cut keeps 2048 faces. At four UTF-8 bytes each, that is
    // 8192 bytes.
    EXPECT_EQ(telegram::cortar_utf16(caras, 4096).size(), 2048u * 4);
    // One unit left over never takes half a pair.
    EXPECT_EQ(telegram::cortar_utf16("a\xF0\x9F\x98\x80", 2), "a");
    EXPECT_EQ(telegram::cortar_utf16(std::string(5000, 'x'), 4096), std::string(4096, 'x'));
    // The limit counts units, not bytes: this word is 7 bytes but 5 units, and text under the
    // limit comes back unchanged.
    EXPECT_EQ(telegram::cortar_utf16("ñandú", 4096), "ñandú");
    EXPECT_EQ(telegram::cortar_caracteres(std::string(300, 'a') + std::string(300, 'b'), 500).size(), 500u);
}

TEST(TelegramProtocolo, LeerUnUpdate) {
    const json bueno = json::parse(R"({"update_id":7,"message":{"from":{"id":111},
        "chat":{"id":111,"type":"private"},"text":"hola"}})");
    auto m = telegram::leer_update(bueno);
    ASSERT_TRUE(m);
    // The fields are the update id, the sender, the chat, whether the chat is private, and the
    // text.
    EXPECT_EQ(*m, (telegram::MensajeTelegram{7, 111, 111, true, "hola"}));

    // An update is refused when it is not an object or has no id that fits a signed 64-bit
    // integer: 1.5 is not whole, and 18446744073709551615 is 2^64 - 1. Without an id there is
    // nothing to move the offset by.
    EXPECT_FALSE(telegram::leer_update(json::array()));
    EXPECT_FALSE(telegram::leer_update(json::parse(R"({"update_id":1.5})")));
    EXPECT_FALSE(telegram::leer_update(json::parse(R"({"update_id":18446744073709551615})")));
    EXPECT_FALSE(telegram::leer_update(json::parse(R"({"message":{}})")));

    // An update without a message is still returned, with zeros and empty text. Its id has to
    // count towards the offset, or Telegram would deliver it again on every poll.
    auto sin = telegram::leer_update(json::parse(R"({"update_id":8})"));
    ASSERT_TRUE(sin);
    EXPECT_EQ(*sin, (telegram::MensajeTelegram{8, 0, 0, false, ""}));

    // Group chats have negative ids, so the id must stay signed. A photo without text gives an
    // empty text, not a refusal.
    auto grupo = telegram::leer_update(json::parse(R"({"update_id":9,"message":{"from":{"id":5},
        "chat":{"id":-100123,"type":"supergroup"},"photo":[]}})"));
    ASSERT_TRUE(grupo);
    EXPECT_EQ(grupo->chat_id, -100123);
    EXPECT_FALSE(grupo->privado);
    EXPECT_EQ(grupo->texto, "");

    // Incoming text is cut to 500 characters as it is read, so later code never sees the rest.
    json largo = bueno;
    largo["message"]["text"] = std::string(600, 'z');
    EXPECT_EQ(telegram::leer_update(largo)->texto, std::string(500, 'z'));
}

TEST(TelegramProtocolo, ContestacionesDelBotApi) {
    // There are two levels of result: the optional says whether the body could be read at all, and
    // entregada() whether the status and the ok field both report success.
    auto ok = telegram::leer_contestacion(200, R"({"ok":true,"result":[]})");
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->entregada());

    // A 200 that says ok:false, or an ok:true under an error status, is not sent.
    EXPECT_FALSE(telegram::leer_contestacion(200, R"({"ok":false,"error_code":400,"description":"x"})")->entregada());
    EXPECT_FALSE(telegram::leer_contestacion(502, R"({"ok":true})")->entregada());
    // The string "true" is not the boolean true, so it does not count as delivered.
    EXPECT_FALSE(telegram::leer_contestacion(200, R"({"ok":"true"})")->entregada());

    // The wait comes from the retry_after parameter of the answer, here 17 seconds.
    auto espera = telegram::leer_contestacion(
        429, R"({"ok":false,"error_code":429,"description":"Too Many Requests: retry after 17","parameters":{"retry_after":17}})");
    ASSERT_TRUE(espera);
    EXPECT_EQ(espera->codigo, 429);
    EXPECT_EQ(espera->reintentar, 17);
    EXPECT_EQ(espera->descripcion, "Too Many Requests: retry after 17");

    // An HTML error page is not JSON, and "[1]" is JSON but not an object. Both give an empty
    // optional, which differs from an answer that reports a failure.
    EXPECT_FALSE(telegram::leer_contestacion(502, "<html>Bad Gateway</html>"));
    EXPECT_FALSE(telegram::leer_contestacion(200, "[1]"));

    // Both conflicts carry code 409, so only the description can tell an active webhook from a
    // second program polling with the same bot.
    auto webhook = telegram::leer_contestacion(409, R"({"ok":false,"error_code":409,"description":"Conflict: can't use getUpdates method while webhook is active; use deleteWebhook to delete the webhook first"})");
    auto otro = telegram::leer_contestacion(409, R"({"ok":false,"error_code":409,"description":"Conflict: terminated by other getUpdates request; make sure that only one bot instance is running"})");
    EXPECT_TRUE(telegram::es_conflicto_webhook(*webhook));
    EXPECT_FALSE(telegram::es_conflicto_webhook(*otro));
}

TEST(TelegramProtocolo, RestoDelCodigoYCodigosDeSeisCifras) {
    // The command is removed with or without a space after it, and as many times as it is
    // repeated. The match is case-sensitive, so "/VINCULAR" stays in the text and cannot pass for
    // a code.
    EXPECT_EQ(telegram::resto_de_vincular("/vincular 042317"), "042317");
    EXPECT_EQ(telegram::resto_de_vincular("/vincular042317"), "042317");
    EXPECT_EQ(telegram::resto_de_vincular("  042317 \n"), "042317");
    EXPECT_EQ(telegram::resto_de_vincular("/vincular /vincular 042317"), "042317");
    EXPECT_EQ(telegram::resto_de_vincular("/VINCULAR 042317"), "/VINCULAR 042317");
    EXPECT_EQ(telegram::codigo_de(42), "000042");
    // The code is the number modulo 1000000, padded with zeros to six digits: 4294967295 leaves
    // 967295, and 1000000 leaves 000000.
    EXPECT_EQ(telegram::codigo_de(4294967295u), "967295");
    EXPECT_EQ(telegram::codigo_de(1000000), "000000");
}

TEST(TelegramProtocolo, EventosConSuTipoPrimero) {
    // The type has to come first, which needs JSON that keeps insertion order; the library's
    // default object sorts its keys and would put chat_id before tipo.
    EXPECT_EQ(telegram::evento_en_json(telegram::evento::Vinculado{111}).dump(), R"({"tipo":"vinculado","chat_id":111})");
    EXPECT_EQ(telegram::evento_en_json(telegram::evento::Caido{"Telegram no contesta"}).dump(),
              R"({"tipo":"caido","motivo":"Telegram no contesta"})");
    EXPECT_EQ(telegram::evento_en_json(telegram::evento::Intruso{}).dump(), R"({"tipo":"intruso"})");
}

TEST(TelegramProtocolo, ConsultaDeUnSondeo) {
    // The list of update kinds is JSON, so its brackets and quotes must be percent-encoded to
    // travel in a query.
    EXPECT_EQ(telegram::consulta_sondeo(0, 25), "offset=0&timeout=25&allowed_updates=%5B%22message%22%5D");
    EXPECT_EQ(telegram::consulta_sondeo(-3, 25), "offset=-3&timeout=25&allowed_updates=%5B%22message%22%5D");
}

namespace {

// Everything but the id is the same, so the choice made by elegir_updates can depend on ids alone.
std::vector<telegram::MensajeTelegram> con_ids(std::initializer_list<std::int64_t> ids) {
    std::vector<telegram::MensajeTelegram> v;
    for (auto id : ids) v.push_back({id, 111, 111, true, "x"});
    return v;
}

// Keeps the order of the batch, so the comparisons also check that messages are not reordered.
std::vector<std::int64_t> ids_de(const telegram::Lote& l) {
    std::vector<std::int64_t> v;
    for (const auto& m : l.nuevos) v.push_back(m.update_id);
    return v;
}

}  // namespace

// The answers that moved the offset back or past the largest integer.
TEST(TelegramProtocolo, ElOffsetNoRetrocedeNiSeDesborda) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    struct Caso {
        const char* nombre;
        std::int64_t offset;
        std::vector<telegram::MensajeTelegram> leidos;
        std::int64_t offset_despues;
        std::vector<std::int64_t> tomados;
    };
    // The offset is the next id expected: lower ids are dropped, and the new offset is one more
    // than the highest id taken. From 19, the batch 18, 25, 7, 21 keeps 25 and 21 in arrival order
    // and moves to 26. The largest integer is never taken, because adding one to it would
    // overflow; the id just below it is the last that can be.
    for (const Caso& c : std::vector<Caso>{
             {"en orden", 19, con_ids({19, 20}), 21, {19, 20}},
             {"uno ya tomado", 19, con_ids({6}), 19, {}},
             {"viejos y nuevos mezclados", 19, con_ids({18, 25, 7, 21}), 26, {25, 21}},
             {"desde cero", 0, con_ids({0, 1}), 2, {0, 1}},
             {"el mayor entero no se confirma", 19, con_ids({kMax}), 19, {}},
             {"el mayor entero junto a otros", 19, con_ids({kMax, 30}), 31, {30}},
             {"uno antes del mayor", 19, con_ids({kMax - 1}), kMax, {kMax - 1}},
             {"negativo", 0, con_ids({-5}), 0, {}},
             {"vacio", 19, {}, 19, {}},
         }) {
        // Declared inside the loop so that an old first id from one case cannot count as a repeat
        // in the next.
        std::optional<std::int64_t> repetida;
        const auto l = telegram::elegir_updates(c.offset, c.leidos, repetida);
        EXPECT_EQ(l.offset, c.offset_despues) << c.nombre;
        EXPECT_EQ(ids_de(l), c.tomados) << c.nombre;
        EXPECT_FALSE(l.renumerado) << c.nombre;
    }
}

// Telegram numbers afresh after a week without updates and then ignores an
// offset ahead of its queue: the same old head twice is followed, once.
TEST(TelegramProtocolo, UnaColaRenumeradaSeSigueSoloSiVuelveIgual) {
    std::optional<std::int64_t> repetida;
    // 5 is far below 1020, so nothing is taken and the offset stays, but the id is remembered for
    // the next poll.
    auto l = telegram::elegir_updates(1020, con_ids({5}), repetida);
    EXPECT_TRUE(l.nuevos.empty());
    EXPECT_EQ(l.offset, 1020);
    // Another old head is no proof yet.
    l = telegram::elegir_updates(1020, con_ids({6}), repetida);
    EXPECT_TRUE(l.nuevos.empty());
    // Only the first id is compared, so the batch counts as a repeat even though 7 is new in it.
    // Both messages are taken and the offset drops from 1020 to 8, one past the highest. The
    // memory is then cleared, so that one repeat cannot be used twice.
    l = telegram::elegir_updates(1020, con_ids({6, 7}), repetida);
    EXPECT_TRUE(l.renumerado);
    EXPECT_EQ(ids_de(l), (std::vector<std::int64_t>{6, 7}));
    EXPECT_EQ(l.offset, 8);
    EXPECT_FALSE(repetida);
    // An empty answer in between breaks the run of repeats.
    l = telegram::elegir_updates(1020, con_ids({5}), repetida);
    // Without this empty batch, the second 5 would match the first and the queue would be
    // followed.
    l = telegram::elegir_updates(1020, {}, repetida);
    l = telegram::elegir_updates(1020, con_ids({5}), repetida);
    EXPECT_FALSE(l.renumerado);
}

TEST(TelegramProtocolo, EsperasDeTelegramEntreUnSegundoYUnaHora) {
    using telegram::acotar_reintento;
    // Waits from 1 to 3600 seconds pass unchanged. Zero and negative values become 1, so a retry
    // is never immediate.
    EXPECT_EQ(acotar_reintento(17), 17);
    EXPECT_EQ(acotar_reintento(0), 1);
    EXPECT_EQ(acotar_reintento(-4), 1);
    EXPECT_EQ(acotar_reintento(3600), 3600);
    EXPECT_EQ(acotar_reintento(1'000'000'000), 3600);
    EXPECT_EQ(acotar_reintento(9'200'000'000'000'000), 3600);
    // Even the largest integer is brought down to 3600, so adding the result to a clock time
    // cannot overflow.
    EXPECT_EQ(acotar_reintento(std::numeric_limits<std::int64_t>::max()), 3600);
    EXPECT_EQ(telegram::evento_en_json(telegram::evento::Esperando{1718003600}).dump(),
              R"({"tipo":"esperando","hasta":1718003600})");
}

}  // namespace unidad_telegram_protocolo_test
