#pragma once
// The Windows reads the agent may only make with the streamer's permission,
// and which of those a permission request still has to ask for.

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "agente/plan/estado.hpp"

namespace agente {

// The eight reads in table order, with the texts the permission card shows.
extern const std::array<LecturaPermiso, 8> LECTURAS_CON_PERMISO;

// The row of the read named exactly `id`, or none.
std::optional<LecturaPermiso> lectura_con_permiso(std::string_view id);

// From `posicion` on, the next element of `lista` that is a text naming a
// permission read not granted yet (exact bytes); `posicion` moves past it.
// Other elements are skipped; none when the list is used up. The row is a copy.
std::optional<LecturaPermiso> buscar_lectura(const std::set<std::string>& permitidas, const nlohmann::json& lista,
                                             std::size_t& posicion);

// The reads of a `pedir_permiso` call's list still to be asked for, in list
// order (a name given twice, twice); nothing when the list is not an array.
std::vector<LecturaPermiso> lecturas_pendientes(const std::set<std::string>& permitidas, const nlohmann::json& lecturas);

}  // namespace agente
