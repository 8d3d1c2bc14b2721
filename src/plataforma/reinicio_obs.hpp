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

#include "lib/base/resultado.hpp"

namespace plataforma {

// The text of a done restart, or why it could not be done.
lib::Resultado<std::string> reiniciar_obs();

}  // namespace plataforma
