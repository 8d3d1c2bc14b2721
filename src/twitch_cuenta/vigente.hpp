#pragma once
// The stored Twitch session brought up to date, for the alerts engine and the
// follower listener: checked with Twitch, and renewed when Twitch no longer
// takes its access token.
//
// Twitch's refresh tokens are single use: the pair a refresh answers is
// written to twitch.json the moment it arrives, before anything else can fail
// (a pair that were dropped would leave the stored refresh token spent, and
// the session dead). Reusing a spent one makes Twitch end the whole sign-in.

#include <QCoroTask>

#include <optional>
#include <string>

#include "lib/base/resultado.hpp"
#include "twitch_cuenta/direcciones.hpp"
#include "twitch_cuenta/sesion.hpp"

namespace twitch_cuenta {

inline constexpr const char* kSesionCaducada = "La sesión de Twitch caducó: vuelve a conectar tu cuenta.";

// The stored session with an access token Twitch accepts now and the account
// Twitch names for it, or nothing (not signed in, token refused and not
// renewable, Twitch unreachable). Nothing is reported.
QCoro::Task<std::optional<SesionTwitch>> sesion_vigente();

// A new token pair for `sesion` (refresh grant), stored at once unless a
// sign-out came meanwhile. The error is the text for the streamer.
QCoro::Task<lib::Resultado<SesionTwitch>> renovar_tokens(BasesTwitch bases, SesionTwitch sesion);

}  // namespace twitch_cuenta
