#include "lib/errores.hpp"

#include "lib/base/unicode.hpp"
#include "lib/base/utf8.hpp"
#include "lib/redactor.hpp"
#include "plataforma/reloj.hpp"

#include <string>

namespace lib {

namespace {

namespace u8 = lib::utf8;

constexpr std::size_t MAXIMO_CARACTERES = 4000;

// Scrubbed, read after the lines before it (a line that names a secret
// and the next one that gives it), every CR and LF shown as " ⏎ ", cut to
// 4000 scalar values. Only the start of a long message is read at all: a
// message of megabytes must not hold its caller (the main thread, for the
// front end's errors).
std::string cuerpo(std::string_view texto) {
    const std::u32string limpio = u8::decodificar(redactar_linea_de_registro(texto, MAXIMO_CARACTERES));
    std::u32string r;
    r.reserve(limpio.size());
    for (char32_t c : limpio) {
        if (r.size() >= MAXIMO_CARACTERES) break;
        if (c == U'\r' || c == U'\n')
            r += U" \u23CE ";
        else
            r.push_back(c);
    }
    if (r.size() > MAXIMO_CARACTERES) r.resize(MAXIMO_CARACTERES);
    return u8::codificar(r);
}

}  // namespace

void escribir_error(std::string_view origen, std::string_view texto) {
    // Called from panics too: nothing may escape, and a failure costs this
    // line only.
    try {
        anexar_linea_error(plataforma::ahora_unix(), origen, cuerpo(texto));
    } catch (...) {
    }
}

}  // namespace lib
