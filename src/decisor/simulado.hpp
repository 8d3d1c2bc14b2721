#pragma once
// The rule-based decider: one chat message in, at most one catalogue action
// out, with the arguments it can read from the words and the sentence shown
// with it. Thirty rules tried in order on the folded message; the first that
// fires answers. It knows nothing of OBS beyond two small alias tables, keeps
// no state, and gives the same answer to the same message every time.

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "obs/acciones/catalogo.hpp"

namespace decisor {

struct Propuesta {
    std::string razon;                 // with an action, why; without one, the reply that says no
    std::optional<std::string> accion;  // a catalogue id, or none
    std::map<std::string, nlohmann::json> argumentos;
    std::string motor = "simulado";
    // The rule that answered (1 to 30). The last one is the catch-all "I do
    // not know that": the frame may still read a scene name into it, which it
    // must never do to a reasoned refusal.
    int regla = 0;

    // The same proposal as the catalogue check takes it.
    obs::acciones::catalogo::Propuesta para_catalogo() const;
};

inline constexpr int REGLA_POR_DEFECTO = 30;

namespace simulado {

inline constexpr std::string_view MOTOR = "simulado";

Propuesta decidir(std::string_view mensaje);

}  // namespace simulado

}  // namespace decisor
