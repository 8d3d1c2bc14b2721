#pragma once
// The stop handle of a long-lived background task (the alerts engine, the
// autoclip watcher, the Stream Deck channel, the Telegram loop, the Twitch
// listeners) and the slot of its feature that holds it.
//
// A handle is a watched boolean with two ends. The sending end (`Parada`)
// lives in the feature's slot; the receiving end (`Escucha`) is moved into the
// task, which looks at it between steps or sleeps on it. `parar_tarea` sets the
// value; dropping the sending end closes the cell, and a closed cell counts as
// a stop too, so a task whose slot was emptied any way at all ends.
//
// The slot remembers which run filled it. A task that empties its own slot
// when it ends does so only while the slot still holds its own run: an old
// run that ends late never clears the handle of a newer one (which would leave
// a task running that nobody can stop, and let a second one start).
//
// Everything here runs on the back-end thread except `parar_tarea` and the
// closing of a cell, which may come from any thread; waiting tasks are always
// woken from their own thread's event loop.
//
// Await a sleep into a local before testing it: GCC 12 miscompiles a
// co_await written inside a `while` condition (the loop resumes a dead frame).

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "lib/base/cerrojo.hpp"

namespace obs {

namespace detalle {
struct CeldaParada;
}

// The sending end. Moving it keeps the cell; destroying it closes the cell.
class Parada {
public:
    explicit Parada(std::shared_ptr<detalle::CeldaParada> celda);
    Parada(Parada&&) noexcept = default;
    Parada& operator=(Parada&& otra) noexcept;
    Parada(const Parada&) = delete;
    Parada& operator=(const Parada&) = delete;
    ~Parada();

    // Whether the task still holds its receiving end.
    bool tarea_viva() const;

private:
    friend void parar_tarea(Parada&);
    void cerrar();
    std::shared_ptr<detalle::CeldaParada> celda_;
};

// The receiving end, owned by the task.
class Escucha {
public:
    explicit Escucha(std::shared_ptr<detalle::CeldaParada> celda);
    Escucha(Escucha&&) noexcept = default;
    Escucha& operator=(Escucha&&) noexcept = default;
    Escucha(const Escucha&) = delete;
    Escucha& operator=(const Escucha&) = delete;
    ~Escucha();

    // True once the task was told to stop or its slot let the handle go.
    bool pedida() const;

    // Calls `aviso` once when a stop is asked or the cell closes (at once,
    // on this thread's event loop, when that already happened). The call
    // comes on the thread that registered it. Dropping the returned token
    // cancels it. Use it to abort a socket or a request in flight.
    [[nodiscard]] std::shared_ptr<void> al_parar(std::function<void()> aviso) const;

    // Sleeps for `tiempo`; true when a stop cut the sleep short (or had
    // already come).
    QCoro::Task<bool> dormir(std::chrono::milliseconds tiempo) const;

    // Waits until a stop is asked.
    QCoro::Task<void> esperar() const;

private:
    std::shared_ptr<detalle::CeldaParada> celda_;
};

// A new handle: value false, no change yet, one receiving end.
std::pair<Parada, Escucha> nueva_parada();

// Tells the task to stop. Does nothing when the task has already ended (no
// receiving end alive). Never fails and never waits for the task.
void parar_tarea(Parada& parada);

// The slot of one feature: at most one running task, with the run that filled
// it and what the feature keeps beside the handle (the watched microphone, the
// text of its status…).
template <class Extra = std::monostate>
class Ranura {
public:
    using Corrida = std::uint64_t;

    // The slot's own async lock. Starts hold it from their check to their
    // store; stops hold it while they take the handle out.
    lib::CerrojoAsync& cerrojo() { return cerrojo_; }

    bool llena() const { return actual_.has_value(); }
    std::optional<Corrida> corrida() const {
        return actual_ ? std::optional<Corrida>(actual_->corrida) : std::nullopt;
    }
    const Extra* extra() const { return actual_ ? &actual_->extra : nullptr; }
    Extra* extra() { return actual_ ? &actual_->extra : nullptr; }

    // Puts a new handle in the empty slot (hold the lock) and gives the
    // task's receiving end and the run's identity. A filled slot is left as
    // it is and nothing is made.
    std::optional<std::pair<Escucha, Corrida>> llenar(Extra extra = Extra{}) {
        if (actual_) return std::nullopt;
        auto [parada, escucha] = nueva_parada();
        const Corrida id = ++ultima_;
        actual_.emplace(Ocupada{id, std::move(parada), std::move(extra)});
        return std::make_pair(std::move(escucha), id);
    }

    // Takes the handle out (hold the lock); the slot is empty afterwards.
    std::optional<Parada> sacar() {
        if (!actual_) return std::nullopt;
        Parada p = std::move(actual_->parada);
        actual_.reset();
        return p;
    }

    // Switching off: takes the lock, takes the handle out, stops the task and
    // drops the handle. Does not wait for the task. True when one was running.
    QCoro::Task<bool> apagar() {
        auto guardia = co_await cerrojo_.tomar();
        auto p = sacar();
        if (!p) co_return false;
        parar_tarea(*p);
        co_return true;
    }

    // The task's own ending: empties the slot only while it still holds the
    // run `id`. Needs no lock: it touches nothing of another run.
    bool soltar_si_es(Corrida id) {
        if (!actual_ || actual_->corrida != id) return false;
        actual_.reset();
        return true;
    }

private:
    struct Ocupada {
        Corrida corrida;
        Parada parada;
        Extra extra;
    };
    lib::CerrojoAsync cerrojo_;
    std::optional<Ocupada> actual_;
    Corrida ultima_ = 0;
};

}  // namespace obs
