#pragma once
// UTF-8 decoding shared by the JSON writer, the reader and the messages.

#include <cstddef>
#include <cstdint>
#include <string>

namespace json::utf8 {

inline constexpr const char* kReemplazo = "\xEF\xBF\xBD";  // U+FFFD

struct Secuencia {
    std::size_t largo;    // bytes taken: the whole character, or the maximal invalid subpart (>= 1)
    bool valida;
    char32_t punto = 0;   // the code point when valid
};

// The sequence that starts at p (n >= 1 bytes available). Invalid input is cut
// into maximal subparts as Unicode recommends, so each becomes one U+FFFD.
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

}  // namespace json::utf8
