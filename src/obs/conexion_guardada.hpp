#pragma once
// The address and password the streamer typed, once they worked, so that the
// next start connects by itself. Kept in `conexion-obs.json` in the data
// folder; the password only as the protected store's line (never in the
// clear), so the file is of use to this user account alone.

#include <optional>
#include <string>

#include "lib/base/resultado.hpp"

namespace obs {

struct ConexionGuardada {
    std::string url;
    std::optional<std::string> contrasena;
    bool operator==(const ConexionGuardada&) const = default;
};

lib::Resultado<void> guardar_conexion(const ConexionGuardada& c);
// Nothing when none was kept, or the file cannot be read or opened by this
// account (the streamer then types them again).
std::optional<ConexionGuardada> leer_conexion_guardada();

}  // namespace obs
