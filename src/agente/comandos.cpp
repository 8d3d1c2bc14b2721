#include "agente/comandos.hpp"

#include "agente/cuaderno/cuaderno.hpp"
#include "agente/estado.hpp"
#include "agente/permiso.hpp"
#include "obs/respaldo/carpeta.hpp"

namespace agente {

namespace {

std::shared_ptr<EstadoAgente> estado_de(const lib::Llamada& l) {
    return l.estados ? l.estados->de<EstadoAgente>() : nullptr;
}

}  // namespace

QCoro::Task<lib::Respuesta> david_permiso_cmd(lib::Llamada llamada) {
    auto estado = estado_de(llamada);
    if (!estado) co_return lib::rechazo(std::string(PERMISO_NO_ACTIVO));
    auto r = co_await responder_permiso(*estado, llamada.texto("id"), llamada.booleano("aceptar"));
    if (!r) co_return lib::rechazo(r.error());
    co_return nlohmann::json(*r);
}

lib::Respuesta david_cuaderno_cmd(const lib::Llamada&) {
    nlohmann::json lista = nlohmann::json::array();
    // A data folder that cannot be used reads as an empty notebook.
    if (auto carpeta = obs::respaldo::carpeta_respaldos())
        for (const auto& n : cuaderno::leer_cuaderno(*carpeta))
            lista.push_back(nlohmann::json{{"cuando", n.cuando}, {"texto", n.texto}});
    return lista;
}

lib::Respuesta david_cuaderno_olvidar_cmd(const lib::Llamada&) {
    if (auto carpeta = obs::respaldo::carpeta_respaldos()) cuaderno::olvidar(*carpeta);
    return nlohmann::json();
}

// The commands:
//   david_permiso {id, aceptar} (async, EstadoAgente) → the allowed Windows
//     reads, sorted; fails with "Esa petición de permiso ya no está activa."
//     when no request is pending or its id differs (the pending one is
//     dropped either way).
//   david_cuaderno → [{cuando, texto}] in file order; never fails.
//   david_cuaderno_olvidar → null: deletes the notebook; never fails.
void registrar(lib::Tabla& tabla, lib::Estados& estados) {
    using L = lib::Lector;
    estados.instalar<EstadoAgente>();
    tabla.agregar(lib::asincrono("david_permiso", {{"id", L::Texto}, {"aceptar", L::Booleano}}, &david_permiso_cmd,
                                 {"EstadoAgente"}));
    tabla.agregar(lib::sincrono("david_cuaderno", {}, &david_cuaderno_cmd));
    tabla.agregar(lib::sincrono("david_cuaderno_olvidar", {}, &david_cuaderno_olvidar_cmd));
}

}  // namespace agente
