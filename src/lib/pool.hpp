#pragma once
// Work handed to the global worker pool, as QtConcurrent::run does, on a
// thread that is ready for a fatal signal first: a stack overflow in a pool
// thread leaves its error-log line like one on the main thread.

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

}  // namespace lib
