#pragma once
// Closing OBS Studio and opening it again, for the plan step that restarts
// it. Blocking (it waits for OBS to close and to start): run it on the pool
// for blocking work.
//
// On Linux the restart is a program named by DAVID_REINICIAR_OBS (the test
// harness points it at its own stop-and-start script), run with no arguments
// and no shell. Without it, or on Windows for now, the restart is refused
// with a text that tells the streamer to do it by hand.

#include <string>
#include <string_view>

#include "lib/base/resultado.hpp"

namespace plataforma {

inline constexpr std::string_view REINICIO_A_MANO = "No sé reiniciar OBS en este equipo: ciérralo y ábrelo tú.";

// Whether reiniciar_obs can do it here; when not, it only answers
// REINICIO_A_MANO, and the streamer is the one who restarts OBS.
bool sabe_reiniciar_obs();

// The text of a done restart, or why it could not be done.
lib::Resultado<std::string> reiniciar_obs();

}  // namespace plataforma
