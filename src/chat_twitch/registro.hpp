#pragma once
// The Twitch chat as the program last saw it: the channel being read and its
// newest messages, kept for the life of the process behind one lock. The
// chat readers append to it; the agent's "chat" read shows it. It stays
// empty until a first message arrives, and a message of another channel
// starts it afresh for that channel.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace chat_twitch {

inline constexpr std::size_t MAXIMO_MENSAJES = 50;
inline constexpr std::size_t LARGO_TEXTO = 300;  // characters kept of each message

struct MensajeChat {
    std::uint64_t cuando = 0;  // Unix seconds at which it arrived
    std::string usuario;
    std::string texto;
    // The monotonic instant it arrived (plataforma::reloj()), for whoever
    // judges messages that waited in a queue by when they were written.
    std::optional<std::chrono::steady_clock::time_point> llegada;
};

// Appends one message of `canal` (the oldest goes past 50); the text is cut
// to 300 characters.
void apuntar_mensaje(const std::string& canal, MensajeChat mensaje);

// The text of the agent's chat read at `ahora` (Unix seconds), or none when
// no channel is being read.
std::optional<std::string> ultimos_mensajes(std::uint64_t ahora);

// Forgets the channel and its messages (a reader that stops, and the tests).
void vaciar_registro();

}  // namespace chat_twitch
