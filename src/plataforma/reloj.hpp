#pragma once
// Time, waits and wake-ups behind one interface, so tests of polling loops
// and time limits run on a fake clock instead of the wall clock.
//
//     plataforma::RelojFalso falso;
//     plataforma::RelojCambiado cambio(falso);   // process-wide until scope ends
//     falso.avanzar(std::chrono::seconds(5));

#include <QCoroTask>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace plataforma {

// A pending wake-up; dropping it cancels it.
class Alarma {
public:
    virtual ~Alarma() = default;
};

class Reloj {
public:
    virtual ~Reloj() = default;

    // System time: milliseconds since 1970-01-01 00:00 UTC, negative before.
    virtual std::int64_t unix_ms() const = 0;

    // Monotonic time, for time limits and intervals; never goes back.
    virtual std::chrono::steady_clock::time_point monotono() const = 0;

    // Blocks the calling thread (worker lanes only, never an event loop).
    virtual void dormir(std::chrono::milliseconds cuanto) = 0;

    // Waits inside a coroutine; the thread's event loop keeps running.
    virtual QCoro::Task<void> esperar(std::chrono::milliseconds cuanto) = 0;

    // Calls `aviso` once, on the calling thread's event loop, when the
    // monotonic time reaches `cuando` (on the loop's next turn when it already
    // has). Drop the alarm on that same thread; dropping it cancels it.
    virtual std::unique_ptr<Alarma> alarma(std::chrono::steady_clock::time_point cuando,
                                           std::function<void()> aviso) = 0;

    // Whole seconds since 1970, rounded down (so -0.5 s is -1).
    std::int64_t unix_s() const;
};

class RelojSistema final : public Reloj {
public:
    std::int64_t unix_ms() const override;
    std::chrono::steady_clock::time_point monotono() const override;
    void dormir(std::chrono::milliseconds cuanto) override;
    QCoro::Task<void> esperar(std::chrono::milliseconds cuanto) override;
    // Precise QTimer wake-ups.
    std::unique_ptr<Alarma> alarma(std::chrono::steady_clock::time_point cuando,
                                   std::function<void()> aviso) override;
};

// A clock that moves only when told. Sleeping and waiting advance it by the
// amount asked for and return at once (waiting still lets the event loop turn
// once, so events queued meanwhile are delivered). Its monotonic time starts
// at the clock's epoch. Safe to use from several threads.
//
// Alarms fire only when the time is moved (avanzar, dormir, esperar): right
// there, on the thread that moves it, in the order they fall due, each with
// the clock showing its own time.
class RelojFalso final : public Reloj {
public:
    explicit RelojFalso(std::int64_t unix_ms_inicial = 1'700'000'000'000);

    std::int64_t unix_ms() const override;
    std::chrono::steady_clock::time_point monotono() const override;
    void dormir(std::chrono::milliseconds cuanto) override;
    QCoro::Task<void> esperar(std::chrono::milliseconds cuanto) override;
    std::unique_ptr<Alarma> alarma(std::chrono::steady_clock::time_point cuando,
                                   std::function<void()> aviso) override;

    // Moves the system time and the monotonic time forward together, firing
    // every alarm that falls due on the way.
    void avanzar(std::chrono::milliseconds cuanto);
    // Sets the system time alone (a user changing the PC's clock).
    void fijar_unix_ms(std::int64_t ms);
    // Total time asked of dormir and esperar so far.
    std::chrono::milliseconds esperado() const;

    std::size_t alarmas_pendientes() const;
    // Alarms ever asked for: a code path that arms one per wait shows, by
    // this count, which wait it is in.
    std::size_t alarmas_creadas() const;
    // Time left until the earliest pending alarm.
    std::optional<std::chrono::milliseconds> falta_para_alarma() const;

private:
    struct Pendiente;

    std::atomic<std::int64_t> unix_ms_;
    std::atomic<std::int64_t> monotono_ms_{0};
    std::atomic<std::int64_t> esperado_ms_{0};
    // Guards the alarms, and the moves of time that fire them.
    mutable std::mutex alarmas_m_;
    std::vector<std::shared_ptr<Pendiente>> alarmas_;
    std::size_t creadas_ = 0;
};

// The clock in use by the whole process: the system clock unless a test
// swapped it.
Reloj& reloj();

// The system clock, for code that keeps its clock as a shared handle (so that
// tests can hand it a fake of its own).
std::shared_ptr<Reloj> reloj_sistema();

// Whole seconds since 1970-01-01 00:00 UTC from the process clock; 0 when the
// clock is set earlier than that.
std::uint64_t ahora_unix();

// Puts `nuevo` in use (nullptr: the system clock) and returns the previous one.
Reloj* usar_reloj(Reloj* nuevo);

// Swaps the process clock for the life of this object.
class RelojCambiado {
public:
    explicit RelojCambiado(Reloj& nuevo) : anterior_(usar_reloj(&nuevo)) {}
    ~RelojCambiado() { usar_reloj(anterior_); }
    RelojCambiado(const RelojCambiado&) = delete;
    RelojCambiado& operator=(const RelojCambiado&) = delete;

private:
    Reloj* anterior_;
};

}  // namespace plataforma
