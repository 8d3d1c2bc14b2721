#pragma once
// The strict JSON parser: one value, optional whitespace (space, tab, line
// feed, carriage return) around every token, nested arrays and objects at most
// 127 deep (the top-level value is level 1), no byte-order mark, strings of
// valid UTF-8 with valid escapes. Its messages are serde_json's ("expected
// value", "EOF while parsing an object", "trailing characters", …) and the
// places are counted the way serde_json counts them, so a file written by hand
// gets the same line and column as in any tool built on serde_json.
//
// Numbers are kept as written: an integer 0..2^64-1 unsigned, a negative
// integer down to -2^63 signed, anything else (fraction, exponent, or an
// integer out of those ranges) as a double; a number too large for a double is
// refused ("number out of range"), one too small becomes 0.0.
//
// It never throws and never recurses deeper than the nesting limit.

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

#include "json/valor.hpp"
#include "lib/base/resultado.hpp"

namespace json {

inline constexpr int kProfundidadMaxima = 127;
// The message of a value nested deeper than that.
inline constexpr const char* kMensajeProfundidad = "recursion limit exceeded";

struct Analisis {
    Valor valor;
    // Set when something other than whitespace follows the value. Kept apart
    // so that a record reader can report an error inside the value first, as
    // a streaming reader would.
    std::optional<Error> sobrante;
};

lib::Resultado<Analisis, Error> analizar_con_resto(std::string_view texto);

// The whole text must be one value.
lib::Resultado<Valor, Error> analizar(std::string_view texto);

// Outside JSON (wire messages, answers of peers) as nlohmann::json, without
// throwing: object keys in byte order, a repeated key keeps its last value,
// numbers kept unsigned/signed/float. The error text carries its position.
lib::Resultado<nlohmann::json> interpretar(std::string_view texto);

// The positioned tree as nlohmann::json (same rules as `interpretar`).
nlohmann::json a_nlohmann(const Valor& valor);

// A tree built in memory as a Valor without positions (for reading command
// arguments with the record readers). Deeper than the nesting limit fails.
lib::Resultado<Valor, Error> desde_nlohmann(const nlohmann::json& valor);

}  // namespace json
