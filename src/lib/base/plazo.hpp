#pragma once
// Work spread over the worker pool that a caller waits for with a time limit.
// A synchronous command runs on the main thread: it may hand work to the pool,
// but it must never wait for it without a bound, or one stuck call (a file
// system that does not answer) freezes the window for good.

#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "lib/base/pila_senales.hpp"

namespace lib {

// Calls `f` on every element on the global worker pool, several at once, and
// waits until all calls have ended or `plazo` has passed. An element whose
// call had not ended by then gives nothing; that call runs on by itself and
// its result is dropped. Results keep the order of `entradas`.
template <class T, class R>
std::vector<std::optional<R>> mapear_con_plazo(std::vector<T> entradas, std::function<R(const T&)> f,
                                               std::chrono::milliseconds plazo) {
    // Shared with the calls, which may outlive this function.
    struct Reparto {
        std::vector<T> entradas;
        std::function<R(const T&)> f;
        std::mutex m;
        std::condition_variable listo;
        std::vector<std::optional<R>> salidas;
        std::size_t pendientes = 0;
    };
    auto r = std::make_shared<Reparto>();
    r->entradas = std::move(entradas);
    r->f = std::move(f);
    r->salidas.resize(r->entradas.size());
    r->pendientes = r->entradas.size();
    for (std::size_t i = 0; i < r->entradas.size(); ++i) {
        QThreadPool::globalInstance()->start([r, i] {
            preparar_pila_senales();
            std::optional<R> salida = r->f(r->entradas[i]);
            std::lock_guard bloqueo(r->m);
            r->salidas[i] = std::move(salida);
            if (--r->pendientes == 0) r->listo.notify_all();
        });
    }
    std::unique_lock bloqueo(r->m);
    r->listo.wait_for(bloqueo, plazo, [&] { return r->pendientes == 0; });
    // What ended in time; late calls write into the shared copy, not into this one.
    return r->salidas;
}

}  // namespace lib
