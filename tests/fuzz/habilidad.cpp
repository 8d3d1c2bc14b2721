// A skill document (a .md file in the skills folder) as anyone could write
// it: the reader never crashes, and the name and triggers it takes (folded
// text, matched against the streamer's words) are valid UTF-8. The
// description and the guide are kept as written; the request writer mends
// their bytes on the way to the model.

#include "comun.hpp"

#include "agente/habilidades.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    const std::string_view t = fuzz::texto(datos, n);
    for (const auto& d : agente::disparadores(t)) FUZZ_EXIGIR(fuzz::utf8_valido(d));
    auto h = agente::leer_habilidad(t);
    if (!h) return 0;
    FUZZ_EXIGIR(!h->nombre.empty());
    FUZZ_EXIGIR(fuzz::utf8_valido(h->nombre));
    for (const auto& a : h->activar) FUZZ_EXIGIR(fuzz::utf8_valido(a));
    (void)agente::elegir_habilidades({*h}, t);
    return 0;
}
