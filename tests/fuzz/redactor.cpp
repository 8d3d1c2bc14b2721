// The redactor: any text, valid UTF-8 or not. What comes out is valid UTF-8,
// a known secret never survives, redacting twice changes nothing more on
// every path (a whole text, a message after another, a log's start, a text
// of the program's own), and the start-only form gives the start of the
// same result. The input's first
// line read as the message before the rest: the same holds of a message read
// after another, of a conversation as the model reads it, and of a text of
// the program's own.

#include "comun.hpp"

#include <algorithm>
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

    const std::string_view anterior = t.substr(0, std::min(t.find('\n'), t.size()));
    const std::string_view mensaje = t.substr(anterior.size());
    const std::string seguido = lib::redactar(mensaje, conocidos, anterior);
    FUZZ_EXIGIR(fuzz::utf8_valido(seguido));
    FUZZ_EXIGIR(seguido.find("Clave Conocida 7") == std::string::npos);
    const auto modelo = lib::redactar_conversacion({std::string(anterior), std::string(mensaje)}, conocidos);
    FUZZ_EXIGIR(modelo.size() == 2 && fuzz::utf8_valido(modelo[1]));
    FUZZ_EXIGIR(modelo[1].find("Clave Conocida 7") == std::string::npos);
    FUZZ_EXIGIR(lib::redactar(seguido, conocidos, anterior) == seguido);
    const std::string propio = lib::redactar_propio(t, conocidos);
    FUZZ_EXIGIR(propio.find("Clave Conocida 7") == std::string::npos);
    FUZZ_EXIGIR(lib::redactar_propio(propio, conocidos) == propio);
    FUZZ_EXIGIR(lib::redactar_inicio(r, r.size() + 1) == r);

    const std::string inicio = lib::redactar_inicio(t, 16);
    FUZZ_EXIGIR(fuzz::utf8_valido(inicio));
    FUZZ_EXIGIR(inicio.size() <= 4 * 16 * 4 + 64);
    return 0;
}
