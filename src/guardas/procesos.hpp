#pragma once
// The running processes as the PC-care guards and the OBS link look at them.

#include <string>
#include <vector>

namespace guardas {

// Blocking: run it on the pool for blocking work. Never fails; an unreadable
// list is empty.
std::vector<std::string> lista_procesos();

}  // namespace guardas
