#pragma once
// Signing out of Twitch: the session leaves this PC at once, and both of its
// tokens are withdrawn at Twitch.

#include <QCoroTask>

#include <string>

#include "twitch_cuenta/direcciones.hpp"
#include "twitch_cuenta/sesion.hpp"

namespace twitch_cuenta {

inline constexpr const char* kRevocacionFallida =
    "La cuenta se quitó de este PC, pero Twitch no confirmó la retirada del permiso. Para asegurarte, "
    "desconecta la app en twitch.tv, en Ajustes › Conexiones.";

// Withdraws one token at Twitch (10 s). True when Twitch took it, or said it
// is no longer valid anyway.
QCoro::Task<bool> revocar(BasesTwitch bases, std::string client_id, std::string token);

// The body of twitch_desconectar: under the session lock, moves the sign-out
// counter on (a sign-in or refresh in flight then stores nothing) and deletes
// twitch.json; then revokes the access and the refresh token. The status
// carries `aviso` when a revocation failed.
QCoro::Task<EstadoTwitch> desconectar();

}  // namespace twitch_cuenta
