#include "lib/base/unicode.hpp"

#include <gtest/gtest.h>

#include <QString>

#include <string>

namespace unidad_lib_base_unicode_test {

// Qt's own lowercasing, the reference for every character.
std::u32string de_qt(std::u32string_view t) {
    return QString::fromUcs4(t.data(), static_cast<qsizetype>(t.size())).toLower().toStdU32String();
}

// Latin-1 is lowercased without Qt: each of its characters, alone and beside
// letters beyond it (which take Qt's way), must come out as Qt gives it.
TEST(Unicode, MinusculasComoQtEnLatin1YMas) {
    for (char32_t c = 0; c < 0x100; ++c) {
        const std::u32string solo(1, c);
        EXPECT_EQ(lib::unicode::minusculas(solo), de_qt(solo)) << static_cast<unsigned>(c);
    }
    for (std::u32string t : {std::u32string(U"ÁÉÍÓÚÑÜ ¿QUÉ? «Ÿ» ÀÞ×ß"), std::u32string(U"İSTANBUL ΣΑΣ ÀÉ"),
                             std::u32string(U"Créditos")})
        EXPECT_EQ(lib::unicode::minusculas(t), de_qt(t));
}

}  // namespace unidad_lib_base_unicode_test
