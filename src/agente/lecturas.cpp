/*
 * Picks out of a JSON list the permission reads not granted yet, by checking each name against a
 * fixed table. lecturas_pendientes drives the search, calling buscar_lectura with one cursor until
 * no row comes back. The table is constant and the cursor belongs to the caller, so the functions
 * share no changing state.
 */
#include "agente/lecturas.hpp"

namespace agente {

const std::array<LecturaPermiso, 8> LECTURAS_CON_PERMISO = {{
    {"procesos_todos", "todos los programas abiertos, con su memoria y su CPU",
     "every running program, with its memory and CPU"},
    {"hardware", "tu procesador, tu tarjeta gráfica (con la versión del controlador), la memoria y las pantallas",
     "your CPU, graphics card (with driver version), memory and displays"},
    {"red", "tus conexiones de red: cable o wifi y a qué velocidad", "your network connections: cable or wifi and their speed"},
    {"servicios", "los servicios de Windows que están en marcha", "the Windows services that are running"},
    {"registro_obs", "el último registro de OBS (sus avisos y errores)", "OBS's latest log (its warnings and errors)"},
    {"errores_windows", "los últimos errores que anotó Windows", "the latest errors Windows logged"},
    {"arranque", "todo lo que arranca con Windows", "everything that starts with Windows"},
    {"camaras", "las cámaras que ve Windows y su estado", "the cameras Windows sees and their status"},
}};

std::optional<LecturaPermiso> buscar_lectura(const std::set<std::string>& permitidas, const nlohmann::json& lista,
                                             std::size_t& posicion) {
    if (!lista.is_array()) return std::nullopt;
    while (posicion < lista.size()) {
        // The cursor moves before any check, so skipped elements are used up too and the caller's
        // loop ends.
        const nlohmann::json& e = lista[posicion++];
        if (!e.is_string()) continue;
        const auto& nombre = e.get_ref<const std::string&>();
        if (!permitidas.empty() && permitidas.count(nombre)) continue;
        // A name outside the table, such as the free read "disco", is passed over like a granted
        // one.
        if (auto fila = lectura_con_permiso(nombre)) return fila;
    }
    return std::nullopt;
}

std::optional<LecturaPermiso> lectura_con_permiso(std::string_view id) {
    for (const auto& fila : LECTURAS_CON_PERMISO)
        if (fila.id == id) return fila;
    return std::nullopt;
}

// With "red" granted, ["red", "disco", "hardware"] yields the hardware row alone.
std::vector<LecturaPermiso> lecturas_pendientes(const std::set<std::string>& permitidas, const nlohmann::json& lecturas) {
    std::vector<LecturaPermiso> out;
    std::size_t posicion = 0;
    while (auto fila = buscar_lectura(permitidas, lecturas, posicion)) out.push_back(*fila);
    return out;
}

}  // namespace agente
