// The saved conversation (`actual.json`) as anything could leave it: the
// reader never crashes, and a conversation it takes is written and read
// again to the same bytes.

#include "comun.hpp"
#include "comun_archivos.hpp"

#include "agente/conversaciones/conversaciones.hpp"
#include "json/analizador.hpp"
#include "json/escritor.hpp"
#include "json/lector.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    namespace c = agente::conversaciones;
    const std::string_view t = fuzz::texto(datos, n);
    fuzz::plantar(std::string(c::ACTUAL), t);
    (void)c::leer_actual(fuzz::carpeta());

    auto valor = json::interpretar(t);
    if (!valor) return 0;
    (void)c::revisar(*valor);
    auto conversacion = json::desde<c::Conversacion>(*valor);
    if (!conversacion) return 0;
    const std::string escrito = json::compacto(c::a_json(*conversacion));
    FUZZ_EXIGIR(fuzz::utf8_valido(escrito));
    auto otra = json::interpretar(escrito);
    FUZZ_EXIGIR(otra.ok());
    auto releida = json::desde<c::Conversacion>(*otra);
    FUZZ_EXIGIR(releida.ok());
    FUZZ_EXIGIR(json::compacto(c::a_json(*releida)) == escrito);
    return 0;
}
