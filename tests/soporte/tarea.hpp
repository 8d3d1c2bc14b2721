#pragma once
// Runs coroutines to their end on the test's event loop, for tests and
// benchmarks alike, under a watchdog on the wall clock: a task that never ends
// stops the whole binary with a message rather than hanging the run. Tasks
// that never suspend end inside the call, without turning the loop.
//
//     auto c = prueba::correr(obs::cliente::conectar(url, std::nullopt));
//     auto tarea = obs::protocolo::peticion(*c, "GetStats");
//     prueba::hasta([&] { return falso.pedidos().size() == 1; });

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace prueba {

// Makes sure a QCoreApplication exists (gtest_main does not make one); the one
// made here lives for the whole process.
void asegurar_aplicacion();

// Spins the event loop until `cond` holds. The watchdog ends the whole binary
// when `perro` passes first.
void hasta(const std::function<bool()>& cond, std::chrono::milliseconds perro = std::chrono::seconds(60));

// Lets the event loop run until nothing more is pending right now.
void vaciar_eventos();

namespace detalle {
template <class T>
QCoro::Task<void> recoger(QCoro::Task<T> tarea, std::optional<T>* destino) {
    destino->emplace(co_await std::move(tarea));
}
inline QCoro::Task<void> recoger_vacio(QCoro::Task<void> tarea, bool* listo) {
    co_await std::move(tarea);
    *listo = true;
}
}  // namespace detalle

// Runs a task (already started or not) to its end and gives its result.
template <class T>
T correr(QCoro::Task<T> tarea, std::chrono::milliseconds perro = std::chrono::seconds(60)) {
    asegurar_aplicacion();
    std::optional<T> resultado;
    auto envoltura = detalle::recoger(std::move(tarea), &resultado);
    hasta([&] { return resultado.has_value(); }, perro);
    return std::move(*resultado);
}

inline void correr(QCoro::Task<void> tarea, std::chrono::milliseconds perro = std::chrono::seconds(60)) {
    asegurar_aplicacion();
    bool listo = false;
    auto envoltura = detalle::recoger_vacio(std::move(tarea), &listo);
    hasta([&] { return listo; }, perro);
}

}  // namespace prueba
