#include "lib/base/pila_senales.hpp"

#include <algorithm>
#include <cstddef>
#include <memory>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

namespace lib {

#ifdef _WIN32

void preparar_pila_senales() {
    thread_local bool lista = false;
    if (lista) return;
    lista = true;
    // What the filter needs to write its line after a stack overflow.
    ULONG reserva = 64 * 1024;
    SetThreadStackGuarantee(&reserva);
}

#else

namespace {

// The handler writes one line from buffers on its stack (a path of 4 KiB at
// most): 64 KiB leaves ample room.
constexpr std::size_t kTamano = 64 * 1024;

struct PilaAlterna {
    std::unique_ptr<char[]> memoria;
    ~PilaAlterna() {
        if (!memoria) return;
        // The thread is ending: the stack goes out of use before its memory.
        stack_t apagada{};
        apagada.ss_flags = SS_DISABLE;
        sigaltstack(&apagada, nullptr);
    }
};

thread_local PilaAlterna t_pila;
thread_local bool t_lista = false;

}  // namespace

void preparar_pila_senales() {
    if (t_lista) return;
    t_lista = true;
    stack_t actual{};
    if (sigaltstack(nullptr, &actual) == 0 && (actual.ss_flags & SS_DISABLE) == 0) return;
    const std::size_t tamano = std::max<std::size_t>(kTamano, SIGSTKSZ);
    t_pila.memoria.reset(new char[tamano]);
    stack_t pila{};
    pila.ss_sp = t_pila.memoria.get();
    pila.ss_size = tamano;
    if (sigaltstack(&pila, nullptr) != 0) t_pila.memoria.reset();
}

#endif

}  // namespace lib
