#pragma once
// Running a system tool with the administrator's rights, through Windows'
// own permission prompt. Blocking for as long as the prompt stays open.
//
// Windows: ShellExecuteExW with the verb "runas", the tool's absolute path,
// the arguments each quoted on their own (linea_de_ordenes' rules), no
// window; a prompt the user refused is told by its error code
// (ERROR_CANCELLED), never by the words of a message. Linux: with a Windows
// root, the file <raiz>/consentimiento decides ("no": refused; anything else
// or missing: allowed) and the tool runs through `ejecutar`; without a root,
// nothing can be elevated. When the time limit passes the tool is ended (if
// Windows lets a program end an elevated one) and the run is an error.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "lib/base/resultado.hpp"

namespace plataforma {

struct FalloElevado {
    bool cancelado = false;  // the user said no in the permission prompt
    std::string texto;       // the system's text otherwise
};

// The tool's exit code once it ended, or why it did not run.
lib::Resultado<std::int32_t, FalloElevado> ejecutar_elevado(const std::filesystem::path& programa,
                                                          const std::vector<std::string>& argumentos,
                                                          std::chrono::milliseconds limite);

}  // namespace plataforma
