#pragma once
// The error log `errores.log` in the data folder: one line per event.

#include <cstdint>
#include <string_view>

namespace lib {

// Origin tag of back-end panics in the error log.
inline constexpr std::string_view ORIGEN_NUCLEO = "nucl";

// Appends one line "<secs> [<origen>] v0.3.7 <texto>" to errores.log,
// scrubbed of secrets, read after the lines before it: a line that names a
// secret and the next one that gives it. Never fails towards its caller.
void escribir_error(std::string_view origen, std::string_view texto);

// The file side of escribir_error, for a text already made fit for the log
// (scrubbed, on one line, cut): the data folder made when missing, the
// rotation, and the one line "<segundos> [<origen>] v0.3.7 <cuerpo>" appended.
// It needs neither the clock layer nor the text tables, so the Windows cross
// build has it too. Never fails towards its caller.
void anexar_linea_error(std::uint64_t segundos, std::string_view origen, std::string_view cuerpo);

}  // namespace lib
