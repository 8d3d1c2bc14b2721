// winget's search table, read from any bytes (after the runner's UTF-8
// decoding): every row kept names a package with an id of the right form and
// nothing cut, and the answer holds at most eight rows or a Spanish error.

#include "comun.hpp"

#include <cstring>

#include "lib/base/utf8.hpp"
#include "winget/tabla.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    std::uint32_t codigo = 0;
    if (n >= 4) {
        std::memcpy(&codigo, datos, 4);
        datos += 4;
        n -= 4;
    }
    const std::string texto = lib::utf8::codificar(lib::utf8::decodificar(fuzz::texto(datos, n)));
    const auto filas = winget::leer_tabla(texto);
    for (const auto& p : filas) {
        FUZZ_EXIGIR(!p.nombre.empty());
        FUZZ_EXIGIR(winget::id_valido(p.id));
        for (const auto* campo : {&p.nombre, &p.id, &p.version, &p.origen}) {
            FUZZ_EXIGIR(fuzz::utf8_valido(*campo));
            FUZZ_EXIGIR(campo == &p.origen || campo->find("\xE2\x80\xA6") == std::string::npos);
        }
    }
    const auto r = winget::respuesta_busqueda(static_cast<std::int32_t>(codigo), texto);
    if (r.ok()) {
        FUZZ_EXIGIR(r->size() <= 8 && r->size() == std::min<std::size_t>(filas.size(), 8));
    } else {
        FUZZ_EXIGIR(filas.empty() && !r.error().empty() && fuzz::utf8_valido(r.error()));
    }
    return 0;
}
