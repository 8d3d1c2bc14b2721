#include "lib/redactor.hpp"

#include "lib/base/unicode.hpp"
#include "lib/base/utf8.hpp"

#include <array>

namespace lib {

namespace {

namespace u = lib::unicode;
namespace u8 = lib::utf8;

bool ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool base64url(char c) { return ascii_alnum(c) || c == '-' || c == '_'; }
bool digito(char c) { return c >= '0' && c <= '9'; }

std::size_t corrida_base64url(std::string_view s, std::size_t desde) {
    std::size_t n = 0;
    while (desde + n < s.size() && base64url(s[desde + n])) ++n;
    return n;
}

// eyJ<10+>.<10+>
bool tiene_jwt(std::string_view s) {
    for (auto p = s.find("eyJ"); p != std::string_view::npos; p = s.find("eyJ", p + 1)) {
        const std::size_t cabeza = corrida_base64url(s, p);
        if (cabeza < 13 || p + cabeza >= s.size() || s[p + cabeza] != '.') continue;
        if (corrida_base64url(s, p + cabeza + 1) >= 10) return true;
    }
    return false;
}

// A prefix at the start of a word, followed by at least `minimo` key characters.
bool tiene_clave(std::string_view s, std::string_view prefijo, std::size_t minimo) {
    for (auto p = s.find(prefijo); p != std::string_view::npos; p = s.find(prefijo, p + 1)) {
        if (p > 0 && ascii_alnum(s[p - 1])) continue;
        if (corrida_base64url(s, p + prefijo.size()) >= minimo) return true;
    }
    return false;
}

// <digits>:<35 characters>
bool tiene_token_telegram(std::string_view s) {
    for (auto p = s.find(':'); p != std::string_view::npos; p = s.find(':', p + 1)) {
        if (p == 0 || !digito(s[p - 1])) continue;
        if (corrida_base64url(s, p + 1) >= 35) return true;
    }
    return false;
}

struct Palabra {
    std::string_view texto;
    bool entera;  // must not run on into a letter, digit or "_"
};

constexpr std::array<Palabra, 9> PALABRAS{{
    {"bearer", false},
    {"access_token", false},
    {"password", false},
    {"contrasena", false},
    {"contraseña", false},
    {"token", true},
    {"secret", true},
    {"api_key", true},
    {"apikey", true},
}};

struct Analisis {
    bool secreto = false;
    bool espera_valor = false;  // keyword with nothing after it: the next piece is its value
};

// `original` and `baja` (its lowercase form) exclude the trailing whitespace.
Analisis analizar(std::string_view original, std::string_view baja) {
    Analisis a;
    std::size_t fin_palabra = std::string_view::npos;
    for (const Palabra& w : PALABRAS) {
        for (auto p = baja.find(w.texto); p != std::string_view::npos; p = baja.find(w.texto, p + 1)) {
            const std::size_t fin = p + w.texto.size();
            if (w.entera && fin < baja.size() && (ascii_alnum(baja[fin]) || baja[fin] == '_')) continue;
            if (fin_palabra == std::string_view::npos || fin > fin_palabra) fin_palabra = fin;
        }
    }
    if (fin_palabra != std::string_view::npos) {
        a.secreto = true;
        // A value is anything but punctuation after the last keyword.
        a.espera_valor = true;
        for (std::size_t i = fin_palabra; i < baja.size(); ++i) {
            const auto c = static_cast<unsigned char>(baja[i]);
            if (c >= 0x80 || ascii_alnum(static_cast<char>(c))) {
                a.espera_valor = false;
                break;
            }
        }
    }
    if (!a.secreto) {
        a.secreto = baja.find("sk-or-") != std::string_view::npos || baja.starts_with("eyj") ||
                    tiene_jwt(original) || tiene_clave(original, "sk-", 20) ||
                    tiene_clave(original, PREFIJO_TOKEN_DECK, LARGO_MINIMO_TOKEN_DECK) ||
                    tiene_token_telegram(original);
    }
    return a;
}

}  // namespace

std::string redactar(std::string_view texto) {
    const std::u32string t = u8::decodificar(texto);
    std::string salida;
    salida.reserve(texto.size());
    bool ocultar_siguiente = false;
    std::size_t i = 0;
    while (i < t.size()) {
        std::size_t j = i;
        while (j < t.size() && !u8::es_espacio(t[j])) ++j;
        const bool con_espacio = j < t.size();
        const std::u32string_view nucleo(t.data() + i, j - i);
        const std::size_t fin = con_espacio ? j + 1 : j;
        if (nucleo.empty()) {
            // Whitespace alone: copied, and a pending value is still ahead.
            u8::anexar(salida, t[j]);
        } else {
            const std::string original = u8::codificar(nucleo);
            const std::string baja = u8::codificar(u::minusculas(nucleo));
            const Analisis a = analizar(original, baja);
            if (a.secreto || ocultar_siguiente) {
                salida += OCULTO;
                if (con_espacio) salida += ' ';
                ocultar_siguiente = a.espera_valor;
            } else {
                salida += original;
                if (con_espacio) u8::anexar(salida, t[j]);
                ocultar_siguiente = false;
            }
        }
        i = fin;
    }
    return salida;
}

}  // namespace lib
