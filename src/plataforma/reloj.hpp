#pragma once
// Time and waits behind one interface, so tests of polling loops and time
// limits run on a fake clock instead of the wall clock.
//
//     plataforma::RelojFalso falso;
//     plataforma::RelojCambiado cambio(falso);   // process-wide until scope ends
//     falso.avanzar(std::chrono::seconds(5));

#include <QCoroTask>

#include <atomic>
#include <chrono>
#include <cstdint>

namespace plataforma {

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

    // Whole seconds since 1970, rounded down (so -0.5 s is -1).
    std::int64_t unix_s() const;
};

class RelojSistema final : public Reloj {
public:
    std::int64_t unix_ms() const override;
    std::chrono::steady_clock::time_point monotono() const override;
    void dormir(std::chrono::milliseconds cuanto) override;
    QCoro::Task<void> esperar(std::chrono::milliseconds cuanto) override;
};

// A clock that moves only when told. Sleeping and waiting advance it by the
// amount asked for and return at once (waiting still lets the event loop turn
// once, so events queued meanwhile are delivered). Safe to use from several
// threads.
class RelojFalso final : public Reloj {
public:
    explicit RelojFalso(std::int64_t unix_ms_inicial = 1'700'000'000'000);

    std::int64_t unix_ms() const override;
    std::chrono::steady_clock::time_point monotono() const override;
    void dormir(std::chrono::milliseconds cuanto) override;
    QCoro::Task<void> esperar(std::chrono::milliseconds cuanto) override;

    // Moves the system time and the monotonic time forward together.
    void avanzar(std::chrono::milliseconds cuanto);
    // Sets the system time alone (a user changing the PC's clock).
    void fijar_unix_ms(std::int64_t ms);
    // Total time asked of dormir and esperar so far.
    std::chrono::milliseconds esperado() const;

private:
    std::atomic<std::int64_t> unix_ms_;
    std::atomic<std::int64_t> monotono_ms_{0};
    std::atomic<std::int64_t> esperado_ms_{0};
};

// The clock in use by the whole process: the system clock unless a test
// swapped it.
Reloj& reloj();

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
