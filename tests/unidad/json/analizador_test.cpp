/*
 * Feeds texts to json::interpretar, which gives back either a JSON value or an error message with
 * its place, and checks both outcomes. Refusals are compared word for word and column for column,
 * so a change in wording or in counting shows up here. Several accepted texts are written out
 * again with json::compacto, so those tests rest on the writer too. json::analizar, whose tree
 * keeps byte offsets, is tested apart, together with the step that turns an offset into line and
 * column. The last test damages one valid text at each of its bytes and asks only for a positioned
 * refusal.
 */
#include "json/analizador.hpp"
#include "json/escritor.hpp"

#include <gtest/gtest.h>

#include <string>

namespace unidad_json_analizador_test {

namespace {

// The text is built from a plain literal, so a case holding a NUL byte would be cut there unless
// its length were given.
struct CasoError {
    std::string texto;
    const char* mensaje;
};

// Every refusal of the parser, with the place counted as serde_json counts it:
// a character looked at and refused counts itself, the end of the text is the
// column after the last byte.
TEST(JsonAnalizador, ErroresDeSintaxisConSuLugar) {
    // Columns are bytes within the line. In "[\n  1,\n  trux\n]" the third line has two spaces and
    // then t, r, u at columns 3 to 5, so the x that breaks the word is column 6. Bad UTF-8 is
    // reported at the closing quote, not at the bad byte: in "\xFF" between quotes the byte is
    // column 2 and the message says 3.
    const CasoError casos[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"  \n  ", "EOF while parsing a value at line 2 column 2"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"x", "expected value at line 1 column 1"},
        {"{", "EOF while parsing an object at line 1 column 1"},
        {"{\"a\"", "EOF while parsing an object at line 1 column 4"},
        {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
        {"{\"a\":1,", "EOF while parsing a value at line 1 column 7"},
        {"[", "EOF while parsing a list at line 1 column 1"},
        {"[1", "EOF while parsing a list at line 1 column 2"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"{,}", "key must be a string at line 1 column 2"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"{\"a\":1,\n}", "trailing comma at line 2 column 1"},
        {"01", "invalid number at line 1 column 2"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.x", "invalid number at line 1 column 3"},
        {"-x", "invalid number at line 1 column 2"},
        {"-", "EOF while parsing a value at line 1 column 1"},
        {"1e", "EOF while parsing a value at line 1 column 2"},
        {"1e+x", "invalid number at line 1 column 4"},
        {"[1e400]", "number out of range at line 1 column 6"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"nulx", "expected ident at line 1 column 4"},
        {"\"\\x\"", "invalid escape at line 1 column 3"},
        {"\"\\u12G4\"", "invalid escape at line 1 column 7"},
        {"\"\\u12\"", "EOF while parsing a string at line 1 column 6"},
        {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        // A raw line break counts as the start of the next line.
        {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        {"\"\\uD800\"", "unexpected end of hex escape at line 1 column 8"},
        {"\"\xFF\"", "invalid unicode code point at line 1 column 3"},
        {"{\"\xC3\":1}", "invalid unicode code point at line 1 column 4"},
        {"{} x", "trailing characters at line 1 column 4"},
        {"{\"a\": 1}\n\n]", "trailing characters at line 3 column 1"},
        {"[\n  1,\n  trux\n]", "expected ident at line 3 column 6"},
    };
    for (const auto& c : casos) {
        auto r = json::interpretar(c.texto);
        // This stops at the first text that is wrongly accepted, since there would be no error to
        // compare on the next line.
        ASSERT_FALSE(r.ok()) << c.texto;
        EXPECT_EQ(r.error(), c.mensaje) << c.texto;
    }
}

// 127 levels are fine, the 128th is refused where it opens; a hostile depth
// fails cleanly instead of exhausting the stack.
TEST(JsonAnalizador, LimiteDeAnidamiento) {
    const std::string bien = std::string(127, '[') + std::string(127, ']');
    EXPECT_TRUE(json::interpretar(bien).ok());
    // Objects and lists draw on the same depth count: 126 objects around one empty list make 127
    // levels, the deepest nesting allowed.
    const std::string objetos = [] {
        std::string s;
        for (int i = 0; i < 126; ++i) s += "{\"a\":";
        s += "[]";
        for (int i = 0; i < 126; ++i) s += "}";
        return s;
    }();
    EXPECT_TRUE(json::interpretar(objetos).ok());

    // The brackets are balanced, so depth is the only reason to refuse this text.
    auto r = json::interpretar(std::string(128, '[') + std::string(128, ']'));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "recursion limit exceeded at line 1 column 128");

    // Nothing is closed here, yet the answer is again column 128: the parser stops at the level
    // that is too deep and never reaches the end of the text.
    r = json::interpretar(std::string(1'000'000, '['));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "recursion limit exceeded at line 1 column 128");
}

// Numbers keep what they were written as, and the writer gives them back.
TEST(JsonAnalizador, NumerosComoSeEscribieron) {
    // The integers sit on both sides of the 64-bit limits. 18446744073709551615 still fits an
    // unsigned integer and one more becomes a float; -9223372036854775808 fits a signed one and
    // one less becomes a float. A number too small for a double, such as 1e-400, becomes a zero
    // with its sign kept, while 1e400 is refused as out of range.
    auto r = json::interpretar(
        "[0, 18446744073709551615, 18446744073709551616, -1, -9223372036854775808, "
        "-9223372036854775809, 1.0, 1E2, -0, 1e-400, -1e-400, 0.1, 2.5e-7, 5e-324]");
    ASSERT_TRUE(r.ok()) << r.error();
    const auto& v = *r;
    EXPECT_TRUE(v[0].is_number_unsigned());
    EXPECT_TRUE(v[1].is_number_unsigned());
    EXPECT_TRUE(v[2].is_number_float());
    // nlohmann's is_number_integer is also true for unsigned values, so the second half is what
    // tells a signed one apart.
    EXPECT_TRUE(v[3].is_number_integer() && !v[3].is_number_unsigned());
    EXPECT_TRUE(v[4].is_number_integer() && !v[4].is_number_unsigned());
    EXPECT_TRUE(v[5].is_number_float());
    EXPECT_TRUE(v[6].is_number_float());
    EXPECT_EQ(json::compacto(v),
              "[0,18446744073709551615,1.8446744073709552e+19,-1,-9223372036854775808,"
              "-9.223372036854776e+18,1.0,100.0,0,0.0,-0.0,0.1,2.5e-7,5e-324]");
}

TEST(JsonAnalizador, TextosDecodificados) {
    auto r = json::interpretar(R"(["\u00e9\ud83c\udfa5\/\b\f\n\r\t\"\\", "C)" "\xC3\xA1" R"(mara"])");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ((*r)[0].get<std::string>(), "\xC3\xA9\xF0\x9F\x8E\xA5/\b\f\n\r\t\"\\");
    EXPECT_EQ((*r)[1].get<std::string>(), "C\xC3\xA1mara");
}

// Outside JSON: keys come out in byte order and a repeated key keeps its last
// value (no error), whitespace of all four kinds is accepted.
TEST(JsonAnalizador, InterpretarOrdenaYSeQuedaConElUltimo) {
    // "B" comes out first because its byte, 0x42, is below those of the lower case letters.
    auto r = json::interpretar(" {\r\n\t\"b\": 1, \"a\": {\"x\": 1, \"x\": [2]}, \"B\": null} ");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(json::compacto(*r), R"({"B":null,"a":{"x":[2]},"b":1})");
}

TEST(JsonAnalizador, ArbolConLugares) {
    auto r = json::analizar("{\n  \"a\": [1, \"x\"]\n}");
    ASSERT_TRUE(r.ok());
    // Offsets count bytes from zero and an end is one past the last byte. The key's quotes are at
    // 4 and 6, so fin_clave is 7; the list opens at 9 and closes at 16, so its fin is 17.
    const auto& a = r->miembros.at(0);
    EXPECT_EQ(a.clave, "a");
    EXPECT_EQ(a.fin_clave, 7u);
    EXPECT_EQ(a.valor.inicio, 9u);
    EXPECT_EQ(a.valor.fin, 17u);
    EXPECT_EQ(a.valor.elementos.at(1).inicio, 13u);
    const auto p = json::posicion_de("ab\ncd\nef", 5);
    EXPECT_EQ(p.linea, 2u);
    EXPECT_EQ(p.columna, 2u);
    // An error without a place keeps its bare message, and the text is then irrelevant.
    EXPECT_EQ(json::con_posicion("", json::Error{"x", json::kSinPosicion}), "x");
}

}  // namespace

namespace {

// Every cut and every one-byte change of a real file is either read or refused
// with a positioned message; nothing throws or reads out of bounds.
TEST(JsonAnalizador, TextosDanadosSeRechazanSinRomper) {
    const std::string base =
        "{\"a\": [1, -2.5e-3, \"x\\u00e9\\ud83c\\udfa5\", true, null, {\"b\": {}}], \"c\": 18446744073709551615}";
    const char reemplazos[] = {'"', '\\', '{', '}', '[', ']', ',', ':', '-', 'e', '.', '0', ' ', '\n', '\x01', '\xC3'};
    std::size_t rechazados = 0;
    // The last round, with i equal to the size, takes the whole text, which is not required to
    // fail. Shorter cuts must fail because the outer object closes only at the last byte.
    for (std::size_t i = 0; i <= base.size(); ++i) {
        auto corto = json::interpretar(std::string_view(base).substr(0, i));
        if (i < base.size()) {
            ASSERT_FALSE(corto.ok()) << i;
            EXPECT_NE(corto.error().find(" at line 1 column "), std::string::npos) << corto.error();
        }
        for (char c : reemplazos) {
            // There is no byte to replace at the end of the text.
            if (i == base.size()) break;
            std::string s = base;
            s[i] = c;
            auto r = json::interpretar(s);
            // Some replacements leave valid JSON, for instance when the new byte equals the old
            // one, so success is allowed. The search leaves out the line number because a line
            // break may have been put in.
            if (!r.ok()) {
                ++rechazados;
                EXPECT_NE(r.error().find(" at line "), std::string::npos) << r.error();
            }
        }
    }
    // Guards against a loop that passes because nothing was ever refused.
    EXPECT_GT(rechazados, 0u);
}

}  // namespace

}  // namespace unidad_json_analizador_test
