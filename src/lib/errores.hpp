#pragma once
// The error log `errores.log` in the data folder: one line per event.

#include <string_view>

namespace lib {

// Origin tag of back-end panics in the error log.
inline constexpr std::string_view ORIGEN_NUCLEO = "nucl";

// Appends one line "<secs> [<origen>] v0.3.7 <texto>" to errores.log,
// scrubbed of secrets. Never fails towards its caller.
void escribir_error(std::string_view origen, std::string_view texto);

}  // namespace lib
