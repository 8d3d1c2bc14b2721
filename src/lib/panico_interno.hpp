#pragma once
// What the panic API (panico.cpp), the process-wide handlers
// (panico_manejadores.cpp) and the Qt side (panico_qt.cpp) share. Not for use
// outside those files.

#include <atomic>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace lib::panico_interno {

// Set by the first panic of the process: a fatal signal that arrives while a
// panic is being recorded (an abort from a library, a fault in the writer)
// just ends the process.
extern std::atomic<bool> g_en_panico;
extern thread_local bool t_en_panico;

// Ends the process at once with code 7; nothing unwinds.
[[noreturn]] void salir();

// The text of an exception in flight ("panic" when it has none).
std::string mensaje_de(const std::exception_ptr& ep);

// The panic proper: one error-log line "<message> en <file>:<line>". With
// `informe_propio` the stderr report is written here (Qt fatal messages leave
// it to Qt's previous handler instead).
void registrar(std::string_view mensaje, std::string_view archivo, std::uint_least32_t linea, bool informe_propio);

// The terminate handler and the fatal-signal handlers (the unhandled-exception
// filter on Windows), with what they must prepare beforehand (the log's paths,
// the debug information). Called once, by instalar_manejadores_de_proceso.
void instalar_manejadores();

}  // namespace lib::panico_interno
