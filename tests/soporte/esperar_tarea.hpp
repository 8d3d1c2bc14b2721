#pragma once
// Runs a coroutine on this thread's event loop until it ends, with a watchdog:
// a task that never ends fails the test and stops the process rather than
// hanging the run.

#include <QCoroTask>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <utility>

namespace prueba {

template <class T>
T esperar_tarea(QCoro::Task<T> tarea, std::chrono::milliseconds limite) {
    std::optional<T> r;
    QEventLoop bucle;
    auto envoltura = [](QCoro::Task<T> t, std::optional<T>* destino, QEventLoop* b) -> QCoro::Task<void> {
        destino->emplace(co_await std::move(t));
        b->quit();
    };
    auto hecha = envoltura(std::move(tarea), &r, &bucle);
    if (!r) {
        QTimer::singleShot(limite, &bucle, [&bucle] { bucle.quit(); });
        bucle.exec();
    }
    if (!r) {
        ADD_FAILURE() << "la tarea no terminó a tiempo";
        std::abort();
    }
    return std::move(*r);
}

}  // namespace prueba
