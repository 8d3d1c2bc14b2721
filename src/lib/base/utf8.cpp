/*
 * Checks, decodes, encodes and trims UTF-8. The readers step through the bytes with secuencia,
 * which tells whether a sequence is valid, its length and its character. primeros and recortar
 * return views into the caller's text, so that text must outlive them.
 */
#include "lib/base/utf8.hpp"

#include <algorithm>

namespace lib::utf8 {

namespace {

const unsigned char* bytes(std::string_view t) { return reinterpret_cast<const unsigned char*>(t.data()); }

}  // namespace

bool valido(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size()) {
        if (static_cast<unsigned char>(t[i]) < 0x80) {
            ++i;
            continue;
        }
        const Secuencia s = secuencia(bytes(t) + i, t.size() - i);
        if (!s.valida) return false;
        i += s.largo;
    }
    return true;
}

// With as many characters allowed as there are bytes, the limit never cuts anything.
std::u32string decodificar(std::string_view t) { return decodificar_inicio(t, t.size()).texto; }

Inicio decodificar_inicio(std::string_view t, std::size_t maximo) {
    Inicio inicio;
    std::u32string& r = inicio.texto;
    // Never more characters than bytes: written in place, and cut to what
    // was written at the end.
    r.resize(std::min(t.size(), maximo));
    char32_t* const salida = r.data();
    const unsigned char* const b = bytes(t);
    std::size_t i = 0, n = 0;
    while (i < t.size()) {
        // Tested only while bytes remain: "abc" with a limit of 3 is not marked as cut, with 2 it
        // is.
        if (n == maximo) {
            inicio.cortado = true;
            break;
        }
        if (b[i] < 0x80) {
            salida[n++] = b[i++];
            continue;
        }
        const Secuencia s = secuencia(b + i, t.size() - i);
        if (s.valida) {
            salida[n++] = s.punto;
            i += s.largo;
        } else {
            // Only one byte is passed over, so a valid character right after a bad byte is still
            // read.
            salida[n++] = 0xFFFD;
            ++i;
        }
    }
    r.resize(n);
    return inicio;
}

std::string codificar(std::u32string_view texto) {
    std::string r;
    r.reserve(texto.size());
    for (char32_t c : texto) anexar(r, c);
    return r;
}

bool es_espacio(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view primeros(std::string_view t, std::size_t n) {
    std::size_t i = 0;
    // Counts characters, not bytes: two from "cámara" take 1 + 2 = 3 bytes.
    for (std::size_t k = 0; k < n && i < t.size(); ++k) i += secuencia(bytes(t) + i, t.size() - i).largo;
    return t.substr(0, std::min(i, t.size()));
}

std::string_view recortar(std::string_view t) {
    std::size_t inicio = 0;
    while (inicio < t.size()) {
        const Secuencia s = secuencia(bytes(t) + inicio, t.size() - inicio);
        // An invalid byte is no space: trimming stops there and keeps it.
        if (!s.valida || !es_espacio(s.punto)) break;
        inicio += s.largo;
    }
    std::size_t fin = t.size();
    while (fin > inicio) {
        // Step back to the start of the last character.
        std::size_t j = fin - 1;
        while (j > inicio && (static_cast<unsigned char>(t[j]) & 0xC0) == 0x80) --j;
        const Secuencia s = secuencia(bytes(t) + j, fin - j);
        // The sequence must end exactly at `fin`. In a space followed by a stray 0x80, j falls
        // back to the space, whose length 1 is not 2, so the stray byte is not trimmed along with
        // it.
        if (!s.valida || s.largo != fin - j || !es_espacio(s.punto)) break;
        fin = j;
    }
    return t.substr(inicio, fin - inicio);
}

}  // namespace lib::utf8
