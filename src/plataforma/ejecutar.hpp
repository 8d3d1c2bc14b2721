#pragma once
// Running another program and waiting for it: an absolute program path and an
// argument list (never a command line made of joined text, never a shell), a
// time limit and a cap on what is kept of its output. Blocking: run it on the
// pool for blocking work.
//
// Windows: CreateProcessW with the program's full path as the application
// name (so nothing is looked up in the current folder), each argument quoted
// on its own by the rules the C runtime uses to split a command line, no
// console window (CREATE_NO_WINDOW), standard input from the null device,
// both outputs through pipes read while the child runs (so a child that writes
// more than a pipe holds never blocks), only those three handles inherited;
// the child runs in a job, ended whole when the time runs out (an App
// Execution Alias, winget.exe in WindowsApps, is started through as
// CreateProcessW does). Linux: posix_spawn with the same contract; an alias
// of the Windows root (windows_raiz.hpp, destino_alias) starts the program it
// names.
// When the time runs out the child is ended and waited for; no child is ever
// left running behind a call that returned (Linux: the child runs in a
// process group of its own, and the whole group is killed).
//
// Exit codes on Linux: a process dies by a signal → 128 + the signal. Linux
// keeps only the low 8 bits of an exit code, while Windows tools answer
// 32-bit codes (winget's 0x8A15…). So that the tests' fake Windows tools can
// answer those, a program that lies under the Windows root (windows_raiz.hpp;
// never without one) is given DAVID_CODIGO_SALIDA, the name of a fresh file
// under <raiz>/codigos-salida; when the child left its whole code there in
// decimal and its low 8 bits equal the exit status, that code is taken. The
// file is removed after every call.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/base/resultado.hpp"

namespace plataforma {

struct Orden {
    std::filesystem::path programa;       // absolute; a relative path is refused before anything starts
    std::vector<std::string> argumentos;  // UTF-8, one element per argument, passed as they are
    std::chrono::milliseconds limite{30'000};
    std::size_t tope_salida = 1u << 20;   // bytes kept of each stream; the rest is read and dropped
    std::optional<std::filesystem::path> carpeta;                   // working folder; none: the caller's
    std::vector<std::pair<std::string, std::string>> entorno_extra;  // added to (or replacing in) the environment
};

struct Terminado {
    std::int32_t codigo = 0;   // exit code as the system gives it (a Windows HRESULT keeps its bits; see above)
    std::string salida;        // standard output, raw bytes (at most tope_salida)
    std::string error;         // standard error, raw bytes (at most tope_salida)
    bool salida_cortada = false;  // either stream passed the cap
    bool vencido = false;         // the time ran out: the child was ended; codigo is then meaningless
};

// The finished (or ended) child, or why it could not start: the system's text
// for the failure ("No such file or directory", Windows' message).
lib::Resultado<Terminado> ejecutar(const Orden& orden);

// Bytes a tool wrote in UTF-8 (winget) as UTF-8: a byte-order mark at the
// start dropped, each invalid sequence replaced by U+FFFD.
std::string como_utf8(std::string_view bytes);

// The command line CreateProcessW receives for `programa` and `argumentos`:
// every element quoted on its own when it needs it (spaces, tabs, quotes or
// empty), backslashes doubled only before a quote. Exposed for the tests; the
// Linux side never builds one.
std::wstring linea_de_ordenes(const std::filesystem::path& programa, const std::vector<std::string>& argumentos);

// The same quoting for the arguments alone, without the program (the
// parameters of an elevated run).
std::wstring parametros_de_ordenes(const std::vector<std::string>& argumentos);

// The arguments of a command-line tail (a shortcut's), split as the C
// runtime splits them: white space between arguments, double quotes group,
// 2n backslashes before a quote are n and the quote counts, 2n+1 are n and a
// literal quote, other backslashes are themselves. The inverse of
// parametros_de_ordenes.
std::vector<std::string> dividir_linea(std::string_view linea);

}  // namespace plataforma
