// The model's streamed reply as a hostile proxy could send it: the bytes cut
// into events (in two chunks, split where the input says), applied, closed.
// Whatever reply comes out is written back as the next request would carry
// it: every tool input must write as UTF-8 that our reader takes again, to
// the same value. Nothing may crash, hang or exhaust the stack, however deep
// or long the input.

#include "comun.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "agente/proveedor/flujo.hpp"
#include "json/analizador.hpp"
#include "json/escritor.hpp"
#include "nube/config_ia.hpp"

// The one outside call of the reader's file: a refused device token would be
// forgotten. No file is touched here.
bool nube::olvidar_token_tras_401(const nube::Proveedor&) { return false; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    std::string_view t = fuzz::texto(datos, n);
    std::size_t corte = 0;
    if (!t.empty()) {
        corte = static_cast<unsigned char>(t.front()) * t.size() / 256;
        t.remove_prefix(1);
        corte = std::min(corte, t.size());
    }

    agente::proveedor::LectorFlujo lector;
    auto error = lector.anadir(t.substr(0, corte));
    if (!error) error = lector.anadir(t.substr(corte));
    if (error) {
        FUZZ_EXIGIR(fuzz::utf8_valido(*error));
        return 0;
    }
    auto r = lector.acabar();
    if (!r) {
        FUZZ_EXIGIR(fuzz::utf8_valido(r.error()));
        return 0;
    }
    FUZZ_EXIGIR(r->llamadas.size() <= agente::proveedor::kLlamadasMaximas);
    FUZZ_EXIGIR(r->texto.size() <= agente::proveedor::kTextoMaximo);
    for (const auto& llamada : r->llamadas) {
        FUZZ_EXIGIR(llamada.entrada.is_object());
        const std::string escrito = json::compacto(llamada.entrada);
        FUZZ_EXIGIR(fuzz::utf8_valido(escrito));
        auto otra = json::interpretar(escrito);
        FUZZ_EXIGIR(otra.ok());
        FUZZ_EXIGIR(json::compacto(*otra) == escrito);
    }
    FUZZ_EXIGIR(fuzz::utf8_valido(json::bonito(r->contenido)));

    // The same bytes as the body of a refused request.
    const auto http = agente::proveedor::texto_error_http("k", 400, t);
    FUZZ_EXIGIR(fuzz::utf8_valido(http.texto));
    return 0;
}
