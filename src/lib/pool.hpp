#pragma once
// Work handed to the global worker pool, as QtConcurrent::run does, on a
// thread that is ready for a fatal signal first: a stack overflow in a pool
// thread leaves its error-log line like one on the main thread.

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <tuple>
#include <utility>

#include "lib/base/pila_senales.hpp"

namespace lib {

template <class F, class... Args>
auto en_pool(F&& f, Args&&... args) {
    return QtConcurrent::run(
        [f = std::forward<F>(f), argumentos = std::make_tuple(std::forward<Args>(args)...)]() mutable {
            preparar_pila_senales();
            return std::apply(f, std::move(argumentos));
        });
}

// A pool of one thread that never ends: everything handed to it runs, in
// turn, on that same thread for the life of the process (for an outside
// library whose calls must all come from one thread). Never destroyed.
inline QThreadPool& pool_de_un_hilo() {
    auto* pool = new QThreadPool;
    pool->setMaxThreadCount(1);
    pool->setExpiryTimeout(-1);
    return *pool;
}

template <class F>
auto en_pool(QThreadPool& pool, F&& f) {
    return QtConcurrent::run(&pool, [f = std::forward<F>(f)]() mutable {
        preparar_pila_senales();
        return f();
    });
}

}  // namespace lib
