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

lib::Resultado<Diario> leer_diario(std::string_view texto) { return json::leer<Diario>(texto); }

bool nombre_de_diario(std::string_view nombre) {
    constexpr std::string_view inicio = "plan-", fin = ".json";
    if (nombre.size() <= inicio.size() + fin.size() || !nombre.starts_with(inicio) || !nombre.ends_with(fin)) {
        return false;
    }
    return id_valido(nombre.substr(inicio.size(), nombre.size() - inicio.size() - fin.size()));
}

}  // namespace agente::plan
