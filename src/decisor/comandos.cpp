#include "decisor/comandos.hpp"

#include <algorithm>

#include "decisor/bitacora.hpp"
#include "json/campos.hpp"
#include "obs/respaldo/carpeta.hpp"

namespace decisor {

namespace {

// A data folder that cannot be used reads as no log at all: these commands
// only count, they never answer an error.
std::optional<std::filesystem::path> carpeta() {
    auto c = obs::respaldo::carpeta_respaldos();
    if (!c.ok()) return std::nullopt;
    return *c;
}

lib::Respuesta telemetria_pendientes(const lib::Llamada&) {
    auto c = carpeta();
    return nlohmann::json(c ? leer_eventos(*c).size() : 0);
}

lib::Respuesta telemetria_resumen(const lib::Llamada&) {
    auto c = carpeta();
    return nlohmann::json(resumen(c ? leer_eventos(*c) : std::vector<Evento>{}));
}

lib::Respuesta pedidos_no_cubiertos(const lib::Llamada&) {
    auto pedidos = carpeta() ? leer_pedidos(*carpeta()) : std::vector<PedidoNoCubierto>{};
    std::reverse(pedidos.begin(), pedidos.end());
    return nlohmann::json(json::a_ordenado(pedidos));
}

}  // namespace

// Contracts (synchronous, no arguments, never an error):
//   telemetria_pendientes → the number of readable lines of telemetria.jsonl.
//   telemetria_resumen → {eventos, porAccion: [[accion, n]], exito, msMedio, sinAccion}.
//   pedidos_no_cubiertos → [{cuando, mensaje}], newest first.
void registrar(lib::Tabla& tabla) {
    tabla.agregar(lib::sincrono("telemetria_pendientes", {}, &telemetria_pendientes));
    tabla.agregar(lib::sincrono("telemetria_resumen", {}, &telemetria_resumen));
    tabla.agregar(lib::sincrono("pedidos_no_cubiertos", {}, &pedidos_no_cubiertos));
}

}  // namespace decisor
