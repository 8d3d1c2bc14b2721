#pragma once
// Twitch's chat over WebSocket, on loopback: answers the anonymous login as
// Twitch does (the welcome numerics after NICK, the JOIN echo and ROOMSTATE
// after JOIN, each frame ending its lines with CR LF) and lets the test send
// chat lines, PINGs, RECONNECT, closes and cuts. Every frame the client sent
// is in the connection's log.

#include <string>
#include <vector>

#include "fakes/ws_falso.hpp"

namespace prueba {

class ChatFalso {
public:
    struct Opciones {
        bool contestar_entrada = true;  // false: silence after the login lines
        bool rechazar_entrada = false;  // NOTICE "Login authentication failed", then close
    };
    ChatFalso();
    explicit ChatFalso(Opciones op);

    std::string url() const { return servidor.url("/"); }

    // Lines to the latest connection, in one frame (CR LF after each).
    void enviar(const std::vector<std::string>& lineas);
    void enviar_a(ConexionFalsa& c, const std::vector<std::string>& lineas);
    // Whether the latest connection has joined (its JOIN was answered).
    int unidas() const { return unidas_; }

    ServidorWs servidor;

private:
    Opciones op_;
    int unidas_ = 0;
};

}  // namespace prueba
