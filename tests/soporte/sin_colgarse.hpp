#pragma once
// Runs a call that must come back (a synchronous command, a file read) on a
// thread of its own, with a watchdog: a call that hangs fails the test and
// ends the process instead of hanging the run.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace prueba {

template <class F>
auto sin_colgarse(F f, std::chrono::milliseconds limite = std::chrono::seconds(60)) {
    using R = decltype(f());
    struct Estado {
        std::mutex m;
        std::condition_variable listo;
        std::optional<R> r;
    };
    auto e = std::make_shared<Estado>();
    // Detached: a call that hangs cannot be joined.
    std::thread([e, f = std::move(f)]() mutable {
        R valor = f();
        std::lock_guard bloqueo(e->m);
        e->r.emplace(std::move(valor));
        e->listo.notify_all();
    }).detach();
    std::unique_lock bloqueo(e->m);
    if (!e->listo.wait_for(bloqueo, limite, [&] { return e->r.has_value(); })) {
        ADD_FAILURE() << "la llamada no volvió a tiempo";
        std::fprintf(stderr, "\n*** perro guardián: una llamada se quedó colgada; se aborta la prueba\n");
        std::fflush(stderr);
        std::abort();
    }
    return std::move(*e->r);
}

}  // namespace prueba
