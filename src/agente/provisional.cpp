/*
 * Answers the agent's calls for skills, notebook notes and permission rows, and pulls scene and
 * input names out of OBS answers. The skill and notebook lookups give fixed empty lists, while the
 * permission rows are built from LECTURAS_CON_PERMISO and lecturas_pendientes and copied into
 * owned strings. Both name readers go through one helper and differ in the JSON key they pass.
 */
#include "agente/provisional.hpp"

#include <algorithm>

#include "agente/lecturas.hpp"

namespace agente {

std::vector<Habilidad> cargar_habilidades(const std::filesystem::path&) { return {}; }
std::vector<Habilidad> elegir_habilidades(const std::vector<Habilidad>&, std::string_view) { return {}; }
std::vector<std::string> nombres_habilidades(const std::vector<Habilidad>& lista) {
    std::vector<std::string> n;
    for (const auto& h : lista) n.push_back(h.nombre);
    return n;
}

namespace cuaderno {
std::vector<Nota> leer_cuaderno(const std::filesystem::path&) { return {}; }
lib::Resultado<void> apuntar(const std::filesystem::path&, std::string_view texto, std::uint64_t) {
    // The size is in bytes, not characters: «no» (2) is refused, «ñu» (3) passes.
    if (texto.size() < 3) return lib::falla(std::string("la nota está vacía"));
    return {};
}
}  // namespace cuaderno

std::optional<FilaPermiso> fila_con_permiso(std::string_view que) {
    for (const auto& f : LECTURAS_CON_PERMISO)
        if (f.id == que) return FilaPermiso{std::string(f.id), std::string(f.es), std::string(f.en)};
    // An unknown id gives nothing, which the caller can tell from a row with empty texts.
    return std::nullopt;
}
std::vector<FilaPermiso> filas_pendientes(const nlohmann::json& lecturas, const std::set<std::string>& permitidas) {
    std::vector<FilaPermiso> v;
    for (const auto& f : lecturas_pendientes(lecturas, permitidas))
        v.push_back({std::string(f.id), std::string(f.es), std::string(f.en)});
    return v;
}

namespace obs_puerta {
namespace {
std::vector<std::string> nombres(const nlohmann::json& lista, const char* clave) {
    std::vector<std::string> n;
    if (!lista.is_array()) return n;
    // Entries without a text under the key are skipped, so positions in the result need not match
    // those in the list. contains() goes before e[clave], because a const object must not be
    // indexed by a missing key.
    for (const auto& e : lista)
        if (e.is_object() && e.contains(clave) && e[clave].is_string()) n.push_back(e[clave].get<std::string>());
    return n;
}
}  // namespace
QCoro::Task<std::string> foto_obs(obs::ClienteObs&) { co_return std::string("OBS conectado."); }
std::vector<std::string> nombres_escenas(const nlohmann::json& escenas) { return nombres(escenas, "sceneName"); }
std::vector<std::string> nombres_entradas(const nlohmann::json& entradas) { return nombres(entradas, "inputName"); }
}  // namespace obs_puerta

}  // namespace agente
