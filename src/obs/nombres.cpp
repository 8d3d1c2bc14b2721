#include "obs/nombres.hpp"

#include <algorithm>

namespace obs {

std::string nombre_libre(const std::string& nombre, const std::vector<std::string>& tomados) {
    auto libre = [&](const std::string& n) { return std::find(tomados.begin(), tomados.end(), n) == tomados.end(); };
    if (libre(nombre)) return nombre;
    std::string candidato = nombre + " (david)";
    // There are fewer taken names than numbers to try, so this ends.
    for (std::size_t i = 2; !libre(candidato); ++i) candidato = nombre + " (david " + std::to_string(i) + ")";
    return candidato;
}

}  // namespace obs
