#pragma once
// The names of the running processes. Blocking: run it on the pool for
// blocking work. Windows asks the system's process snapshot; Linux reads /proc.

#include <string>
#include <vector>

namespace plataforma {

// The image name of every running process, in the system's order. Nothing is
// an error: when the list cannot be read it is empty.
std::vector<std::string> lista_procesos();

// The names under a /proc-like folder: each numeric entry's `comm`, or the
// last component of argv[0] when `comm` was cut short by the kernel.
std::vector<std::string> nombres_de_proc(const std::string& carpeta_proc);

}  // namespace plataforma
