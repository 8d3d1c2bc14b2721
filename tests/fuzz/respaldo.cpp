// The snapshot reader and the summary reader of the snapshot list: they must
// accept and refuse the same files (the list shows only snapshots that can be
// restored), agree on the summary, and a snapshot read and written again
// reads back the same.

#include "comun.hpp"

#include "obs/respaldo/instantanea.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    const std::string_view t = fuzz::texto(datos, n);
    auto instantanea = obs::respaldo::desde_texto(t);
    auto resumen = obs::respaldo::resumir_texto(t, "obs-1.json");
    FUZZ_EXIGIR(instantanea.ok() == resumen.has_value());
    if (!instantanea) return 0;
    FUZZ_EXIGIR(*resumen == obs::respaldo::resumir("obs-1.json", *instantanea));
    auto otra = obs::respaldo::desde_texto(obs::respaldo::a_texto(*instantanea));
    FUZZ_EXIGIR(otra.ok());
    FUZZ_EXIGIR(*otra == *instantanea);
    return 0;
}
