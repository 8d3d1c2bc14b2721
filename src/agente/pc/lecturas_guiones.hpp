#pragma once
// The PowerShell scripts of the agent's Windows reads. They are constants:
// nothing the model or the user says is ever put into one.
//
// Each begins by switching the script's formatting culture to the invariant
// one, so numbers keep a decimal point and no grouping, and dates their
// colons, whatever language the streamer's Windows speaks.

#include <optional>
#include <string>
#include <string_view>

namespace agente::pc {

// The script of a read by its name ("resumen", "procesos_todos"…); nothing
// for a read that runs no script.
std::optional<std::string> guion_de_lectura(std::string_view que);

}  // namespace agente::pc
