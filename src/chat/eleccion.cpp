/*
 * Turns a decision into one JSON object: a plan is written and returned first, and what falls
 * through is the refusal. Both branches share the helpers for steps and argument maps.
 * ordered_json keeps insertion order, so the order of the assignments here is the order of the
 * members in the output.
 */
#include "chat/eleccion.hpp"

namespace chat {

namespace {

using nlohmann::ordered_json;

ordered_json pasos_en_json(const std::vector<PasoEleccion>& pasos) {
    // Made as an array up front, so a decision without steps gives [] and not null.
    ordered_json a = ordered_json::array();
    for (const auto& p : pasos)
        a.push_back(ordered_json{{"titulo", p.titulo}, {"detalle", p.detalle}, {"ok", p.ok}, {"ms", p.ms}});
    return a;
}

ordered_json argumentos_en_json(const std::map<std::string, nlohmann::json>& argumentos) {
    ordered_json args = ordered_json::object();
    for (const auto& [nombre, valor] : argumentos) args[nombre] = valor;
    return args;
}

}  // namespace

ordered_json eleccion_en_json(const Eleccion& eleccion) {
    ordered_json j;
    if (const auto* plan = std::get_if<Plan>(&eleccion)) {
        j["tipo"] = "plan";
        j["accion"] = plan->accion;
        j["titulo"] = plan->titulo;
        j["agente"] = plan->agente;
        j["razon"] = plan->razon;
        j["argumentos"] = argumentos_en_json(plan->argumentos);
        j["confirmacion"] = plan->confirmacion;
        j["efecto"] = plan->efecto;
        j["reversible"] = plan->reversible;
        j["ejecutable"] = plan->ejecutable;
        j["pasos"] = pasos_en_json(plan->pasos);
        if (!plan->opciones.empty()) {
            ordered_json opciones = ordered_json::object();
            for (const auto& [nombre, lista] : plan->opciones) opciones[nombre] = lista;
            j["opciones"] = std::move(opciones);
        }
        // Left out rather than written as null, so a reader tests for the member itself.
        if (plan->deshace) j["deshace"] = *plan->deshace;
        return j;
    }
    const auto& no = std::get<Negativa>(eleccion);
    j["tipo"] = "negativa";
    j["mensaje"] = no.mensaje;
    ordered_json en_cambio = ordered_json::array();
    for (const auto& s : no.enCambio) {
        ordered_json a{{"accion", s.accion}, {"titulo", s.titulo}};
        // Left out when empty, unlike a plan's arguments, which are then written as {}.
        if (!s.argumentos.empty()) a["argumentos"] = argumentos_en_json(s.argumentos);
        en_cambio.push_back(std::move(a));
    }
    j["enCambio"] = std::move(en_cambio);
    j["pasos"] = pasos_en_json(no.pasos);
    return j;
}

}  // namespace chat
