#pragma once
// The names of the running processes. Blocking: run it on the pool for
// blocking work. Windows asks the system's process snapshot; Linux reads /proc.

#include <cstdint>
#include <string>
#include <vector>

namespace plataforma {

struct Proceso {
    std::uint32_t pid = 0;
    std::string nombre;  // image name ("obs64.exe")
    std::string ruta;    // full image path in Windows form (Linux: /proc/<pid>/exe through a_windows)
};

// Every running process whose image path could be read, in the system's
// order (Windows: the process snapshot and QueryFullProcessImageNameW with
// PROCESS_QUERY_LIMITED_INFORMATION; Linux: /proc/<pid>/exe, the name being
// its file name; with a Windows root, only the programs that run from inside
// it). Never fails: processes that cannot be opened are left out. In a build
// with tests, DAVID_PROCESOS naming a folder laid out like /proc makes its
// processes the list instead, on any system (see lista_procesos).
std::vector<Proceso> procesos_con_ruta();

// The processes under a /proc-like folder: each numeric entry whose `exe`
// link can be read, its path in Windows form; with a Windows root, only
// those whose image lies inside it.
std::vector<Proceso> procesos_de_carpeta(const std::string& carpeta_proc);

// Ends the process with that id (Windows: TerminateProcess with exit code 1;
// Linux: SIGKILL). True when the system took the request; 0 (and, on Linux,
// ids that would name a process group) are refused.
bool terminar_proceso(std::uint32_t pid);

// The image name of every running process, in the system's order. Nothing is
// an error: when the list cannot be read it is empty. In a build with tests,
// DAVID_PROCESOS naming a folder laid out like /proc makes its processes the
// list instead, on any system: a program started by the tests sees the
// machine the test gives it, not whatever else (another OBS) runs on the one
// it runs on. Other builds never read it.
std::vector<std::string> lista_procesos();

// The names under a /proc-like folder: each numeric entry's `comm`, or the
// last component of argv[0] when `comm` was cut short by the kernel.
std::vector<std::string> nombres_de_proc(const std::string& carpeta_proc);

}  // namespace plataforma
