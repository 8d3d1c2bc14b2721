#pragma once
// The texts a plan is made of: card texts cleaned of what the model may slip
// in, step arguments read from whatever JSON the model wrote, and the step
// prefix of refusals.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace agente::plan {

inline constexpr std::size_t LARGO_TEXTO_TARJETA = 120;  // characters

// "paso <n>: "
std::string prefijo_paso(std::size_t n);

// A card text: blanks trimmed, control characters dropped, the fallback when
// nothing is left, cut to 120 characters with "…" (at a space when one stands
// late enough).
std::string limpiar_texto(std::string_view texto, std::string_view respaldo);

// A step's `datos` or `argumentos` as an object: an object as it is, a text
// holding a JSON object as that object, anything else an empty object.
nlohmann::json datos_de_texto(const nlohmann::json& valor);

}  // namespace agente::plan
