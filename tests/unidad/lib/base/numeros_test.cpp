#include "lib/base/numeros.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace unidad_lib_base_numeros_test {

namespace {

// The test program runs in Spanish (unidad/principal.cpp); if it did not,
// every number test below would pass without showing anything.
TEST(Numeros, LasPruebasCorrenConComaDecimal) {
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", -6.3);
    EXPECT_STREQ(buf, "-6,3");
    EXPECT_EQ(std::strtod("-6.3", nullptr), -6.0);
    // nlohmann's reader turns the point into the locale's before strtod, and
    // its writer does not use printf: both keep the point.
    EXPECT_EQ(nlohmann::json::parse("[-6.3,0.25]"), nlohmann::json({-6.3, 0.25}));
    EXPECT_EQ(nlohmann::json(-6.3).dump(), "-6.3");
}

TEST(Numeros, EscritosConPunto) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Caso {
        double x;
        int decimales;
        std::string fijo, corto;
    } casos[] = {
        {-6.3, 1, "-6.3", "-6.3"},
        {0.25, 2, "0.25", "0.25"},
        {12.0, 0, "12", "12"},
        {1234567.5, 1, "1234567.5", "1234567.5"},  // no grouping
        {0.05, 1, "0.1", "0.05"},
        {-0.0, 1, "-0.0", "0"},
        {std::nan(""), 1, "NaN", "NaN"},
        {-inf, 2, "-inf", "-inf"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(lib::con_decimales(c.x, c.decimales), c.fijo) << c.fijo;
        EXPECT_EQ(lib::decimal_corto(c.x), c.corto) << c.corto;
    }
}

TEST(Numeros, LeidosConPunto) {
    struct Caso {
        const char* texto;
        std::optional<double> valor;
    } casos[] = {
        {"-6.3", -6.3},      {"0.25", 0.25},   {"-6.5", -6.5},     {"1e3", 1000.0},  {"2.5E-1", 0.25},
        {"1e-400", 0.0},     {"0.000e999", 0.0}, {"1e400", std::nullopt}, {"12345678901234567890e300", std::nullopt},
        {"6,5", std::nullopt}, {"", std::nullopt}, {"-", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt},
        {"inf", std::nullopt}, {"nan", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(lib::leer_decimal(c.texto), c.valor) << c.texto;
    EXPECT_TRUE(std::signbit(*lib::leer_decimal("-1.5e-400")));
}

// Figures the streamer reads carry the comma the window writes; only a
// figure that a unit follows changes.
TEST(Numeros, ComaDecimalEnLoQueLeeElStreamer) {
    const std::pair<const char*, const char*> casos[] = {
        {"Volumen de «Micro»: -20.0 dB → -8.0 dB", "Volumen de «Micro»: -20,0 dB → -8,0 dB"},
        {"Ya está a 0.0 dB, lo más alto", "Ya está a 0,0 dB, lo más alto"},
        {"se pierde el 27.9 % y 1.5\u00a0%", "se pierde el 27,9 % y 1,5\u00a0%"},
        {"a 2.5 Mbps, 59.94 fps en 1.5 s", "a 2,5 Mbps, 59,94 fps en 1,5 s"},
        {"OBS 29.0.2 en 192.168.1.10, foto.png, v1.5.dBx, 1.5 segundos", "OBS 29.0.2 en 192.168.1.10, foto.png, v1.5.dBx, 1.5 segundos"},
        {"3.dB .5 dB 7. dB", "3.dB .5 dB 7. dB"},
    };
    for (const auto& [antes, despues] : casos) EXPECT_EQ(lib::coma_decimal(antes), despues) << antes;
}

// What the model writes or reads: only a figure that «dB» follows changes,
// and nothing quoted, in code, in an address or in a version.
TEST(Numeros, ComaSoloEnLosDecibelios) {
    const std::pair<const char*, const char*> casos[] = {
        {"El micro está a 0.0 dB y la música a -6.5dB.", "El micro está a 0,0 dB y la música a -6,5dB."},
        {"De -20.0 dB a -8.25\u00a0dB (+11.75 dB)", "De -20,0 dB a -8,25\u00a0dB (+11,75 dB)"},
        {"Línea 1: 3.5 dB\nLínea 2: 4.5 dB", "Línea 1: 3,5 dB\nLínea 2: 4,5 dB"},
        // Other units and figures keep their point.
        {"a 2.5 Mbps, 59.94 fps, 27.9 % y 1.5 s; sube 3 dB", "a 2.5 Mbps, 59.94 fps, 27.9 % y 1.5 s; sube 3 dB"},
        // Code, names and JSON strings as they are; each closes with its line.
        {"`-6.5 dB` y -6.5 dB", "`-6.5 dB` y -6,5 dB"},
        {"```\nvolumen = -6.5 dB\n```\nA -6.5 dB", "```\nvolumen = -6.5 dB\n```\nA -6,5 dB"},
        {"«Mic 1.5 dB» a 1.5 dB", "«Mic 1.5 dB» a 1,5 dB"},
        {"{\"inputName\":\"Mic 2.5 dB\",\"db\":-2.5} y 2.5 dB", "{\"inputName\":\"Mic 2.5 dB\",\"db\":-2.5} y 2,5 dB"},
        {"Abre «Mic\n 1.5 dB", "Abre «Mic\n 1,5 dB"},
        // Addresses, versions and figures inside a word.
        {"https://ejemplo.com/guia/6.5dB y www.ejemplo.com/1.5dB", "https://ejemplo.com/guia/6.5dB y www.ejemplo.com/1.5dB"},
        {"OBS 30.1.2 dB, v1.5dB, x2.5 dB, 1.5dBFS", "OBS 30.1.2 dB, v1.5dB, x2.5 dB, 1.5dBFS"},
        {"3.dB .5 dB 7. dB 1.5  dB", "3.dB .5 dB 7. dB 1.5  dB"},
        {"", ""},
    };
    for (const auto& [antes, despues] : casos) EXPECT_EQ(lib::coma_en_db(antes), despues) << antes;
}

// The levels the streamer reads: a decimal comma whatever the locale, never
// "-0", and a figure that every later pass (the model's, the chat
// channel's) leaves as it is.
TEST(Numeros, NivelesConComa) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Caso {
        double db;
        std::optional<int> decimales;
        const char* texto;
    } casos[] = {
        {-12.5, 1, "-12,5 dB"},  {0, 1, "0,0 dB"},      {-0.04, 1, "0,0 dB"},    {-0.0, std::nullopt, "0 dB"},
        {-60, 1, "-60,0 dB"},    {3, std::nullopt, "3 dB"}, {2.5, std::nullopt, "2,5 dB"},
        {-0.04, std::nullopt, "-0,04 dB"}, {1e-9, std::nullopt, "0,000000001 dB"}, {-6.3f, 1, "-6,3 dB"},
        {-inf, 1, "-inf dB"},    {std::nan(""), std::nullopt, "NaN dB"},
    };
    for (const auto& [db, decimales, texto] : casos) {
        const std::string t = lib::en_db(db, decimales);
        EXPECT_EQ(t, texto) << db;
        EXPECT_EQ(lib::coma_en_db(t), t);
        EXPECT_EQ(lib::coma_decimal(t), t);
    }
    EXPECT_EQ(lib::con_coma(-10.04, 1) + " a " + lib::en_db(-13, 1), "-10,0 a -13,0 dB");
}

}  // namespace

}  // namespace unidad_lib_base_numeros_test
