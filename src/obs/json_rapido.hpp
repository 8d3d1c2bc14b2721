#pragma once
// Reading OBS's messages into nlohmann::json in one pass. Every answer is
// parsed before anything else happens to it, and nlohmann's own parser costs
// more than the round trip's budget allows for answers of a few kilobytes
// (GetVersion, scene lists, input settings): this one builds the same tree
// straight from the text.
//
// Strict JSON (RFC 8259), the same values nlohmann::json::parse gives: an
// integer ≥ 0 unsigned, a negative one signed, anything else (fraction,
// exponent, out of range) a double; a repeated key keeps its last value;
// strings hold valid UTF-8 only.
// Arrays and objects nest at most MAX_PROFUNDIDAD deep. Never throws.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "lib/base/resultado.hpp"

namespace obs::protocolo {

inline constexpr int MAX_PROFUNDIDAD = 256;

// The value, or a short Spanish description of the first fault and its byte.
lib::Resultado<nlohmann::json> leer_json(std::string_view texto);

}  // namespace obs::protocolo
