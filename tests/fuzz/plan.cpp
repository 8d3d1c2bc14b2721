// What the model writes as a plan, and what a journal file holds: the raw
// step reader (as a text and as the tool input that carries it), the plan
// and journal readers (a record read and written again reads back to the
// same bytes), the card-text cleaning and the model's redaction. None may
// crash, hang or give text that is not UTF-8.

#include "comun.hpp"

#include <nlohmann/json.hpp>

#include "agente/obs_puerta/tachar.hpp"
#include "agente/plan/diario.hpp"
#include "agente/plan/paso_crudo.hpp"
#include "agente/plan/registros.hpp"
#include "agente/plan/textos.hpp"
#include "json/analizador.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    const std::string_view t = fuzz::texto(datos, n);

    auto pasos = agente::plan::leer_paso_texto(t);
    if (pasos) {
        for (const auto& p : *pasos) {
            const std::string que = agente::plan::limpiar_texto(p.que, "x");
            FUZZ_EXIGIR(fuzz::utf8_valido(que));
            FUZZ_EXIGIR(agente::plan::datos_de_texto(p.datos).is_object());
            FUZZ_EXIGIR(agente::plan::datos_de_texto(p.argumentos).is_object());
        }
    }
    const auto propuesta = agente::plan::leer_propuesta(nlohmann::json{{"pasos", std::string(t)}});
    FUZZ_EXIGIR(propuesta.pasos.size() == (pasos ? pasos->size() : 0));

    if (auto plan = agente::plan::leer_plan(t)) {
        const std::string texto = agente::plan::plan_compacto(*plan);
        auto otra = agente::plan::leer_plan(texto);
        FUZZ_EXIGIR(otra.ok());
        FUZZ_EXIGIR(agente::plan::plan_compacto(*otra) == texto);
    }
    if (auto diario = agente::plan::leer_diario(t)) {
        const std::string bytes = agente::plan::escribir_diario(*diario);
        auto otro = agente::plan::leer_diario(bytes);
        FUZZ_EXIGIR(otro.ok());
        FUZZ_EXIGIR(agente::plan::escribir_diario(*otro) == bytes);
    }

    if (fuzz::utf8_valido(t)) {
        FUZZ_EXIGIR(fuzz::utf8_valido(agente::obs_puerta::tapar_rutas(t)));
        FUZZ_EXIGIR(fuzz::utf8_valido(agente::plan::limpiar_texto(t, "")));
        if (auto valor = json::interpretar(t)) {
            FUZZ_EXIGIR(fuzz::utf8_valido(agente::obs_puerta::mostrar_peticion(*valor)));
        } else {
            const std::string s = agente::obs_puerta::tachar_secretos(nlohmann::json(std::string(t))).get<std::string>();
            FUZZ_EXIGIR(fuzz::utf8_valido(s));
        }
    }
    return 0;
}
