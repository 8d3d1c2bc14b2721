#pragma once
// Twitch's chat over WebSocket, on loopback, answering the anonymous login as
// Twitch does: `CAP * ACK` to the capability request, the welcome numerics
// (001–004, 375, 372, 376) after NICK, and after JOIN the JOIN echo, the
// NAMES list (353, 366) and the room's state; each frame ends its lines with
// CR LF. A channel may be played as one that never answers the JOIN (Twitch
// accepts it silently) or as a suspended one (a NOTICE with
// `msg_channel_suspended`). With a clock, it sends `PING :tmi.twitch.tv` on
// every connection at a period, as Twitch keeps its sockets alive. The test
// sends chat lines, PINGs, RECONNECT, closes and cuts; every frame the client
// sent is in the connection's log.

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fakes/ws_falso.hpp"
#include "plataforma/reloj.hpp"

namespace prueba {

class ChatFalso {
public:
    struct Opciones {
        bool contestar_entrada = true;  // false: silence after the login lines
        bool rechazar_entrada = false;  // NOTICE "Login authentication failed", then close
    };
    ChatFalso();
    explicit ChatFalso(Opciones op);
    ~ChatFalso();

    std::string url() const { return servidor.url("/"); }

    // Lines to the latest connection, in one frame (CR LF after each).
    void enviar(const std::vector<std::string>& lineas);
    void enviar_a(ConexionFalsa& c, const std::vector<std::string>& lineas);
    // JOINs answered so far, over all connections.
    int unidas() const { return unidas_; }

    // Channels (without "#") whose JOIN gets no answer at all, and channels
    // Twitch has suspended.
    std::set<std::string> mudos;
    std::set<std::string> suspendidos;
    // PING every `periodo` on `reloj` to each open connection.
    void pings(std::shared_ptr<plataforma::Reloj> reloj, std::chrono::milliseconds periodo);
    int pings_enviados() const { return pings_; }

    ServidorWs servidor;

private:
    void armar_ping();

    Opciones op_;
    int unidas_ = 0;
    int pings_ = 0;
    std::shared_ptr<plataforma::Reloj> reloj_;
    std::chrono::milliseconds periodo_{0};
    std::unique_ptr<plataforma::Alarma> alarma_;
};

}  // namespace prueba
