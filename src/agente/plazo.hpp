#pragma once
// Waiting for a task only until a deadline. A coroutine cannot be stopped
// from outside, so a task that runs late is left to finish on its own: it
// keeps whatever it holds (an OBS lock, a connection) until its own limits
// end it, and its result is dropped. The caller goes on at the deadline.

#include <QCoroTask>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>

#include "lib/panico.hpp"
#include "plataforma/reloj.hpp"

namespace agente {

namespace detalle_plazo {

template <class T>
struct Carrera {
    std::optional<T> valor;
    std::exception_ptr error;  // what the task threw instead of ending
    bool acabada = false;  // the task ended or the time ran out
    std::coroutine_handle<> espera;
    std::unique_ptr<plataforma::Alarma> alarma;

    void despertar() {
        if (acabada) return;
        acabada = true;
        if (espera) QTimer::singleShot(0, [h = espera] { h.resume(); });
    }
};

template <class T>
QCoro::Task<void> correr(QCoro::Task<T> tarea, std::shared_ptr<Carrera<T>> c) {
    std::optional<T> valor;
    try {
        valor.emplace(co_await std::move(tarea));
    } catch (...) {
        // The failure belongs to the caller's task, which is woken at once.
        if (!c->acabada) c->error = std::current_exception();
    }
    if (!c->acabada && valor) c->valor.emplace(std::move(*valor));
    c->despertar();
}

template <class T>
struct Espera {
    std::shared_ptr<Carrera<T>> c;
    bool await_ready() const noexcept { return c->acabada; }
    void await_suspend(std::coroutine_handle<> h) { c->espera = h; }
    void await_resume() const noexcept {}
};

}  // namespace detalle_plazo

// The task's result when it ends before `limite` on the process clock; none
// otherwise. What the task throws before the limit is thrown here.
template <class T>
QCoro::Task<std::optional<T>> con_plazo(QCoro::Task<T> tarea, std::chrono::steady_clock::time_point limite) {
    auto c = std::make_shared<detalle_plazo::Carrera<T>>();
    lib::lanzar(detalle_plazo::correr<T>(std::move(tarea), c));
    if (!c->acabada) c->alarma = plataforma::reloj().alarma(limite, [c] { c->despertar(); });
    // Named, not a temporary: GCC 12 mishandles temporaries in a co_await.
    detalle_plazo::Espera<T> espera{c};
    co_await espera;
    c->alarma.reset();
    if (c->error) std::rethrow_exception(c->error);
    std::optional<T> valor = std::move(c->valor);
    co_return valor;
}

}  // namespace agente
