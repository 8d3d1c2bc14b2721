#include "device_telemetry/comandos.hpp"

#include "device_telemetry/informe.hpp"

namespace device_telemetry {

namespace {

QCoro::Task<lib::Respuesta> informe(lib::Llamada) {
    Json valor = co_await comando_informe();
    co_return lib::Respuesta(std::move(valor));
}

}  // namespace

void registrar(lib::Tabla& tabla) {
    for (const char* nombre : {"shell_collect_device_report", "get_diagnostic_report", "get_system_info"})
        tabla.agregar(lib::asincrono(nombre, {}, &informe));
}

}  // namespace device_telemetry
