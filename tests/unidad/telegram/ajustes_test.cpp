/*
 * Pins down the stored form of the Telegram settings and of the update offset. Settings are
 * written, the raw file is inspected for its protected form, and the reader must give back an
 * equal value. Parsing is also tried apart from the file, on a table of JSON texts, so a refusal
 * there concerns the text alone. The offset has its own file and reads as 0 when that file is
 * absent or unusable.
 */
#include "obs/ajustes_telegram.hpp"

#include <gtest/gtest.h>

#include "lib/base/archivos.hpp"
#include "soporte/carpeta_temporal.hpp"

namespace unidad_telegram_ajustes_test {

namespace {

class AjustesTelegram : public unidad::CarpetaTemporal {};

TEST_F(AjustesTelegram, IdaYVueltaProtegidaEnUnaLinea) {
    const auto ruta = dir / "telegram.json";
    const obs::AjustesTelegram a{"123456:" + std::string(35, 'x'), "mi_bot", -100123, true};
    ASSERT_TRUE(obs::escribir_ajustes_telegram(ruta, a).ok());
    const auto texto = lib::leer_archivo(ruta);
    ASSERT_TRUE(texto);
    // rfind from position 0 can match only at the very start, so this checks a prefix, not mere
    // presence.
    EXPECT_EQ(texto->rfind("dpapi:", 0), 0u);
    EXPECT_EQ(texto->find('\n'), std::string::npos);
    EXPECT_EQ(texto->find("mi_bot"), std::string::npos);
    EXPECT_EQ(obs::leer_ajustes_telegram(ruta), a);
    EXPECT_EQ(obs::ajustes_telegram_en_json(obs::AjustesTelegram{"t", "b", std::nullopt, false}),
              R"({"token":"t","bot":"b","chatId":null,"encendido":false})");
}

TEST_F(AjustesTelegram, LoQueNoSeLeeComoAjustes) {
    const auto ruta = dir / "telegram.json";
    // Plain JSON in the file is not ours.
    ASSERT_TRUE(lib::escribir_archivo_atomico(ruta, R"({"token":"t","bot":"b","chatId":null,"encendido":true})").ok());
    EXPECT_FALSE(obs::leer_ajustes_telegram(ruta));
    EXPECT_FALSE(obs::leer_ajustes_telegram(dir / "no-esta.json"));

    struct Caso {
        const char* json;
        bool legible;
    };
    // chatId may be missing, but encendido may not; an unknown key and outer blanks are tolerated.
    // 9223372036854775808 is one more than the largest int64 value, so it must be refused rather
    // than wrapped to a negative chat.
    for (const Caso& c : {Caso{R"({"token":"t","bot":"b","encendido":true})", true},
                          Caso{R"( {"token":"t","bot":"b","chatId":5,"encendido":false,"otra":1} )", true},
                          Caso{R"({"token":"t","bot":"b","chatId":null})", false},
                          Caso{R"({"token":"t","token":"u","bot":"b","encendido":true})", false},
                          Caso{R"({"token":"t","bot":"b","encendido":true} x)", false},
                          Caso{R"({"token":"t","bot":"b","chatId":1.5,"encendido":true})", false},
                          Caso{R"({"token":"t","bot":"b","chatId":9223372036854775808,"encendido":true})", false},
                          Caso{R"({"token":"t","bot":"b","encendido":"true"})", false},
                          Caso{R"([1])", false}})
        EXPECT_EQ(obs::ajustes_telegram_de_json(c.json).has_value(), c.legible) << c.json;
    // A missing chatId means no chat, which is different from a chat with id 0.
    EXPECT_EQ(obs::ajustes_telegram_de_json(R"({"token":"t","bot":"b","encendido":true})")->chatId, std::nullopt);
}

TEST_F(AjustesTelegram, ElOffsetSobreviveEnSuArchivo) {
    const auto ruta = dir / "telegram-offset";
    EXPECT_EQ(obs::leer_offset_telegram(ruta), 0);
    ASSERT_TRUE(obs::escribir_offset_telegram(ruta, 736284912).ok());
    EXPECT_EQ(obs::leer_offset_telegram(ruta), 736284912);
    // The whole text must be a number: reading just the leading digits would give 12.
    ASSERT_TRUE(lib::escribir_archivo_atomico(ruta, "12x").ok());
    EXPECT_EQ(obs::leer_offset_telegram(ruta), 0);
    // What an overflowed offset left behind: a negative offset would make
    // Telegram forget updates, so it reads as none.
    ASSERT_TRUE(lib::escribir_archivo_atomico(ruta, "-9223372036854775808").ok());
    EXPECT_EQ(obs::leer_offset_telegram(ruta), 0);
}

}  // namespace

}  // namespace unidad_telegram_ajustes_test
