/*
 * Ends the process abruptly when it passes a chosen named point for the chosen time. With
 * DAVID_INTERRUPTORES_PRUEBA defined, punto_de_corte counts each pass by name under a mutex, then
 * compares the name with the one read from DAVID_CORTAR_EN. Without that macro, passing a point
 * does nothing and the count reads as 0.
 */
#include "lib/base/corte.hpp"

#ifdef DAVID_INTERRUPTORES_PRUEBA
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif
#endif

namespace lib {

#ifdef DAVID_INTERRUPTORES_PRUEBA

namespace {

struct Corte {
    std::string punto;
    unsigned long pasada = 1;
};

// Read once: the point is the process's for its whole life.
const Corte& corte() {
    static const Corte c = [] {
        Corte r;
        const char* valor = std::getenv("DAVID_CORTAR_EN");
        if (!valor) return r;
        std::string texto = valor;
        // Only a positive whole number after the last colon is split off: "a:b:3" gives point
        // "a:b" at pass 3, while "a:b" and "a:0" stay whole as names, at pass 1.
        if (const auto dos = texto.rfind(':'); dos != std::string::npos) {
            char* fin = nullptr;
            const unsigned long n = std::strtoul(texto.c_str() + dos + 1, &fin, 10);
            if (fin && *fin == '\0' && n > 0) {
                r.pasada = n;
                texto.resize(dos);
            }
        }
        r.punto = std::move(texto);
        return r;
    }();
    return c;
}

struct Cuentas {
    std::mutex cerrojo;
    // std::less<> lets find take a string_view without building a string.
    std::map<std::string, unsigned long, std::less<>> pasadas;
};

// Never destroyed: a thread may pass a point while the process exits.
Cuentas& cuentas() {
    static Cuentas* c = new Cuentas;
    return *c;
}

}  // namespace

unsigned long pasadas_por(std::string_view punto) {
    auto& c = cuentas();
    std::lock_guard g(c.cerrojo);
    const auto it = c.pasadas.find(punto);
    return it == c.pasadas.end() ? 0 : it->second;
}

void punto_de_corte(std::string_view punto) {
    {
        auto& cs = cuentas();
        std::lock_guard g(cs.cerrojo);
        const auto it = cs.pasadas.find(punto);
        if (it == cs.pasadas.end()) cs.pasadas.emplace(std::string(punto), 1);
        else ++it->second;
    }
    const Corte& c = corte();
    if (c.punto.empty() || c.punto != punto) return;
    // Other names have returned by now, so this counts the chosen point alone; the atomic
    // increment lets just one thread match pasada.
    static std::atomic<unsigned long> pasadas{0};
    if (++pasadas != c.pasada) return;
    // No handler, no flush, no destructor: as a kill from outside.
#ifdef _WIN32
    ::TerminateProcess(::GetCurrentProcess(), 9);
#else
    ::kill(::getpid(), SIGKILL);
#endif
    std::_Exit(9);
}

#else

void punto_de_corte(std::string_view) {}

unsigned long pasadas_por(std::string_view) { return 0; }

#endif

}  // namespace lib
