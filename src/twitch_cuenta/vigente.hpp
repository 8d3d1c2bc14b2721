#pragma once
// The stored Twitch session brought up to date, for the alerts engine and the
// follower listener: checked with Twitch, and renewed when Twitch no longer
// takes its access token.
//
// Twitch's refresh tokens are single use, and a refresh ends the old access
// token too: the pair a refresh answers is written to twitch.json the moment
// it arrives, before anything else can fail, and kept in memory as the
// session in use when the disk does not take it (see sesion.hpp). Reusing a
// spent refresh token makes Twitch end the whole sign-in.

#include <QCoroTask>

#include <optional>
#include <string>

#include "lib/base/resultado.hpp"
#include "twitch_cuenta/direcciones.hpp"
#include "twitch_cuenta/sesion.hpp"

namespace twitch_cuenta {

inline constexpr const char* kSesionCaducada = "La sesión de Twitch caducó: vuelve a conectar tu cuenta.";
// Twitch's answer to a refresh from a confidential app ("missing client
// secret"): codes and tokens worked, only renewing fails, every four hours.
inline constexpr const char* kAppNoPublica =
    "Twitch no deja renovar la sesión porque tu app de Twitch está registrada como «Confidencial», y esas apps "
    "necesitan un secreto que david no guarda. Tiene que ser «Pública»: en dev.twitch.tv/console, abre tu app "
    "(Applications › Manage) y pon el tipo de cliente («Client Type») en «Pública» («Public»); si Twitch no deja "
    "cambiarlo, registra otra app como «Pública» y guarda aquí su Client ID. Luego vuelve a conectar tu cuenta.";

// Why the session could not be brought up to date.
struct FalloSesion {
    std::string texto;  // for the streamer
    // Twitch refused the session for good (its refresh token, or an app it
    // will not renew): trying again cannot help until the streamer acts.
    bool definitivo = false;
};

// The stored session with an access token Twitch accepts now and the account
// Twitch names for it; nothing when not signed in; or why it cannot be used
// (token refused and not renewable, Twitch unreachable).
QCoro::Task<lib::Resultado<std::optional<SesionTwitch>, FalloSesion>> sesion_vigente();

// A new token pair for `sesion` (refresh grant), stored at once unless a
// sign-out came meanwhile (kept in memory when the disk does not take it).
QCoro::Task<lib::Resultado<SesionTwitch, FalloSesion>> renovar_tokens(BasesTwitch bases, SesionTwitch sesion);

}  // namespace twitch_cuenta
