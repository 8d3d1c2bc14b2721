#pragma once
// UTF-8, once for the whole program: the strict check, the decoder and the
// encoder that the JSON layer, the logs, the redactor and text matching share,
// and the one table of Unicode White_Space. Limits given in characters count
// Unicode scalar values, and a cut never splits one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lib::utf8 {

inline constexpr const char* kReemplazo = "\xEF\xBF\xBD";  // U+FFFD

struct Secuencia {
    std::size_t largo;    // bytes taken: the whole character, or the maximal invalid subpart (>= 1)
    bool valida;
    char32_t punto = 0;   // the code point when valid
};

// The sequence that starts at p (n >= 1 bytes available). Strict: no overlong
// forms, no surrogates, nothing above U+10FFFF. Invalid input is cut into
// maximal subparts as Unicode recommends, so each becomes one U+FFFD.
inline Secuencia secuencia(const unsigned char* p, std::size_t n) {
    const unsigned char c = p[0];
    if (c < 0x80) return {1, true, c};
    int resto;
    unsigned char min2 = 0x80, max2 = 0xBF;
    char32_t punto;
    if (c >= 0xC2 && c <= 0xDF) { resto = 1; punto = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) {
        resto = 2; punto = c & 0x0F;
        if (c == 0xE0) min2 = 0xA0;
        if (c == 0xED) max2 = 0x9F;  // no UTF-16 surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        resto = 3; punto = c & 0x07;
        if (c == 0xF0) min2 = 0x90;
        if (c == 0xF4) max2 = 0x8F;  // nothing above U+10FFFF
    } else {
        return {1, false};
    }
    std::size_t i = 1;
    for (int k = 0; k < resto; ++k, ++i) {
        if (i >= n) return {i, false};
        const unsigned char b = p[i];
        const unsigned char lo = k == 0 ? min2 : 0x80;
        const unsigned char hi = k == 0 ? max2 : 0xBF;
        if (b < lo || b > hi) return {i, false};
        punto = (punto << 6) | (b & 0x3F);
    }
    return {i, true, punto};
}

// Appends the code point as UTF-8 (cp must be a scalar value).
inline void anexar(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The strict check over a whole text.
bool valido(std::string_view texto);

// UTF-8 to scalar values; each byte that does not start a well-formed
// sequence becomes one U+FFFD.
std::u32string decodificar(std::string_view texto);

// The same for the first `maximo` characters only, so that a huge text costs
// no more than its start; `cortado` tells whether anything was left out.
struct Inicio {
    std::u32string texto;
    bool cortado = false;
};
Inicio decodificar_inicio(std::string_view texto, std::size_t maximo);

// Scalar values to UTF-8.
std::string codificar(std::u32string_view texto);

// The White_Space property: U+0009–U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000–U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool es_espacio(char32_t c);

// The first `n` characters of a valid UTF-8 text (all of it when shorter).
std::string_view primeros(std::string_view texto, std::size_t n);

// The text without White_Space characters at either end.
std::string_view recortar(std::string_view texto);

}  // namespace lib::utf8
