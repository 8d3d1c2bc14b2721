// The dispatcher bound to the real winget, program lookup, hidden runner and
// clock. Kept apart from the table so that a test of the dispatcher links
// none of them.

#include "agente/pc/acciones.hpp"
#include "agente/pc/ayudantes.hpp"
#include "plataforma/reloj.hpp"
#include "programas/abrir.hpp"
#include "winget/winget.hpp"

namespace agente::pc {

Llamadas llamadas_reales() {
    Llamadas l;
    l.instalar = [](std::string_view id, std::uint64_t cuando) { return winget::instalar(id, cuando); };
    l.abrir_programa = [](std::string_view programa, std::uint64_t cuando) {
        return programas::abrir_programa(programa, cuando);
    };
    l.oculto = [](std::string_view programa, const std::vector<std::string>& argumentos) {
        return ejecutar_oculto(programa, argumentos);
    };
    l.ahora = [] { return plataforma::ahora_unix(); };
    return l;
}

lib::Resultado<ResultadoPc> ejecutar(std::string_view nombre, const nlohmann::json& argumentos) {
    return ejecutar(nombre, argumentos, llamadas_reales());
}

}  // namespace agente::pc
