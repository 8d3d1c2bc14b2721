#include "lib/base/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace unidad_lib_base_utf8_test {

// Decoding keeps ASCII and whole sequences as they are, turns each byte that
// starts no well-formed sequence into one U+FFFD, and stops after `maximo`
// characters, saying so.
TEST(Utf8, DecodificarElInicio) {
    const struct {
        const char* nombre;
        std::string_view texto;
        std::size_t maximo;
        std::u32string esperado;
        bool cortado;
    } casos[] = {
        {"vacio", "", 10, U"", false},
        {"ascii con nulo", std::string_view("a\0b", 3), 10, std::u32string(U"a\0b", 3), false},
        {"de varios bytes", "ñ€😀x", 10, U"ñ€😀x", false},
        {"bytes sueltos", "a\xFF" "b\xC3", 10, U"a\uFFFDb\uFFFD", false},
        {"cada byte de una secuencia rota", "\xE2\x82" "x", 10, U"\uFFFD\uFFFDx", false},
        {"sustituto", "\xED\xA0\x80", 10, U"\uFFFD\uFFFD\uFFFD", false},
        {"cortado tras un caracter de varios bytes", "ñañ", 2, U"ña", true},
        {"cabe justo", "abc", 3, U"abc", false},
        {"nada", "abc", 0, U"", true},
    };
    for (const auto& c : casos) {
        const lib::utf8::Inicio r = lib::utf8::decodificar_inicio(c.texto, c.maximo);
        EXPECT_EQ(r.texto, c.esperado) << c.nombre;
        EXPECT_EQ(r.cortado, c.cortado) << c.nombre;
        if (c.maximo >= c.texto.size()) EXPECT_EQ(lib::utf8::decodificar(c.texto), c.esperado) << c.nombre;
    }
}

}  // namespace unidad_lib_base_utf8_test
