/*
 * Turns the model's JSON, as a text or as a parsed value, into raw steps through PasoCrudo's own
 * list of members.
 */
#include "agente/plan/paso_crudo.hpp"

#include "json/lector.hpp"

namespace agente::plan {

lib::Resultado<std::vector<PasoCrudo>> leer_paso_texto(std::string_view texto) {
    return json::leer<std::vector<PasoCrudo>>(texto);
}

lib::Resultado<std::vector<PasoCrudo>> leer_paso_valor(const nlohmann::json& valor) {
    return json::desde<std::vector<PasoCrudo>>(valor);
}

Propuesta leer_propuesta(const nlohmann::json& entrada) {
    Propuesta p;
    if (!entrada.is_object()) return p;
    if (auto t = entrada.find("titulo"); t != entrada.end() && t->is_string()) p.titulo = t->get<std::string>();
    const auto pasos = entrada.find("pasos");
    if (pasos == entrada.end()) return p;
    // Starts as a failure, so a `pasos` of another type, such as a number, passes both branches
    // and leaves the list empty.
    lib::Resultado<std::vector<PasoCrudo>> r = lib::falla("sin pasos");
    if (pasos->is_string()) r = leer_paso_texto(pasos->get_ref<const std::string&>());
    else if (pasos->is_array()) r = leer_paso_valor(*pasos);
    if (r) p.pasos = std::move(r).valor();
    return p;
}

}  // namespace agente::plan
