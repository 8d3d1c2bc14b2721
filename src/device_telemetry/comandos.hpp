#pragma once

#include "lib/comandos.hpp"

namespace device_telemetry {

// shell_collect_device_report, get_diagnostic_report and get_system_info
// (asynchronous, no arguments): the same device report, never an error.
void registrar(lib::Tabla& tabla);

}  // namespace device_telemetry
