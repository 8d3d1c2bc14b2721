#include "agente/plan/diario.hpp"

#include "json/campos.hpp"
#include "json/escritor.hpp"
#include "json/lector.hpp"

namespace agente::plan {

namespace {

constexpr std::size_t LARGO_MAXIMO_ID = 80;

bool caracter_de_id(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
}

bool id_valido(std::string_view id) {
    if (id.empty() || id.size() > LARGO_MAXIMO_ID) return false;
    for (char c : id)
        if (!caracter_de_id(c)) return false;
    return true;
}

}  // namespace

std::string escribir_diario(const Diario& diario) { return json::bonito(json::a_ordenado(diario)); }

namespace {
// How every journal's text starts once its plan is left out: the plan is its
// first key.
constexpr std::string_view SIN_PLAN = "{\n  \"plan\": null";
}  // namespace

TextoDiario::TextoDiario(Plan plan) : plan_(std::move(plan)) {
    // One level in: every line after the first gains the two spaces of its
    // place (a string's line breaks are written escaped, never as breaks).
    const std::string solo = json::bonito(json::a_ordenado(plan_));
    texto_.reserve(solo.size() + solo.size() / 8);
    for (char c : solo) {
        texto_ += c;
        if (c == '\n') texto_ += "  ";
    }
}

std::string TextoDiario::escribir(const Diario& resto) const {
    auto arbol = json::a_ordenado(resto);
    arbol["plan"] = nullptr;
    std::string sin_plan = json::bonito(arbol);
    if (!sin_plan.starts_with(SIN_PLAN)) {
        Diario entero = resto;
        entero.plan = plan_;
        return escribir_diario(entero);
    }
    std::string texto;
    texto.reserve(sin_plan.size() + texto_.size());
    texto.append(SIN_PLAN.substr(0, SIN_PLAN.size() - 4));
    texto += texto_;
    texto.append(sin_plan, SIN_PLAN.size());
    return texto;
}

lib::Resultado<Diario> leer_diario(std::string_view texto) { return json::leer<Diario>(texto); }

bool nombre_de_diario(std::string_view nombre) {
    constexpr std::string_view inicio = "plan-", fin = ".json";
    if (nombre.size() <= inicio.size() + fin.size() || !nombre.starts_with(inicio) || !nombre.ends_with(fin)) {
        return false;
    }
    return id_valido(nombre.substr(inicio.size(), nombre.size() - inicio.size() - fin.size()));
}

}  // namespace agente::plan
