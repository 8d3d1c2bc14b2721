#include "lib/base/utf8.hpp"

#include <algorithm>
#include <cstdint>

namespace lib::utf8 {
namespace {

// Length of the sequence that starts with `c`, or 0 for a byte that cannot
// start one.
std::size_t largo_secuencia(unsigned char c) {
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if (c >= 0xE0 && c <= 0xEF) return 3;
    if (c >= 0xF0 && c <= 0xF4) return 4;
    return 0;
}

// Decodes the character at `i` of a valid text and advances `i`.
char32_t leer(std::string_view t, std::size_t& i) {
    auto c = static_cast<unsigned char>(t[i]);
    std::size_t n = largo_secuencia(c);
    if (n <= 1) { ++i; return c; }
    char32_t cp = c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(t[i + k]) & 0x3F);
    i += n;
    return cp;
}

bool es_espacio(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

}  // namespace

bool valido(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size()) {
        auto c = static_cast<unsigned char>(t[i]);
        std::size_t n = largo_secuencia(c);
        if (n == 0 || i + n > t.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(t[i + k]) & 0xC0) != 0x80) return false;
        if (n >= 3) {
            auto c1 = static_cast<unsigned char>(t[i + 1]);
            if (c == 0xE0 && c1 < 0xA0) return false;   // overlong
            if (c == 0xED && c1 >= 0xA0) return false;  // surrogate
            if (c == 0xF0 && c1 < 0x90) return false;   // overlong
            if (c == 0xF4 && c1 >= 0x90) return false;  // above U+10FFFF
        }
        i += n;
    }
    return true;
}

std::string_view primeros(std::string_view t, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t k = 0; k < n && i < t.size(); ++k) {
        std::size_t largo = largo_secuencia(static_cast<unsigned char>(t[i]));
        i += largo == 0 ? 1 : largo;
    }
    return t.substr(0, std::min(i, t.size()));
}

std::string_view recortar(std::string_view t) {
    std::size_t inicio = 0;
    while (inicio < t.size()) {
        std::size_t j = inicio;
        if (!es_espacio(leer(t, j))) break;
        inicio = j;
    }
    std::size_t fin = t.size();
    while (fin > inicio) {
        // Step back to the start of the last character.
        std::size_t j = fin - 1;
        while (j > inicio && (static_cast<unsigned char>(t[j]) & 0xC0) == 0x80) --j;
        std::size_t k = j;
        if (!es_espacio(leer(t, k))) break;
        fin = j;
    }
    return t.substr(inicio, fin - inicio);
}

}  // namespace lib::utf8
