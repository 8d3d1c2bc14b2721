// The one-pass reader of OBS's messages must give exactly what
// nlohmann::json::parse gives, and refuse what it refuses.

#include <gtest/gtest.h>

#include <random>

#include "obs/json_rapido.hpp"

namespace unidad_obs_json_rapido_test {

namespace {

using nlohmann::json;
using obs::protocolo::leer_json;

// Same value and same number kinds (unsigned, signed, float) all the way down.
void mismo(const json& a, const json& b, const std::string& donde) {
    ASSERT_EQ(a.type(), b.type()) << donde << ": " << a.dump() << " vs " << b.dump();
    if (a.is_object()) {
        ASSERT_EQ(a.size(), b.size()) << donde;
        for (auto it = a.begin(); it != a.end(); ++it) {
            ASSERT_TRUE(b.contains(it.key())) << donde << "." << it.key();
            mismo(*it, b.at(it.key()), donde + "." + it.key());
        }
    } else if (a.is_array()) {
        ASSERT_EQ(a.size(), b.size()) << donde;
        for (std::size_t i = 0; i < a.size(); ++i) mismo(a[i], b[i], donde + "[" + std::to_string(i) + "]");
    } else {
        ASSERT_EQ(a, b) << donde;
    }
}

TEST(JsonRapido, IgualQueNlohmannEnCasosEscogidos) {
    const std::vector<std::string> textos = {
        R"({"op":7,"d":{"requestId":"david-1","requestStatus":{"result":true,"code":100},"responseData":{"a":[1,2,3]}}})",
        R"( [ ] )", R"({})", R"("")", "0", "-0", "-1", "18446744073709551615", "18446744073709551616", "-9223372036854775808",
        "-9223372036854775809", "1.5", "-2.25e-3", "1E2", "1e-400", "3.0", "true", "false", "null",
        R"("\"\\\/\b\f\n\r\t")", R"("\u00e9\u20AC\ud83d\ude00")", R"("ñandú «x» 😀")", R"({"a":1,"a":2})",
        "{\n\t\"x\" : [ true , null ]\r\n}", R"([[[[[]]]]])", R"({"":""})",
    };
    for (const auto& t : textos) {
        auto r = leer_json(t);
        ASSERT_TRUE(r) << t << ": " << r.error();
        mismo(*r, json::parse(t), t);
    }
}

TEST(JsonRapido, RechazaLoQueNoEsJson) {
    const std::vector<std::string> textos = {
        "", " ", "{", "}", "[1,]", "[1 2]", R"({"a" 1})", R"({"a":1,})", R"({a:1})", "01", "-", "1.", ".5", "1e", "+1",
        "tru", "nul", R"("sin cierre)", "\"\x01\"", R"("\x")", R"("\u12")", R"("\ud83d")", R"("\ude00")", R"("\ud83d\u0041")",
        "1e400", "[] []", "{} x", "'a'", "NaN",
        // Strings of bytes that are not UTF-8: a lead byte without its tail, an
        // overlong form, a UTF-16 surrogate, past U+10FFFF, a stray tail byte.
        "\"\xC3(\"", "\"\xC3\"", "\"\xC0\xAF\"", "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"", "\"\x80\"",
        "{\"\xFF\":1}",
    };
    for (const auto& t : textos) {
        EXPECT_FALSE(leer_json(t)) << t;
        EXPECT_TRUE(json::parse(t, nullptr, false).is_discarded()) << "nlohmann acepta " << t;
    }
    auto r = leer_json(R"({"a":[1,2,}])");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "valor no válido (byte 10)");
    r = leer_json("{\"a\":\"bien \xC3(\"}");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "texto que no es UTF-8 válido (byte 11)");
}

TEST(JsonRapido, AnidamientoAcotado) {
    const int n = obs::protocolo::MAX_PROFUNDIDAD;
    EXPECT_TRUE(leer_json(std::string(n, '[') + std::string(n, ']')));
    auto r = leer_json(std::string(n + 1, '[') + std::string(n + 1, ']'));
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("demasiados niveles de anidamiento")) << r.error();
    EXPECT_FALSE(leer_json(std::string(100000, '{')));  // no stack overflow
}

// A text is read in blocks of plain ASCII: whatever ends a block (a quote, an
// escape, a control byte, a letter past ASCII, a byte that is not UTF-8) must
// be seen at every place inside and around one, with plain bytes beside it
// that only look close (DEL, space, the byte after the quote).
TEST(JsonRapido, TextosLargosConCadaCaracterEnCadaSitio) {
    const std::vector<std::string> especiales = {"\\\"", "\\\\", "\\n", "\\u00e9", "\x01", "\x1f", "\t", "é", "😀",
                                                 "\xC3", "\x80", "\xFF", "\x7f", " ", "#", "]", "!"};
    for (const auto& e : especiales) {
        for (std::size_t donde = 0; donde <= 24; ++donde) {
            std::string dentro(24, 'x');
            dentro.insert(donde, e);
            const std::string texto = "[\"" + dentro + "\",\"" + std::string(donde, 'y') + "\"]";
            auto r = leer_json(texto);
            const json esperado = json::parse(texto, nullptr, false);
            ASSERT_EQ(r.ok(), !esperado.is_discarded()) << texto;
            if (r) mismo(*r, esperado, texto);
        }
    }
}

// Random documents written by nlohmann read back identically.
json aleatorio(std::mt19937_64& g, int nivel) {
    std::uniform_int_distribution<int> tipo(0, nivel > 4 ? 5 : 7);
    switch (tipo(g)) {
        case 0: return nullptr;
        case 1: return g() % 2 == 0;
        case 2: return static_cast<std::uint64_t>(g());
        case 3: return -static_cast<std::int64_t>(g() >> 2) - 1;
        case 4: return std::ldexp(static_cast<double>(g() >> 11), static_cast<int>(g() % 200) - 100) * (g() % 2 ? 1 : -1);
        case 5: {
            std::string s;
            const char* trozos[] = {"a", "\"", "\\", "\n", "\x01", "é", "€", "😀", "/", " ", "\x7f"};
            for (int i = static_cast<int>(g() % 12); i > 0; --i) s += trozos[g() % std::size(trozos)];
            return s;
        }
        case 6: {
            json a = json::array();
            for (int i = static_cast<int>(g() % 6); i > 0; --i) a.push_back(aleatorio(g, nivel + 1));
            return a;
        }
        default: {
            json o = json::object();
            for (int i = static_cast<int>(g() % 6); i > 0; --i) o[std::to_string(g() % 50)] = aleatorio(g, nivel + 1);
            return o;
        }
    }
}

TEST(JsonRapido, DocumentosAleatorios) {
    std::mt19937_64 g(20240601);
    for (int i = 0; i < 2000; ++i) {
        const json original = aleatorio(g, 0);
        for (int sangria : {-1, 2}) {
            const std::string texto = original.dump(sangria);
            auto r = leer_json(texto);
            ASSERT_TRUE(r) << texto << ": " << r.error();
            mismo(*r, json::parse(texto), "doc " + std::to_string(i));
        }
    }
}

}  // namespace

}  // namespace unidad_obs_json_rapido_test
