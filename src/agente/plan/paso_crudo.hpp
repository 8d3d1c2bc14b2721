#pragma once
// A step as the language model proposes it, kept in the model's words: every
// member may be missing (empty text, or null for the two values), members of
// other names are skipped, and the values take whatever JSON the model wrote.
// What each kind of step must hold is the validation's business.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "lib/base/resultado.hpp"

namespace agente::plan {

struct PasoCrudo {
    static constexpr std::string_view nombre_json = "PasoCrudo";
    std::string que;
    std::string tipo;
    std::string peticion;
    nlohmann::json datos;
    std::string accion;
    nlohmann::json argumentos;

    template <class V, class R>
    static void campos(V& v, R& r) {
        v.opcional("que", r.que);
        v.opcional("tipo", r.tipo);
        v.opcional("peticion", r.peticion);
        v.opcional("datos", r.datos);
        v.opcional("accion", r.accion);
        v.opcional("argumentos", r.argumentos);
    }
    bool operator==(const PasoCrudo&) const = default;
};

// The steps from a JSON text holding an array of step objects (nothing but
// blanks after it; a member given twice in one step is refused).
lib::Resultado<std::vector<PasoCrudo>> leer_paso_texto(std::string_view texto);
// The same from a value already parsed.
lib::Resultado<std::vector<PasoCrudo>> leer_paso_valor(const nlohmann::json& valor);

// What the agent turn takes from a `proponer_plan` call: the title when it is
// a text, and the steps, from a text or an array. Anything unreadable is an
// empty list, which the validation refuses as a plan without steps: the
// reader's own words never reach the model.
struct Propuesta {
    std::string titulo;
    std::vector<PasoCrudo> pasos;
};
Propuesta leer_propuesta(const nlohmann::json& entrada);

}  // namespace agente::plan
