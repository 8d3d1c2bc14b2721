// The one-pass reader of OBS's messages, against the strict reader: within
// the strict reader's depth limit both accept the same texts and give the
// same values.

#include "comun.hpp"

#include "json/analizador.hpp"
#include "obs/json_rapido.hpp"

namespace {

int profundidad(const nlohmann::json& j) {
    if (!j.is_structured()) return 0;
    int m = 0;
    for (const auto& e : j) m = std::max(m, profundidad(e));
    return m + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    const std::string_view t = fuzz::texto(datos, n);
    auto rapido = obs::protocolo::leer_json(t);
    auto estricto = json::interpretar(t);
    if (estricto) {
        FUZZ_EXIGIR(rapido.ok());
        FUZZ_EXIGIR(*rapido == *estricto);
    } else if (rapido && profundidad(*rapido) <= json::kProfundidadMaxima) {
        fuzz::fallo("the OBS reader accepts what the strict reader refuses");
    }
    if (rapido) {
        // Every string it built is valid UTF-8: dump() would throw otherwise.
        FUZZ_EXIGIR(fuzz::utf8_valido(rapido->dump()));
    }
    return 0;
}
