#pragma once
// How to put back what a PC action changed: the name of an action of the table
// (often an internal one) and its arguments. The plan journal keeps it as the
// array [nombre, argumentos] and the plan's undo hands it back unchanged.

#include <nlohmann/json.hpp>

#include <string>

#include "lib/base/resultado.hpp"

namespace agente::pc {

struct InversoPc {
    std::string nombre;
    nlohmann::json argumentos = nlohmann::json::object();
    bool operator==(const InversoPc&) const = default;
};

// ["energia_guid", {"guid": …}]
nlohmann::json inverso_en_json(const InversoPc& inverso);

// The array back: exactly two elements, a text and an object (or null, read
// as no arguments). Anything else is refused with a Spanish text.
lib::Resultado<InversoPc> inverso_de_json(const nlohmann::json& valor);

}  // namespace agente::pc
