#include "agente/comandos.hpp"

#include "agente/conversaciones/conversaciones.hpp"
#include "agente/conversar.hpp"
#include "agente/cuaderno/cuaderno.hpp"
#include "agente/plan/estado.hpp"
#include "agente/permiso.hpp"
#include "json/lector.hpp"
#include "obs/estado.hpp"
#include "obs/respaldo/carpeta.hpp"

namespace agente {

namespace {

std::shared_ptr<EstadoAgente> estado_de(const lib::Llamada& l) {
    return l.estados ? l.estados->de<EstadoAgente>() : nullptr;
}

std::optional<std::string> validar_conversacion(const nlohmann::json& v) { return conversaciones::revisar(v); }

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

lib::Respuesta david_conversacion_cargar_cmd(const lib::Llamada&) {
    auto carpeta = conversaciones::carpeta_conversaciones();
    if (!carpeta) return nlohmann::json();
    auto c = conversaciones::leer_actual(*carpeta);
    if (!c) return lib::rechazo(c.error());
    if (!*c) return nlohmann::json();
    return lib::en_orden(conversaciones::a_json(**c));
}

lib::Respuesta david_conversacion_guardar_cmd(const lib::Llamada& llamada) {
    auto c = json::desde<conversaciones::Conversacion>(llamada.valor("conversacion"));
    if (!c) return lib::rechazo(c.error());
    auto carpeta = conversaciones::carpeta_conversaciones();
    if (!carpeta) return lib::rechazo(carpeta.error());
    conversaciones::redactar(*c);
    auto hecho = conversaciones::guardar(*carpeta, std::move(c).valor());
    if (!hecho) return lib::rechazo(hecho.error());
    return nlohmann::json();
}

lib::Respuesta david_conversacion_archivar_cmd(const lib::Llamada&) {
    auto carpeta = conversaciones::carpeta_conversaciones();
    if (!carpeta) return lib::rechazo(carpeta.error());
    auto hecho = conversaciones::archivar(*carpeta);
    if (!hecho) return lib::rechazo(hecho.error());
    return nlohmann::json();
}

// One earlier message as the front end sends it; other members are skipped.
struct VueltaLeida {
    static constexpr std::string_view nombre_json = "Vuelta";
    std::string de;
    std::string texto;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("de", r.de);
        v.requerido("texto", r.texto);
    }
};

std::optional<std::string> validar_historial(const nlohmann::json& v) {
    auto r = json::desde<std::vector<VueltaLeida>>(v);
    if (!r) return r.error();
    return std::nullopt;
}

QCoro::Task<lib::Respuesta> david_conversar_cmd(lib::Llamada l) {
    std::vector<Vuelta> historial;
    if (auto leidas = json::desde<std::vector<VueltaLeida>>(l.valor("historial")))
        for (auto& v : *leidas) historial.push_back({std::move(v.de), std::move(v.texto)});
    auto turno = conversar(l.estados->de<obs::EstadoObs>(), estado_de(l), std::move(historial), l.texto("mensaje"));
    auto r = co_await std::move(turno);
    if (!r.ok()) co_return lib::rechazo(r.error());
    co_return lib::en_orden(std::move(r).valor());
}

}  // namespace

// david_conversar {historial: [{de, texto}], mensaje} (async, EstadoObs and
//   EstadoAgente) → with the cloud AI, {tipo: "agente", texto, plan, miradas,
//   apuntado, modelo, consumo, tiempos, contexto, permiso, chequeo} (plan,
//   permiso and chequeo null when absent); without it {tipo: "clasica",
//   respuesta: the Eleccion of david_decidir, informe: the david_leer answer
//   when the action only looks (absent otherwise)}. Fails with the model request's
//   text when a request of the turn fails. Never changes OBS: a plan it shows
//   runs only through david_ejecutar_plan.
// The commands:
//   david_permiso {id, aceptar} (async, EstadoAgente) → the allowed Windows
//     reads, sorted; fails with "Esa petición de permiso ya no está activa."
//     when no request is pending or its id differs (the pending one is
//     dropped either way).
//   david_cuaderno → [{cuando, texto}] in file order; never fails.
//   david_cuaderno_olvidar → null: deletes the notebook; never fails.
//   david_conversacion_cargar → the saved conversation {id, empezada, tokens,
//     recuerdos: [{de, texto, visible?}]}, or null when there is none; fails
//     with the reason in Spanish ("actual.json está dañada", …) when one is
//     there and cannot be read, so the page never saves over it.
//   david_conversacion_guardar {conversacion} → null; keeps the newest 2000
//     messages; fails with the system's text, leaving the last save readable.
//   david_conversacion_archivar → null: moves the saved conversation aside as
//     "<empezada>-<id>.json" (the next free name, "-2", "-3", …, when that one
//     is taken), one that cannot be read as "ilegible.json"; nothing when there
//     is none; fails with the system's text.
void registrar(lib::Tabla& tabla, lib::Estados& estados) {
    using L = lib::Lector;
    estados.instalar<EstadoAgente>();
    estados.instalar<obs::EstadoObs>();
    tabla.agregar(lib::asincrono("david_conversar",
                                 {{"historial", L::Estructura, validar_historial}, {"mensaje", L::Texto}},
                                 &david_conversar_cmd, {"EstadoObs", "EstadoAgente"}));
    tabla.agregar(lib::asincrono("david_permiso", {{"id", L::Texto}, {"aceptar", L::Booleano}}, &david_permiso_cmd,
                                 {"EstadoAgente"}));
    tabla.agregar(lib::sincrono("david_cuaderno", {}, &david_cuaderno_cmd));
    tabla.agregar(lib::sincrono("david_cuaderno_olvidar", {}, &david_cuaderno_olvidar_cmd));
    tabla.agregar(lib::sincrono("david_conversacion_cargar", {}, &david_conversacion_cargar_cmd));
    tabla.agregar(lib::sincrono("david_conversacion_guardar", {{"conversacion", L::Estructura, validar_conversacion}},
                                &david_conversacion_guardar_cmd));
    tabla.agregar(lib::sincrono("david_conversacion_archivar", {}, &david_conversacion_archivar_cmd));
}

}  // namespace agente
