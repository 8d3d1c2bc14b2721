#pragma once
// Panics: a broken expectation anywhere in the back end ends the process after
// one error-log line "<message> en <file>:<line>", with exit code 7.

#include <QCoroTask>

#include <source_location>
#include <string>

#include "lib/panico_proceso.hpp"

namespace lib {

// Installs the process-wide handlers (terminate, Qt fatal messages, fatal
// signals). First thing start-up does.
void instalar_gancho_panico();

// Starts a detached task: nobody waits for it. An exception that escapes it
// ends that task alone, with its line in the error log (fallo_de_tarea).
void lanzar(QCoro::Task<void> tarea, std::source_location donde = std::source_location::current());

}  // namespace lib
