#pragma once
// The panic path without Qt: a panic, and the handlers that need nothing but
// the system (an exception that reaches std::terminate, a fatal signal, an
// unhandled exception on Windows). lib/panico.hpp adds what needs Qt and
// QCoro; a program without Qt uses this alone.
//
// Every panic ends the same way: one line "<message> en <file>:<line>" in the
// error log with the back-end tag, a report on stderr, and the process gone at
// once with code 7.

#include <source_location>
#include <string_view>

namespace lib {

// Records the panic and ends the process at once with code 7; nothing unwinds.
[[noreturn]] void panico(std::string_view mensaje, std::source_location donde = std::source_location::current());

// Installs the handlers above, once per process. instalar_gancho_panico
// (lib/panico.hpp) calls it first.
void instalar_manejadores_de_proceso();

}  // namespace lib
