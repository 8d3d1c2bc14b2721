#pragma once
// The alerts queue between the Twitch readers and the alert loop: room for 64
// alerts, in arrival order. Producers offer without ever waiting (a full or
// closed queue drops the alert and says so); the loop waits for the next alert
// or for its stop, whichever comes first.
//
// The queue closes when the loop lets its receiving end go: what is still in
// it is discarded and every producer, finding it closed, ends by itself. For
// the loop it ends when every sending end is gone and it is empty.
//
// All ends live on the back-end thread; a waiting loop is woken from its
// event loop, never from inside a producer's call.

#include <QCoroTask>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "obs/alertas/tipos.hpp"
#include "obs/parada.hpp"

namespace obs::alertas {

inline constexpr std::size_t CAPACIDAD_COLA = 64;

namespace detalle {
struct EstadoCola;
}

class EmisorAlertas {
public:
    explicit EmisorAlertas(std::shared_ptr<detalle::EstadoCola> cola);
    EmisorAlertas(EmisorAlertas&&) noexcept = default;
    EmisorAlertas& operator=(EmisorAlertas&& otro) noexcept;
    EmisorAlertas(const EmisorAlertas&) = delete;
    EmisorAlertas& operator=(const EmisorAlertas&) = delete;
    ~EmisorAlertas();

    // Puts the alert at the end without waiting; false (and the alert is
    // dropped) when the queue is full or closed.
    bool ofrecer(Alerta alerta);
    bool cerrada() const;

private:
    void soltar();
    std::shared_ptr<detalle::EstadoCola> cola_;
};

// What the loop's wait gives: the next alert, the queue's end (no sender is
// left and it is empty), or the stop.
struct FinCola {};
struct Parado {};
using Siguiente = std::variant<Alerta, FinCola, Parado>;

class ReceptorAlertas {
public:
    explicit ReceptorAlertas(std::shared_ptr<detalle::EstadoCola> cola);
    ReceptorAlertas(ReceptorAlertas&&) noexcept = default;
    ReceptorAlertas& operator=(ReceptorAlertas&&) noexcept = delete;
    ReceptorAlertas(const ReceptorAlertas&) = delete;
    ReceptorAlertas& operator=(const ReceptorAlertas&) = delete;
    // Closes the queue and discards what it still holds.
    ~ReceptorAlertas();

    // The next alert or the end, or the stop when it comes first. When both
    // are ready either may be given.
    QCoro::Task<Siguiente> siguiente(const Escucha& parada);

    // Without waiting: an alert when one is queued.
    std::optional<Alerta> tomar();

    void cerrar();
    std::size_t pendientes() const;

private:
    std::shared_ptr<detalle::EstadoCola> cola_;
};

// A new queue with two sending ends (the chat reader's and the follower
// listener's) and its one receiving end.
struct ColaNueva {
    EmisorAlertas chat;
    EmisorAlertas seguidores;
    ReceptorAlertas receptor;
};
ColaNueva nueva_cola(std::size_t capacidad = CAPACIDAD_COLA);

}  // namespace obs::alertas
