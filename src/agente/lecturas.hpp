#pragma once
// The Windows reads the agent may only make with the streamer's permission,
// and which of those a permission request still has to ask for.

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace agente {

struct LecturaPermiso {
    std::string_view id;
    std::string_view es;
    std::string_view en;
    bool operator==(const LecturaPermiso&) const = default;
};

extern const std::array<LecturaPermiso, 8> LECTURAS_CON_PERMISO;

// From `posicion` on, the next element of `lista` that is a text naming a
// permission read not granted yet (exact bytes); `posicion` moves past it.
// Other elements are skipped; none when the list is used up.
std::optional<LecturaPermiso> buscar_lectura(const std::set<std::string>& permitidas, const nlohmann::json& lista,
                                             std::size_t& posicion);

// The reads of a `pedir_permiso` call's list still to be asked for, in list
// order (a name given twice, twice); nothing when the list is not an array.
std::vector<LecturaPermiso> lecturas_pendientes(const nlohmann::json& lecturas, const std::set<std::string>& permitidas);

}  // namespace agente
