#pragma once
// The package ids that winget searches answered while the program runs: an
// install from the PC tab names one of them, never an id typed or sent from
// elsewhere. Safe from any thread.

#include <string>
#include <string_view>
#include <vector>

namespace winget {

inline constexpr std::string_view NO_BUSCADO =
    "Ese programa no salió en ninguna búsqueda de winget: búscalo primero y elige uno de la lista.";

void anotar_buscados(const std::vector<std::string>& ids);
bool fue_buscado(std::string_view id);

}  // namespace winget
