#pragma once
// Whether the cloud API answers and whether its maker has switched the
// service off: one unauthenticated GET of /api/version, no sign-up, no token.
// The back end only reports the off switch; what the streamer sees is the
// front end's business.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include "lib/base/resultado.hpp"

namespace shell_commands {

inline constexpr const char* kApiNoDisponible = "API unavailable";
inline constexpr const char* kApiRespuestaInvalida = "Invalid API response";

// The version document as parsed, or an error text.
QCoro::Task<lib::Resultado<nlohmann::json>> version_api();

// {"kill_active", "kill_message" (only when online), "online"}. Never fails.
QCoro::Task<nlohmann::json> estado_api();

// The status object from the outcome of version_api (pure).
nlohmann::json estado_desde(const lib::Resultado<nlohmann::json>& version);

}  // namespace shell_commands
