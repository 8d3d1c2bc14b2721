/*
 * Names the kit step a request body belongs to by searching it for fixed marker phrases; the first
 * phrase found in test order wins, and a body with none gives "?".
 */
#include "fakes/modelo/kit_guion.hpp"

namespace prueba::kit_guion {

std::string parte_de(const std::string& cuerpo) {
    if (cuerpo.find("revision-con-ojos") != std::string::npos) return "ojos";
    if (cuerpo.find("Aplica sobre este kit") != std::string::npos) return "cambio";
    if (cuerpo.find("estas piezas: empezamos") != std::string::npos) return "aperturas";
    if (cuerpo.find("estas piezas: final") != std::string::npos) return "cierres";
    if (cuerpo.find("estas piezas: banner") != std::string::npos) return "capas";
    if (cuerpo.find("parte 1 de 2") != std::string::npos) return "sistema";
    return "?";
}

}  // namespace prueba::kit_guion
