#include "agente/plan/diario.hpp"

#include "json/campos.hpp"
#include "json/escritor.hpp"
#include "json/lector.hpp"
#include "lib/base/archivos.hpp"

namespace agente::plan {

namespace {

constexpr std::size_t LARGO_MAXIMO_ID = 80;
constexpr std::size_t TOPE_DIARIO = 16u << 20;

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

lib::Resultado<std::string> guardar_diario(const std::filesystem::path& carpeta, const Diario& diario) {
    // The id becomes part of a file name: only the characters of our own ids.
    if (!id_valido(diario.plan.id)) return lib::falla("El plan no tiene un identificador válido.");
    auto escrito = lib::escribir_archivo_nuevo(carpeta, "plan-" + diario.plan.id, ".json", escribir_diario(diario));
    if (!escrito) return lib::falla(escrito.error());
    return escrito->filename().string();
}

lib::Resultado<Diario> abrir_diario(const std::filesystem::path& carpeta, std::string_view nombre) {
    if (!nombre_de_diario(nombre)) return lib::falla("Ese no es el nombre de un diario de plan.");
    auto bytes = lib::leer_archivo(carpeta / std::filesystem::path(std::string(nombre)), TOPE_DIARIO);
    if (!bytes) return lib::falla(bytes.error());
    return leer_diario(*bytes);
}

}  // namespace agente::plan
