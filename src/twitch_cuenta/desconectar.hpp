#pragma once
// Signing out of Twitch: the session leaves this PC at once, and its access
// token is withdrawn at Twitch. Twitch takes nothing else: its revocation
// ends only the access token, and the refresh token (gone from this PC with
// the session) keeps the app authorised in the streamer's Twitch account
// until the streamer disconnects it there. The answer says where.

#include <QCoroTask>

#include <string>

#include "twitch_cuenta/direcciones.hpp"
#include "twitch_cuenta/sesion.hpp"

namespace twitch_cuenta {

inline constexpr const char* kAccesoRetirado =
    "La cuenta se quitó de este PC y Twitch retiró el acceso de david. La app sigue autorizada en tu cuenta de "
    "Twitch hasta que la desconectes en twitch.tv/settings/connections (Configuración › Conexiones › Otras "
    "conexiones).";
inline constexpr const char* kRevocacionFallida =
    "La cuenta se quitó de este PC, pero Twitch no confirmó que retirara el acceso de david. Para cortarlo del "
    "todo, desconecta la app en twitch.tv/settings/connections (Configuración › Conexiones › Otras conexiones).";

// Withdraws one access token at Twitch (10 s). True only when Twitch says it
// did: "Invalid token" means the token was already dead (expired, or spent by
// a refresh), which says nothing of the refresh token behind it.
QCoro::Task<bool> revocar(BasesTwitch bases, std::string client_id, std::string access_token);

// The body of twitch_desconectar: under the session lock, moves the sign-out
// counter on (a sign-in or refresh in flight then stores nothing), forgets a
// pair held in memory and deletes twitch.json; then revokes the access
// token. The status's `aviso` says whether Twitch took it and where to
// disconnect the app.
QCoro::Task<EstadoTwitch> desconectar();

}  // namespace twitch_cuenta
