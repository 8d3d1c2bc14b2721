// The strict JSON reader: every record file and the page's arguments go
// through it. Besides not crashing: what it accepts, written back out, reads
// back as the same value, and its two entry points agree.

#include "comun.hpp"

#include "json/analizador.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    const std::string_view t = fuzz::texto(datos, n);
    auto valor = json::analizar(t);
    auto nl = json::interpretar(t);
    FUZZ_EXIGIR(valor.ok() == nl.ok());
    if (!valor) return 0;
    const nlohmann::json a = json::a_nlohmann(*valor);
    FUZZ_EXIGIR(a == *nl);
    // Written out (nlohmann escapes what needs it) and read again.
    auto otra = json::interpretar(a.dump());
    FUZZ_EXIGIR(otra.ok());
    FUZZ_EXIGIR(*otra == a);
    // Back into the reader's own tree, within the same depth limit.
    FUZZ_EXIGIR(json::desde_nlohmann(a).ok());
    return 0;
}
