// A plan journal as a planted or edited file could hold it: read from its
// file and from its text, never a crash; a journal that reads is written and
// read again to the same bytes.

#include "comun.hpp"
#include "comun_archivos.hpp"

#include "agente/plan/diario.hpp"
#include "lib/base/archivos.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    const std::string_view t = fuzz::texto(datos, n);
    // From its file through the program's bounded reader (the tag check in
    // front of it needs the secret store, which this build leaves out).
    fuzz::plantar("plan-1700000000.json", t);
    if (auto bytes = lib::leer_archivo(fuzz::carpeta() / "plan-1700000000.json", 16u << 20))
        (void)agente::plan::leer_diario(*bytes);

    auto diario = agente::plan::leer_diario(t);
    if (!diario) return 0;
    const std::string bytes = agente::plan::escribir_diario(*diario);
    FUZZ_EXIGIR(fuzz::utf8_valido(bytes));
    auto otro = agente::plan::leer_diario(bytes);
    FUZZ_EXIGIR(otro.ok());
    FUZZ_EXIGIR(agente::plan::escribir_diario(*otro) == bytes);
    return 0;
}
