/*
 * Fixes the wording of the messages about values that do not fit: how a found value is described,
 * and the sentences built around that description. The pieces are plain text functions that know
 * nothing of positions, so a message carries none here. Floats and strings have their own form in
 * messages, different from the one the JSON writer gives them.
 */
#include "json/mensajes.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace unidad_json_mensajes_test {

namespace {

using Json = nlohmann::json;

TEST(JsonMensajes, DescribeLoEncontrado) {
    struct Caso {
        Json valor;
        const char* esperado;
    };
    const Caso casos[] = {
        {Json(nullptr), "null"},
        {Json(true), "boolean `true`"},
        {Json(std::uint64_t{5}), "integer `5`"},
        {Json(std::int64_t{-1}), "integer `-1`"},
        {Json(5.0), "floating point `5.0`"},
        {Json(1740746414.0), "floating point `1740746414.0`"},
        // Never in exponent form.
        {Json(1e20), "floating point `100000000000000000000.0`"},
        {Json(2.5e-7), "floating point `0.00000025`"},
        {Json(-0.0), "floating point `-0.0`"},
        {Json("a\"b\n"), "string \"a\\\"b\\n\""},
        {Json(std::string("\x00\x01\x7f", 3)), "string \"\\0\\u{1}\\u{7f}\""},
        {Json("C\xC3\xA1mara"), "string \"C\xC3\xA1mara\""},
        {Json::array(), "sequence"},
        {Json::object(), "map"},
    };
    for (const auto& c : casos) EXPECT_EQ(json::describir(c.valor), c.esperado);
    EXPECT_EQ(json::describir(nlohmann::ordered_json::object()), "map");
    // Called directly: here NaN and infinity have names, where the writer would put null.
    EXPECT_EQ(json::flotante_en_mensaje(std::numeric_limits<double>::quiet_NaN()), "NaN");
    EXPECT_EQ(json::flotante_en_mensaje(-std::numeric_limits<double>::infinity()), "-inf");
}

TEST(JsonMensajes, Textos) {
    EXPECT_EQ(json::error_tipo("null", "struct Video"), "invalid type: null, expected struct Video");
    EXPECT_EQ(json::error_valor("integer `-1`", "u32"), "invalid value: integer `-1`, expected u32");
    EXPECT_EQ(json::error_longitud(1, "a tuple of size 2"), "invalid length 1, expected a tuple of size 2");
    EXPECT_EQ(json::campo_faltante("cobertura"), "missing field `cobertura`");
    EXPECT_EQ(json::campo_duplicado("escenas"), "duplicate field `escenas`");
}

TEST(JsonMensajes, VarianteDesconocida) {
    // The wording follows the number of variants: none, one, two joined by "or", and a list after
    // "one of" for three.
    EXPECT_EQ(json::variante_desconocida("x", {}), "unknown variant `x`, there are no variants");
    EXPECT_EQ(json::variante_desconocida("x", {"a"}), "unknown variant `x`, expected `a`");
    EXPECT_EQ(json::variante_desconocida("x", {"acoplada", "ancha"}),
              "unknown variant `x`, expected `acoplada` or `ancha`");
    EXPECT_EQ(json::variante_desconocida("x", {"a", "b", "c"}), "unknown variant `x`, expected one of `a`, `b`, `c`");
}

}  // namespace

}  // namespace unidad_json_mensajes_test
