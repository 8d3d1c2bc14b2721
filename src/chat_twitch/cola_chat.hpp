#pragma once
// The autoclip watcher's chat queue: room for 256 messages, in arrival order.
// The autoclip chat reader offers without ever waiting (a full or closed
// queue drops the message); the watcher takes what is there between its
// reads of OBS. The watcher's end closes the queue, and the reader, finding
// it closed, ends by itself.
//
// Both ends live on the back-end thread.

#include <cstddef>
#include <memory>
#include <optional>

#include "chat_twitch/registro.hpp"

namespace chat_twitch {

inline constexpr std::size_t CAPACIDAD_COLA_CHAT = 256;

namespace detalle {
struct EstadoColaChat;
}

class EmisorChat {
public:
    explicit EmisorChat(std::shared_ptr<detalle::EstadoColaChat> cola);
    EmisorChat(EmisorChat&&) noexcept = default;
    EmisorChat& operator=(EmisorChat&&) noexcept;
    EmisorChat(const EmisorChat&) = delete;
    EmisorChat& operator=(const EmisorChat&) = delete;
    ~EmisorChat();

    // False (and the message is dropped) when the queue is full or closed.
    bool ofrecer(MensajeChat mensaje);
    bool cerrada() const;

private:
    void soltar();
    std::shared_ptr<detalle::EstadoColaChat> cola_;
};

class ReceptorChat {
public:
    explicit ReceptorChat(std::shared_ptr<detalle::EstadoColaChat> cola);
    ReceptorChat(ReceptorChat&&) noexcept = default;
    ReceptorChat& operator=(ReceptorChat&&) noexcept;
    ReceptorChat(const ReceptorChat&) = delete;
    ReceptorChat& operator=(const ReceptorChat&) = delete;
    // Closes the queue.
    ~ReceptorChat();

    // The oldest message, without waiting.
    std::optional<MensajeChat> tomar();
    // No sender is left and nothing is queued: this source is over.
    bool acabada() const;
    std::size_t pendientes() const;
    void cerrar();

private:
    std::shared_ptr<detalle::EstadoColaChat> cola_;
};

struct ColaChat {
    EmisorChat emisor;
    ReceptorChat receptor;
};
ColaChat nueva_cola_chat(std::size_t capacidad = CAPACIDAD_COLA_CHAT);

}  // namespace chat_twitch
