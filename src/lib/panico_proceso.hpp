#pragma once
// The panic path without Qt: a panic, and the handlers that need nothing but
// the system (an exception that reaches std::terminate, a fatal signal, an
// unhandled exception on Windows). lib/panico.hpp adds what needs Qt and
// QCoro; a program without Qt uses this alone.
//
// Every panic ends the same way: one line "<message> en <file>:<line>" in the
// error log with the back-end tag, a report on stderr, and the process gone at
// once with code 7.

#include <exception>
#include <source_location>
#include <string_view>

namespace lib {

// Records the panic and ends the process at once with code 7; nothing unwinds.
[[noreturn]] void panico(std::string_view mensaje, std::source_location donde = std::source_location::current());

// An exception that left a background task or a command body is a failure of
// that task alone, not of the program: one error-log line "<que> falló:
// <message>" keeps it visible, and the program goes on. (Data from another
// program, however odd, must never end the program; the reads that meet it
// answer errors, and this is the net under them.)
void fallo_de_tarea(std::string_view que, const std::exception_ptr& ep);
// The same, ending " en <file>:<line>" with where the task was started.
void fallo_de_tarea(std::string_view que, const std::exception_ptr& ep, std::source_location donde);

// Installs the handlers above, once per process. instalar_gancho_panico
// (lib/panico.hpp) calls it first.
void instalar_manejadores_de_proceso();

}  // namespace lib
