#pragma once
// The JSON writer of every file, wire message and answer the program writes.
//
// nlohmann's own dump() is not used for output: it writes 1e-05 where we write
// 0.00001, 1e+15 where we write 1000000000000000.0, and it throws on a text
// that is not valid UTF-8. Our files must read back the same on every version,
// so the form is pinned here:
//
// - Pretty form: every member and element on its own line, two spaces per
//   level, `"key": value`, `{}` and `[]` for empty containers on the line of
//   their key, no line break after the last brace.
// - Compact form: no whitespace at all (`{"a":1,"b":[true,null]}`).
// - Integers as integers (unsigned and signed), so 1 and 1.0 stay apart.
// - Floats in the shortest form that reads back as the same double: 0.0 and
//   -0.0; plain decimal with at least one digit after the point when
//   1e-5 <= |x| < 1e16 (1.0, 0.00001, 1000000000000000.0); otherwise one digit,
//   the rest after a point if any, `e`, the sign and the exponent (1e+16,
//   1.5e+20, 1e-6, 2.5e-7). NaN and infinities are written as null.
// - Texts: \" \\ \b \f \n \r \t, other bytes below 0x20 as \u00xx (lowercase
//   hex), everything else as its UTF-8 bytes (the slash is not escaped). Bytes
//   that are not valid UTF-8 are written as U+FFFD, one per maximal invalid
//   subsequence, so a bad name from outside never makes a file our own reader
//   refuses.
//
// nlohmann::json keeps object keys in ascending byte order (values from
// outside: OBS settings, arguments); nlohmann::ordered_json keeps insertion
// order (records: `to_json` inserts their keys in declared order).

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace json {

std::string bonito(const nlohmann::json& valor);
std::string bonito(const nlohmann::ordered_json& valor);
std::string compacto(const nlohmann::json& valor);
std::string compacto(const nlohmann::ordered_json& valor);

// Pieces of the writer, for code that writes JSON by hand.
std::string flotante(double x);                             // 1.0, 1e+16, "null" for NaN/inf
void anexar_flotante(std::string& out, double x);
void anexar_texto(std::string& out, std::string_view texto);  // quoted and escaped

// For records' `to_json`: an optional member written as its value or null
// (every key is always written).
template <class T>
nlohmann::ordered_json o_nulo(const std::optional<T>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string utf8_saneado(std::string_view texto);

}  // namespace json
