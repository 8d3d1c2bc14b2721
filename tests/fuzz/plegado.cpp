// Text folding for matching: decoding any bytes, and the folded forms of
// what was decoded.

#include "comun.hpp"

#include "lib/base/unicode.hpp"
#include "lib/base/utf8.hpp"

namespace u = lib::unicode;
namespace u8 = lib::utf8;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    const std::string_view t = fuzz::texto(datos, n);
    const std::u32string d = u8::decodificar(t);
    const std::string e = u8::codificar(d);
    FUZZ_EXIGIR(fuzz::utf8_valido(e));
    // Valid text survives the trip unchanged.
    if (fuzz::utf8_valido(t)) FUZZ_EXIGIR(e == t);

    const auto inicio = u8::decodificar_inicio(t, n / 2);
    FUZZ_EXIGIR(d.starts_with(inicio.texto));
    FUZZ_EXIGIR(inicio.cortado == (inicio.texto.size() < d.size()));

    for (const std::u32string& f : {u::minusculas(d), u::compatible(d), u::plegar(d)}) {
        FUZZ_EXIGIR(fuzz::utf8_valido(u8::codificar(f)));
        for (char32_t c : f) FUZZ_EXIGIR(c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF));
    }
    for (char32_t c : d) (void)u::es_letra_o_digito(c), (void)u8::es_espacio(c);
    return 0;
}
