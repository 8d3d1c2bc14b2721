#include "device_telemetry/comandos.hpp"

#include "device_telemetry/informe.hpp"
#include "plataforma/windows_raiz.hpp"

#include <string_view>

namespace device_telemetry {

namespace {

// Where there is no Windows the report would list every part as missing:
// what this system lacks is Windows itself, and that is what the streamer reads.
constexpr std::string_view kSinWindows =
    "Este sistema no es Windows: el informe del equipo lee el procesador, las tarjetas gráficas, la memoria y la "
    "versión de Windows, y aquí no hay un Windows que leer.";

QCoro::Task<lib::Respuesta> informe(lib::Llamada) {
    if (!plataforma::hay_windows()) co_return lib::rechazo(std::string(kSinWindows));
    Json valor = co_await comando_informe();
    co_return lib::Respuesta(std::move(valor));
}

}  // namespace

void registrar(lib::Tabla& tabla) {
    for (const char* nombre : {"shell_collect_device_report", "get_diagnostic_report", "get_system_info"})
        tabla.agregar(lib::asincrono(nombre, {}, &informe));
}

}  // namespace device_telemetry
