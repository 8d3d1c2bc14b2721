#include "soporte/tarea.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "lib/red.hpp"

namespace prueba {

namespace {

// Every test program that turns an event loop links this file, so OpenSSL
// hears here, before main, that the process's exit must not free its state
// (lib/red.hpp says why): a test that ends right after a TLS exchange would
// otherwise abort once it has passed.
const bool kTlsSinLimpiezaAlSalir = (lib::tls_sin_limpieza_al_salir(), true);

}  // namespace

void asegurar_aplicacion() {
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char nombre[] = "pruebas";
    static char* argv[] = {nombre, nullptr};
    static QCoreApplication aplicacion(argc, argv);
}

void hasta(const std::function<bool()>& cond, std::chrono::milliseconds perro) {
    asegurar_aplicacion();
    QElapsedTimer t;
    t.start();
    // Wakes the loop now and then so the watchdog is looked at even when
    // nothing else happens.
    QTimer latido;
    latido.start(50);
    while (!cond()) {
        if (t.elapsed() > perro.count()) {
            std::fprintf(stderr, "\n*** perro guardián: la espera no terminó a tiempo; se aborta la prueba\n");
            std::fflush(stderr);
            std::abort();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void vaciar_eventos() {
    asegurar_aplicacion();
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace prueba
