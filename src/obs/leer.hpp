#pragma once
// Reading OBS's answers leniently. OBS's answers are data from another
// program: a member may be missing, null or of another type in an odd build or
// a plugin's answer, and a read that meets one of those only leaves that value
// out. Every reader of answers (the link's reads, the snapshot, the restore)
// goes through these, so the rule lives in one place.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "obs/error.hpp"

namespace obs::leer {

using Json = nlohmann::json;

// The answer's data when the request succeeded; null otherwise.
const Json& datos(const ResultadoObs<Json>& contestado);

// A member of an answer object, or nothing when the answer is not an object or lacks it.
const Json* miembro(const Json& objeto, const char* clave);
std::optional<std::string> texto(const Json& objeto, const char* clave);
std::optional<bool> booleano(const Json& objeto, const char* clave);
std::optional<double> numero(const Json& objeto, const char* clave);
// Written as an integer >= 0 that fits 64 bits (1920.0 and -1 do not count).
std::optional<std::uint64_t> entero_positivo(const Json& valor);
std::optional<std::uint64_t> entero_positivo(const Json& objeto, const char* clave);
// Written as an integer that fits the signed 64-bit range.
std::optional<std::int64_t> entero(const Json& objeto, const char* clave);
// The elements of an array member (none when missing or not an array).
std::span<const Json> lista(const Json& objeto, const char* clave);

}  // namespace obs::leer
