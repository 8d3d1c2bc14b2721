#pragma once
// Time for the OBS link's limits (4 s to open, 4 s per handshake step, 10 s
// per answer). The client never asks the system clock or QTimer directly, so
// tests drive the limits with a manual clock instead of waiting them out.

#include <chrono>
#include <functional>
#include <memory>

namespace obs {

using Instante = std::chrono::steady_clock::time_point;
using Duracion = std::chrono::milliseconds;

// A pending wake-up; dropping it cancels it.
class Alarma {
public:
    virtual ~Alarma() = default;
};

class Reloj {
public:
    virtual ~Reloj() = default;
    virtual Instante ahora() const = 0;
    // Calls `aviso` once, on this thread's event loop, when `cuando` has come.
    virtual std::unique_ptr<Alarma> alarma(Instante cuando, std::function<void()> aviso) = 0;
};

// The steady clock with QTimer wake-ups (precise timers).
std::shared_ptr<Reloj> reloj_real();

}  // namespace obs
