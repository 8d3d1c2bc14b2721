// A process's exit leaves OpenSSL's state alone. Qt's network threads are
// never joined: Qt counts one as finished before the thread has freed its own
// OpenSSL state, and OpenSSL's exit handler, which frees every thread's state
// at once, then freed that state a second time while the thread freed it too
// (a test that passed aborted at exit with "double free or corruption").
// The test programs say so before main (tests/soporte/tarea.cpp), the program
// at its start (lib::tls_sin_limpieza_al_salir).

#include <gtest/gtest.h>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <thread>

#include <unistd.h>

namespace unidad_lib_red_test {

namespace {

constexpr int LIMPIO_AL_SALIR = 3;

// A thread that used OpenSSL, then the process's exit; OpenSSL's cleanup
// would end the process with LIMPIO_AL_SALIR.
[[noreturn]] void salir_tras_usar_openssl() {
    OPENSSL_atexit([] { ::_exit(LIMPIO_AL_SALIR); });
    std::thread hilo([] {
        unsigned char azar[16];
        RAND_bytes(azar, sizeof azar);
    });
    hilo.join();
    std::exit(0);
}

TEST(SalidaTls, ElFinDelProcesoNoLimpiaOpenSSL) {
    // A fresh process running this test alone, as ctest runs it: the start-up
    // it goes through is the test programs' own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(salir_tras_usar_openssl(), ::testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace unidad_lib_red_test
