#pragma once
// Kernel knobs of one of our own TCP connections that Qt does not reach: the
// socket of a QWebSocket is not exposed, so it is found by its two ports.

#include <cstdint>

namespace plataforma {

// The descriptor of this process's TCP connection from `puerto_local` to
// `puerto_remoto`, or -1. `pista`, a descriptor found earlier, is checked
// first (descriptors are reused, so it is never trusted unchecked).
int socket_tcp(std::uint16_t puerto_local, std::uint16_t puerto_remoto, int pista = -1);

// Writes leave at once instead of waiting for the peer to acknowledge the
// previous ones (TCP_NODELAY). Does nothing for -1.
void sin_espera_al_enviar(int socket);

// Acknowledges at once what has arrived, and what arrives next, instead of
// delaying the acknowledgement (TCP_QUICKACK; the kernel goes back to delaying
// after a while, so call it again after each send and each read). A peer that
// keeps Nagle's algorithm on holds every small write until the previous one is
// acknowledged, and a delayed acknowledgement costs 40 ms on Linux. Does
// nothing for -1, or where the system has no such knob.
void acuse_inmediato(int socket);

}  // namespace plataforma
