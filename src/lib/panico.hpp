#pragma once
// Panics: a broken expectation anywhere in the back end ends the process after
// one error-log line "<message> en <file>:<line>", with exit code 7.

#include <QCoroTask>

#include <source_location>
#include <string>

namespace lib {

// Installs the process-wide handlers (terminate, Qt fatal messages, fatal
// signals). First thing start-up does.
void instalar_gancho_panico();

// Records the panic and ends the process at once with code 7; nothing unwinds.
[[noreturn]] void panico(std::string_view mensaje, std::source_location donde = std::source_location::current());

// Starts a detached task: nobody waits for it, and an exception that escapes it
// is a panic.
void lanzar(QCoro::Task<void> tarea, std::source_location donde = std::source_location::current());

}  // namespace lib
