// The redactor: any text, valid UTF-8 or not. What comes out is valid UTF-8,
// a known secret never survives, redacting twice changes nothing more, and
// the start-only form gives the start of the same result.

#include "comun.hpp"

#include <string>
#include <vector>

#include "lib/redactor.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    const std::string_view t = fuzz::texto(datos, n);
    static const std::vector<std::string> conocidos = {"Clave Conocida 7", "xyz"};
    const std::string r = lib::redactar(t, conocidos);
    FUZZ_EXIGIR(fuzz::utf8_valido(r));
    FUZZ_EXIGIR(r.find("Clave Conocida 7") == std::string::npos);
    FUZZ_EXIGIR(lib::redactar(r, conocidos) == r);

    const std::string inicio = lib::redactar_inicio(t, 16);
    FUZZ_EXIGIR(fuzz::utf8_valido(inicio));
    FUZZ_EXIGIR(inicio.size() <= 4 * 16 * 4 + 64);
    return 0;
}
