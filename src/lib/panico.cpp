#include "lib/panico_proceso.hpp"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#include <unistd.h>
#endif

#include "lib/errores.hpp"
#include "lib/panico_interno.hpp"

// Every panic ends the same way: one line "<message> en <file>:<line>" in the
// error log with the back-end tag, a report on stderr, and the process gone at
// once with code 7. Nothing unwinds: no destructor, exit handler or other
// thread gets to run on state that is already broken.
//
// Where the location comes from:
//   - lib::panico: the caller's source location;
//   - a Qt fatal message (panico_qt.cpp): the file and line of its context
//     ("?:0" for Qt's own messages, which are built without them);
//   - an exception that reaches std::terminate: where it was thrown. No
//     handler took it, so the stack was never unwound and the throw is still
//     on it: the first frame past the runtime's throw (or past the terminate
//     call of a noexcept function) that the build's debug information can
//     name. Where that cannot be known (no debug information, no libbacktrace
//     in the build, another compiler) the location is the terminate handler's
//     own line (panico_manejadores.cpp);
//   - a fatal signal: "?:0"; the message names the signal.

namespace lib::panico_interno {

std::atomic<bool> g_en_panico{false};
thread_local bool t_en_panico = false;

[[noreturn]] void salir() {
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), 7);
#endif
    std::_Exit(7);
}

namespace {

void escribir_stderr(std::string_view s) {
#ifdef _WIN32
    DWORD n = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), s.data(), static_cast<DWORD>(s.size()), &n, nullptr);
#else
    while (!s.empty()) {
        ssize_t n = ::write(STDERR_FILENO, s.data(), s.size());
        if (n <= 0) return;
        s.remove_prefix(static_cast<std::size_t>(n));
    }
#endif
}

std::string nombre_hilo() {
#ifdef _WIN32
    return std::to_string(GetCurrentThreadId());
#else
    char nombre[64] = {};
    if (pthread_getname_np(pthread_self(), nombre, sizeof nombre) != 0) return "?";
    return nombre;
#endif
}

}  // namespace

std::string mensaje_de(const std::exception_ptr& ep) {
    if (!ep) return "panic";
    try {
        std::rethrow_exception(ep);
    } catch (const std::exception& e) {
        return e.what();
    } catch (const std::string& s) {
        return s;
    } catch (const char* s) {
        return s != nullptr ? s : "panic";
    } catch (...) {
    }
    return "panic";
}

void registrar(std::string_view mensaje, std::string_view archivo, std::uint_least32_t linea, bool informe_propio) {
    if (t_en_panico) return;  // a panic inside the panic path: just end
    t_en_panico = true;
    g_en_panico = true;
    try {
        const std::string donde = std::string(archivo) + ":" + std::to_string(linea);
        std::string informe(mensaje);
        informe += " en ";
        informe += donde;
        escribir_error(ORIGEN_NUCLEO, informe);
        if (informe_propio)
            escribir_stderr("david: pánico en el hilo «" + nombre_hilo() + "» en " + donde + ": " + std::string(mensaje) +
                            "\n");
    } catch (...) {
    }
}

}  // namespace lib::panico_interno

namespace lib {

using namespace panico_interno;

void instalar_manejadores_de_proceso() {
    static std::once_flag una_vez;
    std::call_once(una_vez, [] { instalar_manejadores(); });
}

namespace {

void anotar_fallo(std::string_view que, const std::exception_ptr& ep, const std::source_location* donde) {
    try {
        std::string linea(que);
        linea += " falló: ";
        linea += mensaje_de(ep);
        if (donde != nullptr) {
            linea += " en ";
            linea += donde->file_name();
            linea += ":";
            linea += std::to_string(donde->line());
        }
        escribir_error(ORIGEN_NUCLEO, linea);
    } catch (...) {
    }
}

}  // namespace

void fallo_de_tarea(std::string_view que, const std::exception_ptr& ep) {
    anotar_fallo(que, ep, nullptr);
}

void fallo_de_tarea(std::string_view que, const std::exception_ptr& ep, std::source_location donde) {
    anotar_fallo(que, ep, &donde);
}

void panico(std::string_view mensaje, std::source_location donde) {
    registrar(mensaje, donde.file_name(), donde.line(), true);
    salir();
}

}  // namespace lib
