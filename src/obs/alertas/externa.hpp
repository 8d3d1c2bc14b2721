#pragma once
// Alert widgets designed on Streamlabs or StreamElements, brought into OBS as
// a browser source. The address ends in the widget's own code: it goes whole
// only into OBS's source settings, and is shown masked everywhere else.

#include <string>
#include <string_view>
#include <utility>
#include <array>

#include "lib/base/resultado.hpp"

namespace obs::alertas {

enum class ProveedorAlertas { Streamlabs, StreamElements };

constexpr std::array<std::pair<ProveedorAlertas, std::string_view>, 2> variantes_json(ProveedorAlertas) {
    return {{{ProveedorAlertas::Streamlabs, "streamlabs"}, {ProveedorAlertas::StreamElements, "streamElements"}}};
}

inline constexpr std::string_view HOST_STREAMLABS = "streamlabs.com";
inline constexpr std::string_view HOST_STREAMELEMENTS = "streamelements.com";

std::string_view nombre_proveedor(ProveedorAlertas p);  // "Streamlabs", "StreamElements"

// Which service's alert widget the address is, or the Spanish reason it is not.
lib::Resultado<ProveedorAlertas> revisar_direccion(std::string_view direccion);

// The address as the answer shows it: the host as typed, then "/••••".
std::string direccion_enmascarada(std::string_view direccion);

}  // namespace obs::alertas
