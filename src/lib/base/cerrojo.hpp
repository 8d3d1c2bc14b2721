#pragma once
// Async locks for the back-end thread. Every async task runs on that one
// thread, so a lock here is a queue of waiting coroutines, not an OS mutex:
// a waiter gives up the thread until the lock is handed to it, in arrival
// order (FIFO, no barging), and nothing blocks the event loop meanwhile.
//
// The lock is handed over inside the release, but the waiter is resumed from
// the event loop, never from inside the releasing coroutine: the holder may
// release in the middle of its own work (a scope ending), and running the next
// holder there would interleave two commands on one stack.

#include <QTimer>

#include <coroutine>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <utility>

namespace lib {

class CerrojoAsync {
    struct Turno {
        std::coroutine_handle<> coro;
        bool concedido = false;  // the lock was handed to this waiter
        bool vivo = true;        // its coroutine still waits for it
    };

public:
    CerrojoAsync() = default;
    CerrojoAsync(const CerrojoAsync&) = delete;
    CerrojoAsync& operator=(const CerrojoAsync&) = delete;
    ~CerrojoAsync() {
        // Waiters that outlive their lock would wait forever; they are told by
        // never being resumed. Mark them so a queued hand-over does nothing.
        for (auto& t : cola_) t->vivo = false;
    }

    // Holding the lock. Releasing is the guard's destruction (or `soltar`).
    class [[nodiscard]] Guardia {
    public:
        Guardia() = default;
        explicit Guardia(CerrojoAsync* c) : c_(c) {}
        Guardia(Guardia&& o) noexcept : c_(std::exchange(o.c_, nullptr)) {}
        Guardia& operator=(Guardia&& o) noexcept {
            if (this != &o) {
                soltar();
                c_ = std::exchange(o.c_, nullptr);
            }
            return *this;
        }
        Guardia(const Guardia&) = delete;
        Guardia& operator=(const Guardia&) = delete;
        ~Guardia() { soltar(); }

        void soltar() {
            if (auto* c = std::exchange(c_, nullptr)) c->liberar();
        }
        bool tiene() const { return c_ != nullptr; }

    private:
        CerrojoAsync* c_ = nullptr;
    };

    class Espera {
    public:
        explicit Espera(CerrojoAsync& c) : c_(&c) {}
        // Moved only before it is awaited (co_await may pass it along by value).
        Espera(Espera&& o) noexcept
            : c_(o.c_), turno_(std::move(o.turno_)), recogido_(std::exchange(o.recogido_, true)) {}
        Espera& operator=(Espera&&) = delete;
        ~Espera() {
            // The waiting coroutine was destroyed before it got the lock: leave
            // the queue, and if the lock was already handed to it, pass it on.
            if (!turno_ || recogido_) return;
            turno_->vivo = false;
            if (turno_->concedido) {
                c_->liberar();
            } else {
                c_->cola_.remove(turno_);
            }
        }

        bool await_ready() noexcept {
            if (!c_->tomado_) {
                c_->tomado_ = true;
                return true;
            }
            return false;
        }
        void await_suspend(std::coroutine_handle<> h) {
            turno_ = std::make_shared<Turno>();
            turno_->coro = h;
            c_->cola_.push_back(turno_);
        }
        Guardia await_resume() noexcept {
            recogido_ = true;
            return Guardia(c_);
        }

    private:
        CerrojoAsync* c_;
        std::shared_ptr<Turno> turno_;
        bool recogido_ = false;
    };

    // co_await cerrojo.tomar() → Guardia.
    Espera tomar() { return Espera(*this); }

    // Waiting in the same queue, but only until a deadline: `armar` is handed
    // the function to call when the time is up and returns what keeps that
    // wake-up alive (dropping it cancels it), so the caller's clock decides.
    // A waiter whose time ran out leaves the queue and gets an empty guard; a
    // lock handed over before that is kept. Resumed from the event loop.
    using Armar = std::function<std::shared_ptr<void>(std::function<void()>)>;
    class EsperaHasta {
    public:
        EsperaHasta(CerrojoAsync& c, Armar armar) : c_(&c), armar_(std::move(armar)) {}
        EsperaHasta(EsperaHasta&& o) noexcept
            : c_(o.c_), armar_(std::move(o.armar_)), turno_(std::move(o.turno_)),
              recogido_(std::exchange(o.recogido_, true)) {}
        EsperaHasta& operator=(EsperaHasta&&) = delete;
        ~EsperaHasta() {
            alarma_.reset();
            if (!turno_ || recogido_) return;
            turno_->vivo = false;
            if (turno_->concedido) {
                c_->liberar();
            } else {
                c_->cola_.remove(turno_);
            }
        }

        bool await_ready() noexcept {
            if (!c_->tomado_) {
                c_->tomado_ = true;
                ganado_ = true;
                return true;
            }
            return false;
        }
        void await_suspend(std::coroutine_handle<> h) {
            turno_ = std::make_shared<Turno>();
            turno_->coro = h;
            c_->cola_.push_back(turno_);
            std::weak_ptr<Turno> debil = turno_;
            CerrojoAsync* c = c_;
            alarma_ = armar_([debil, c] {
                auto t = debil.lock();
                if (!t || t->concedido || !t->vivo) return;
                c->cola_.remove(t);
                t->vivo = false;
                QTimer::singleShot(0, [h = t->coro] { h.resume(); });
            });
        }
        Guardia await_resume() noexcept {
            alarma_.reset();
            recogido_ = true;
            if (ganado_ || (turno_ && turno_->concedido)) return Guardia(c_);
            return Guardia();
        }

    private:
        CerrojoAsync* c_;
        Armar armar_;
        std::shared_ptr<Turno> turno_;
        std::shared_ptr<void> alarma_;
        bool recogido_ = false;
        bool ganado_ = false;
    };

    EsperaHasta tomar_hasta(Armar armar) { return EsperaHasta(*this, std::move(armar)); }

    // Takes the lock only when it is free right now and nobody waits.
    Guardia intentar() {
        if (tomado_) return Guardia();
        tomado_ = true;
        return Guardia(this);
    }

    bool tomado() const { return tomado_; }
    std::size_t en_espera() const { return cola_.size(); }

private:
    void liberar() {
        if (cola_.empty()) {
            tomado_ = false;
            return;
        }
        // Hand over: the lock stays taken and now belongs to the first waiter.
        auto turno = cola_.front();
        cola_.pop_front();
        turno->concedido = true;
        QTimer::singleShot(0, [turno] {
            if (turno->vivo) turno->coro.resume();
        });
    }

    bool tomado_ = false;
    std::list<std::shared_ptr<Turno>> cola_;
};

// A value that only the holder of its lock may touch.
template <class T>
class Protegido {
public:
    Protegido() = default;
    explicit Protegido(T valor) : valor_(std::move(valor)) {}

    class [[nodiscard]] Acceso {
    public:
        Acceso(CerrojoAsync::Guardia g, T* v) : g_(std::move(g)), v_(v) {}
        T& operator*() { return *v_; }
        T* operator->() { return v_; }
        void soltar() { g_.soltar(); v_ = nullptr; }

    private:
        CerrojoAsync::Guardia g_;
        T* v_;
    };

    struct EsperaAcceso {
        CerrojoAsync::Espera e;
        T* v;
        bool await_ready() noexcept { return e.await_ready(); }
        void await_suspend(std::coroutine_handle<> h) { e.await_suspend(h); }
        Acceso await_resume() noexcept { return Acceso(e.await_resume(), v); }
    };

    // co_await protegido.tomar() → Acceso.
    EsperaAcceso tomar() { return EsperaAcceso{cerrojo_.tomar(), &valor_}; }

    // co_await protegido.tomar_hasta(armar) → the value, or nothing when the
    // deadline came first (CerrojoAsync::tomar_hasta).
    struct EsperaAccesoHasta {
        CerrojoAsync::EsperaHasta e;
        T* v;
        bool await_ready() noexcept { return e.await_ready(); }
        void await_suspend(std::coroutine_handle<> h) { e.await_suspend(h); }
        std::optional<Acceso> await_resume() noexcept {
            auto g = e.await_resume();
            if (!g.tiene()) return std::nullopt;
            return Acceso(std::move(g), v);
        }
    };
    EsperaAccesoHasta tomar_hasta(CerrojoAsync::Armar armar) {
        return EsperaAccesoHasta{cerrojo_.tomar_hasta(std::move(armar)), &valor_};
    }

    // The value only when nobody holds it or waits for it right now; for a
    // quick look that must not queue behind a long holder.
    std::optional<Acceso> intentar() {
        auto g = cerrojo_.intentar();
        if (!g.tiene()) return std::nullopt;
        return Acceso(std::move(g), &valor_);
    }

    CerrojoAsync& cerrojo() { return cerrojo_; }

private:
    CerrojoAsync cerrojo_;
    T valor_{};
};

}  // namespace lib
