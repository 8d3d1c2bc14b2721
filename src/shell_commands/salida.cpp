#include <QCoreApplication>
#include <QCoroTimer>
#include <QMetaObject>

#include <atomic>
#include <chrono>

#include "lib/despacho.hpp"
#include "lib/eventos.hpp"
#include "lib/panico.hpp"
#include "shell_commands/comandos.hpp"

namespace shell_commands {
namespace {

std::atomic<bool> bandera_salida{false};

QCoro::Task<void> exit_task() {
    co_await QCoro::sleepFor(std::chrono::milliseconds(200));
    // The event loop lives on the main thread: post the request there.
    auto* app = QCoreApplication::instance();
    if (!app || !QMetaObject::invokeMethod(app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection)) {
        std::_Exit(0);
    }
}

}  // namespace

bool saliendo() { return bandera_salida.load(); }

void request_exit() {
    if (bandera_salida.exchange(true)) return;
    lib::emitir("appshell-exiting", nullptr);
    lib::en_fondo([] { lib::lanzar(exit_task()); });
}

}  // namespace shell_commands
