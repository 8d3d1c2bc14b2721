// The console's code pages to and from UTF-8: what Windows' console tools
// write into a pipe on a Spanish (850) or English (437) Windows.

#include <gtest/gtest.h>

#include <string>

#include "lib/base/paginas.hpp"

namespace unidad_lib_base_paginas_test {

namespace {

using namespace lib::paginas;

TEST(Paginas, DeLaConsolaAUtf8) {
    struct Caso {
        const char* nombre;
        std::string bytes;
        unsigned pagina;
        std::string texto;
    };
    const Caso casos[] = {
        {"850 accents", "Econ\xA2mico, Bego\xA4" "a, \xB5rea", 850, "Económico, Begoña, Área"},
        {"437 box and accents", "\xC9\xCD\xBB caf\x82", 437, "╔═╗ café"},
        {"ASCII unchanged", "GUID: 381b4222 (Equilibrado)\r\n", 850, "GUID: 381b4222 (Equilibrado)\r\n"},
        {"BOM dropped in UTF-8", "\xEF\xBB\xBF" "6,10,1\r\n", kUtf8, "6,10,1\r\n"},
        {"BOM dropped before an OEM page", "\xEF\xBB\xBFx", 850, "x"},
        {"invalid UTF-8 replaced", "a\xFF" "b", kUtf8, "a\xEF\xBF\xBD" "b"},
        {"unknown page read as UTF-8", "ñ", 1250, "ñ"},
        {"a BOM only at the start", "x\xEF\xBB\xBF", kUtf8, "x\xEF\xBB\xBF"},
    };
    for (const auto& c : casos) EXPECT_EQ(a_utf8(c.bytes, c.pagina), c.texto) << c.nombre;
}

TEST(Paginas, DeUtf8ALaConsolaYVuelta) {
    // Every character of the upper half of both pages goes there and back.
    for (unsigned pagina : {437u, 850u}) {
        std::string todos;
        for (int b = 0x80; b <= 0xFF; ++b) todos += static_cast<char>(b);
        EXPECT_EQ(de_utf8(a_utf8(todos, pagina), pagina), todos) << pagina;
    }
    // A character the page lacks comes out as '?', as Windows converts.
    EXPECT_EQ(de_utf8("Cámara 🎥 €", 850), "C\xA0mara ? ?");
    EXPECT_EQ(de_utf8("Cámara 🎥", kUtf8), "Cámara 🎥");
    EXPECT_TRUE(conocida(850) && conocida(437) && conocida(kUtf8));
    EXPECT_FALSE(conocida(1252));
}

}  // namespace

}  // namespace unidad_lib_base_paginas_test
