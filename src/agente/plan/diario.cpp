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
// Where the entries stand once they are left out: a key at the first level
// starts a line of its own (a string's line breaks are written escaped).
constexpr std::string_view SIN_ENTRADAS = "\n  \"entradas\": []";

// `texto` with every line after the first moved in by `sangria` spaces.
std::string sangrado(const std::string& texto, std::size_t sangria) {
    std::string fuera;
    fuera.reserve(texto.size() + texto.size() / 8);
    for (char c : texto) {
        fuera += c;
        if (c == '\n') fuera.append(sangria, ' ');
    }
    return fuera;
}
}  // namespace

TextoDiario::TextoDiario(Plan plan) : plan_(std::move(plan)) {
    // One level in, as it stands under its key.
    texto_ = sangrado(json::bonito(json::a_ordenado(plan_)), 2);
}

std::string TextoDiario::escribir(const Diario& resto) const {
    auto arbol = json::a_ordenado(Diario{Plan{}, resto.respaldo, {}, resto.cuando, resto.enVuelo});
    arbol["plan"] = nullptr;
    const std::string sin = json::bonito(arbol);
    const std::size_t hueco = sin.find(SIN_ENTRADAS);
    if (!sin.starts_with(SIN_PLAN) || hueco == std::string::npos) {
        Diario entero = resto;
        entero.plan = plan_;
        return escribir_diario(entero);
    }
    std::lock_guard guarda(cerrojo_);
    // Entries only grow while a plan runs; one that is not the one kept at
    // its place is made again, with every one after it.
    std::size_t iguales = 0;
    while (iguales < entradas_.size() && iguales < resto.entradas.size() &&
           entradas_[iguales].first == resto.entradas[iguales])
        ++iguales;
    entradas_.resize(iguales);
    for (std::size_t i = iguales; i < resto.entradas.size(); ++i) {
        // Two levels in: inside the list, inside the journal.
        entradas_.emplace_back(resto.entradas[i], sangrado(json::bonito(json::a_ordenado(resto.entradas[i])), 4));
    }
    std::size_t largo = sin.size() + texto_.size();
    for (const auto& [entrada, texto] : entradas_) largo += texto.size() + 6;
    std::string texto;
    texto.reserve(largo);
    texto.append(SIN_PLAN.substr(0, SIN_PLAN.size() - 4));
    texto += texto_;
    texto.append(sin, SIN_PLAN.size(), hueco + SIN_ENTRADAS.size() - 1 - SIN_PLAN.size());
    if (!resto.entradas.empty()) {
        for (std::size_t i = 0; i < resto.entradas.size(); ++i) {
            texto += i == 0 ? "\n    " : ",\n    ";
            texto += entradas_[i].second;
        }
        texto += "\n  ";
    }
    texto.append(sin, hueco + SIN_ENTRADAS.size() - 1);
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
