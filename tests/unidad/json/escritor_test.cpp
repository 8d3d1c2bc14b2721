/*
 * Checks the text that json::compacto and json::bonito produce, along with json::flotante and
 * json::utf8_saneado, which are also called directly. Expected output is compared byte for byte,
 * so number format, key order, indentation and escapes are all fixed by these tests. Floats get a
 * second check that compares no text: random doubles are written, read back with std::from_chars
 * and compared bit by bit. Key order depends on the value's type, nlohmann::json sorting its keys
 * and nlohmann::ordered_json keeping them as inserted.
 */
#include "json/escritor.hpp"
#include "lib/base/utf8.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace unidad_json_escritor_test {

namespace {

using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;

struct CasoFlotante {
    double x;
    const char* esperado;
};

// The float form, including every place where nlohmann's dump() writes
// something else (1e-05, 1e-06, 2.5e-07, 1e+15, 1.0e+16 style exponents).
TEST(JsonEscritor, FlotanteEnSuFormaMasCorta) {
    // Plain decimals run from 1e-5 up to just below 1e16, and exponents are used outside that
    // range. The cases stand close to both edges: 9.99999e-6 has an exponent while 1e-5 is
    // 0.00001, and 9999999999999998.0, the last double before 1e16, is still written in full. JSON
    // has no NaN or infinity, so these become null.
    const CasoFlotante casos[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {1920.0, "1920.0"},
        {0.5, "0.5"},
        {-3.5, "-3.5"},
        {0.1, "0.1"},
        {0.30000000000000004, "0.30000000000000004"},
        {1e-5, "0.00001"},
        {1.25e-5, "0.0000125"},
        {1e15, "1000000000000000.0"},
        {9999999999999998.0, "9999999999999998.0"},
        {123456.789, "123456.789"},
        {1e16, "1e+16"},
        {1.5e20, "1.5e+20"},
        {-1.5e20, "-1.5e+20"},
        {1e-6, "1e-6"},
        {2.5e-7, "2.5e-7"},
        {9.99999e-6, "9.99999e-6"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::quiet_NaN(), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(json::flotante(c.x), c.esperado) << c.esperado;
        // The same number goes through the whole writer, so the two paths cannot drift apart.
        EXPECT_EQ(json::compacto(nlohmann::json(c.x)), c.esperado) << c.esperado;
    }
}

// Whatever the value, the text reads back as the very same double.
TEST(JsonEscritor, FlotanteVuelveIgual) {
    // The seed is fixed and the engine's sequence is set by the C++ standard, so a failure can be
    // repeated.
    std::mt19937_64 azar(20240229);
    for (int i = 0; i < 20000; ++i) {
        std::uint64_t bits = azar();
        double x;
        // Copying random bits reaches tiny and huge exponents alike, which a uniform range of
        // values would hardly do. About one pattern in 2048 is NaN or infinite and is skipped, as
        // those are written as null.
        std::memcpy(&x, &bits, sizeof x);
        if (!std::isfinite(x)) continue;
        const std::string s = json::flotante(x);
        double y = 0;
        auto r = std::from_chars(s.data(), s.data() + s.size(), y);
        // The reader must use up the whole text; otherwise a correct beginning followed by stray
        // characters would pass.
        ASSERT_EQ(r.ptr, s.data() + s.size()) << s;
        // Bits are compared because == would take 0.0 and -0.0 for the same.
        ASSERT_EQ(std::memcmp(&x, &y, sizeof x), 0) << s;
    }
}

TEST(JsonEscritor, EnterosYFlotantesQuedanAparte) {
    // The types are spelled out because they decide the output: the integer 1 is written as 1 and
    // the double as 1.0. The last two are the largest unsigned and the smallest signed 64-bit
    // values.
    Json v = Json::array({Json(std::uint64_t{1}), Json(1.0), Json(std::int64_t{-1}),
                          Json(std::numeric_limits<std::uint64_t>::max()),
                          Json(std::numeric_limits<std::int64_t>::min())});
    EXPECT_EQ(json::compacto(v), "[1,1.0,-1,18446744073709551615,-9223372036854775808]");
}

// Keys of outside values in byte order (b set before a, upper case before lower
// case, "é" after "z"); records in the order their writer inserted them.
TEST(JsonEscritor, OrdenDeClaves) {
    Json afuera;
    afuera["b"] = 1;
    afuera["a"] = 1.0;
    afuera["\xC3\xA9"] = true;
    afuera["z"] = nullptr;
    afuera["Z"] = "x";
    EXPECT_EQ(json::compacto(afuera), "{\"Z\":\"x\",\"a\":1.0,\"b\":1,\"z\":null,\"\xC3\xA9\":true}");

    OJson registro;
    registro["version"] = 1;
    registro["cuando"] = 2;
    // The sorted object is copied into an ordered one key by key, so the settings keep their byte
    // order inside a record that keeps its insertion order.
    registro["ajustes"] = afuera;
    EXPECT_EQ(json::compacto(registro),
              "{\"version\":1,\"cuando\":2,\"ajustes\":{\"Z\":\"x\",\"a\":1.0,\"b\":1,\"z\":null,\"\xC3\xA9\":true}}");
}

TEST(JsonEscritor, FormaBonita) {
    // Empty lists and objects stay on one line at any depth, the others put one item on each line
    // with two more spaces, and no line break follows the last brace.
    OJson v;
    v["nombre"] = "Escena";
    v["fuentes"] = Json::array();
    v["ajustes"] = Json::object();
    // nlohmann makes a list of these braces because the items are not pairs that begin with a
    // string; pairs such as {"a", 1} below make an object.
    v["posicion"] = {10.0, 20.5};
    v["nada"] = nullptr;
    v["hijos"] = OJson::array({OJson{{"a", 1}, {"b", OJson::array({OJson::object()})}}});
    const char* esperado =
        "{\n"
        "  \"nombre\": \"Escena\",\n"
        "  \"fuentes\": [],\n"
        "  \"ajustes\": {},\n"
        "  \"posicion\": [\n"
        "    10.0,\n"
        "    20.5\n"
        "  ],\n"
        "  \"nada\": null,\n"
        "  \"hijos\": [\n"
        "    {\n"
        "      \"a\": 1,\n"
        "      \"b\": [\n"
        "        {}\n"
        "      ]\n"
        "    }\n"
        "  ]\n"
        "}";
    EXPECT_EQ(json::bonito(v), esperado);
    EXPECT_EQ(json::compacto(v),
              "{\"nombre\":\"Escena\",\"fuentes\":[],\"ajustes\":{},\"posicion\":[10.0,20.5],\"nada\":null,"
              "\"hijos\":[{\"a\":1,\"b\":[{}]}]}");
    // Values on their own, at the top.
    EXPECT_EQ(json::bonito(Json::array()), "[]");
    EXPECT_EQ(json::bonito(Json::object()), "{}");
    EXPECT_EQ(json::bonito(Json(true)), "true");
}

TEST(JsonEscritor, EscapesDeTexto) {
    struct Caso {
        std::string entrada;
        std::string esperado;
    };
    const Caso casos[] = {
        {"linea\n\"cita\"", R"("linea\n\"cita\"")"},
        {"\\ \b \f \r \t", R"("\\ \b \f \r \t")"},
        {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"a/b \x7f", "\"a/b \x7f\""},
        {"C\xC3\xA1mara \xE2\x80\xA8 \xF0\x9F\x8E\xA5", "\"C\xC3\xA1mara \xE2\x80\xA8 \xF0\x9F\x8E\xA5\""},
    };
    for (const auto& c : casos) EXPECT_EQ(json::compacto(Json(c.entrada)), c.esperado);
}

// nlohmann's dump() throws on these; we write U+FFFD for each maximal invalid
// piece, in values and keys alike, and the result is valid UTF-8.
TEST(JsonEscritor, Utf8InvalidoSeReemplaza) {
    const std::string f = "\xEF\xBF\xBD";
    struct Caso {
        std::string entrada;
        std::string esperado;
    };
    // A piece is the longest run that could still begin a valid character. E2 82 could, so both
    // bytes share one replacement; ED cannot be followed by A0, so each of those three bytes gets
    // its own. The literal "a\xFF" "b" is split because b is a hex digit and would join the
    // escape.
    const Caso casos[] = {
        {"a\xFF" "b", "a" + f + "b"},
        {"\xC3", f},                            // cut short at the end
        {"\xE2\x82" "x", f + "x"},              // cut short: one replacement for both bytes
        {"\xC0\xAF", f + f},                    // overlong
        {"\xED\xA0\x80", f + f + f},            // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", f + f + f + f},    // above U+10FFFF
        {"\xF0\x9F\x8E\xA5", "\xF0\x9F\x8E\xA5"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(json::utf8_saneado(c.entrada), c.esperado);
        EXPECT_EQ(json::compacto(Json(c.entrada)), "\"" + c.esperado + "\"");
        EXPECT_TRUE(lib::utf8::valido(json::utf8_saneado(c.entrada)));
    }
    Json clave;
    clave["\xFF"] = 1;
    EXPECT_EQ(json::compacto(clave), "{\"" + f + "\":1}");
    // Shows that the validity check can say no, so the positive checks above mean something.
    EXPECT_FALSE(lib::utf8::valido("\xC3"));
}

}  // namespace

}  // namespace unidad_json_escritor_test
