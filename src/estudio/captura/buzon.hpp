#pragma once
// A one-shot answer that another thread gives (the desktop shell's main
// thread) and one coroutine waits for, with a time limit on the process
// clock. The giver never waits: it fills the box, or drops it, and the waiter
// is woken through its own thread's event loop, never on the giver's stack.
//
//     auto caja = std::make_shared<Buzon<std::string>>();
//     shell.hacer(..., caja);                        // fills it on its thread
//     auto llegada = co_await caja->esperar(10s);    // valor, vencido or perdido

#include <QObject>
#include <QMetaObject>

#include <chrono>
#include <coroutine>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "plataforma/reloj.hpp"

namespace estudio::captura {

enum class Llegada { valor, vencido, perdido };

template <class T>
class Buzon : public std::enable_shared_from_this<Buzon<T>> {
public:
    // From any thread; only the first word (answer or drop) counts. False
    // when the box was closed already (the waiter gave up on its time limit).
    bool entregar(T valor) {
        std::unique_lock l(m_);
        if (cerrado_) return false;
        cerrado_ = true;
        valor_ = std::move(valor);
        despertar(l);
        return true;
    }
    // The giver went away without an answer.
    void soltar() {
        std::unique_lock l(m_);
        if (cerrado_) return;
        cerrado_ = true;
        despertar(l);
    }

    class Espera {
    public:
        Espera(std::shared_ptr<Buzon> b, std::chrono::milliseconds limite) : b_(std::move(b)), limite_(limite) {}
        Espera(Espera&&) noexcept = default;

        bool await_ready() {
            std::lock_guard l(b_->m_);
            return b_->cerrado_;
        }
        bool await_suspend(std::coroutine_handle<> h) {
            // The waker lives on this thread, so every wake-up is queued here.
            ancla_ = std::make_unique<QObject>();
            {
                std::lock_guard l(b_->m_);
                if (b_->cerrado_) return false;
                b_->espera_ = Turno{h, ancla_.get()};
            }
            std::weak_ptr<Buzon> debil = b_;
            alarma_ = plataforma::reloj().alarma(plataforma::reloj().monotono() + limite_, [debil] {
                if (auto b = debil.lock()) {
                    std::unique_lock l(b->m_);
                    if (b->cerrado_ || !b->espera_) return;
                    b->vencido_ = true;
                    b->cerrado_ = true;
                    b->despertar(l);
                }
            });
            return true;
        }
        Llegada await_resume() {
            alarma_.reset();
            std::lock_guard l(b_->m_);
            b_->espera_.reset();
            // Time ran out first: an answer that comes later is ignored.
            if (b_->vencido_) return Llegada::vencido;
            return b_->valor_ ? Llegada::valor : Llegada::perdido;
        }

    private:
        std::shared_ptr<Buzon> b_;
        std::chrono::milliseconds limite_;
        std::unique_ptr<QObject> ancla_;
        std::unique_ptr<plataforma::Alarma> alarma_;
    };

    // co_await caja->esperar(limite): whether an answer came in time.
    Espera esperar(std::chrono::milliseconds limite) { return Espera(this->shared_from_this(), limite); }

    // The answer, once esperar said `valor`.
    T& valor() { return *valor_; }

private:
    struct Turno {
        std::coroutine_handle<> h;
        QObject* ancla;
    };

    // Resumes the waiter once, from its own thread's event loop.
    void despertar(std::unique_lock<std::mutex>& l) {
        if (!espera_ || despierto_) return;
        despierto_ = true;
        Turno t = *espera_;
        l.unlock();
        QMetaObject::invokeMethod(t.ancla, [h = t.h] { h.resume(); }, Qt::QueuedConnection);
    }

    std::mutex m_;
    bool cerrado_ = false;
    bool vencido_ = false;
    bool despierto_ = false;
    std::optional<T> valor_;
    std::optional<Turno> espera_;
};

}  // namespace estudio::captura
