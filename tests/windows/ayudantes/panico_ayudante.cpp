// Ends through the panic path in the way its argument names, so that a test
// can look at the exit code and the error-log line it leaves:
//   panico_ayudante panico      lib::panico with a line break in its message
//   panico_ayudante excepcion   a C++ exception that nobody catches
//   panico_ayudante acceso      a write through a null pointer
//   panico_ayudante abort       std::abort
// Any other ending (a return from main) is code 0 and fails the test.
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "lib/panico_proceso.hpp"

namespace {

[[noreturn]] void lanzar_sin_capturar() { throw std::runtime_error("nadie la captura"); }

void escribir_en_nulo() {
    // Volatile all through: a write the compiler can prove undefined, or
    // never read, it may drop.
    volatile int* volatile nulo = nullptr;
    *nulo = 1;
}

}  // namespace

int main(int argc, char** argv) {
    lib::instalar_manejadores_de_proceso();
    const char* modo = argc > 1 ? argv[1] : "";
    if (std::strcmp(modo, "panico") == 0) lib::panico("se rompió\ncon salto");
    if (std::strcmp(modo, "excepcion") == 0) lanzar_sin_capturar();
    if (std::strcmp(modo, "acceso") == 0) escribir_en_nulo();
    if (std::strcmp(modo, "abort") == 0) std::abort();
    return 0;
}
