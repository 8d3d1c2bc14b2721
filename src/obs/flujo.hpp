#pragma once
// Inside the client: the QWebSocket of one connection and what it delivered,
// in order, waiting for the task that reads it. Only cliente.cpp and
// peticion.cpp use this.

#include <QMetaObject>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plataforma/reloj.hpp"

class QWebSocket;

namespace obs {

struct Entrante {
    enum Tipo { Abierto, Texto, Cierre, Fallo } tipo;
    std::string texto;                    // Texto: the message; Fallo: the socket's error text
    std::optional<std::uint16_t> codigo;  // Cierre: the close frame's status, when a close frame came
};

class Flujo {
public:
    static constexpr qint64 MAX_MENSAJE = 256ll * 1024 * 1024;

    explicit Flujo(std::shared_ptr<plataforma::Reloj> reloj);
    Flujo(const Flujo&) = delete;
    Flujo& operator=(const Flujo&) = delete;
    ~Flujo();

    QWebSocket& ws() { return *ws_; }
    plataforma::Reloj& reloj() { return *reloj_; }
    std::shared_ptr<plataforma::Reloj> reloj_compartido() const { return reloj_; }

    // The next delivery, if one is waiting. The end of the stream (a close or
    // a failure) stays at the head: every later read sees it again.
    std::optional<Entrante> sacar();

    // co_await flujo.esperar(limite): until something is delivered or the
    // clock reaches `limite`, whichever is first.
    struct Espera {
        Flujo& f;
        std::chrono::steady_clock::time_point limite;
        std::unique_ptr<plataforma::Alarma> alarma;
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> h);
        void await_resume() noexcept { alarma.reset(); }
    };
    Espera esperar(std::chrono::steady_clock::time_point limite) { return Espera{*this, limite, nullptr}; }

    // When OBS last sent anything on this connection (the clock's monotonic
    // time); shared, so it can be looked at while another task holds the
    // connection.
    std::shared_ptr<const std::chrono::steady_clock::time_point> latido() const { return latido_; }

    // We are closing on purpose: our own close frame must not read as OBS's.
    void cerrando() { propio_ = true; }

    // How the stream ended (a close or a failure), as soon as the socket said
    // so, whether or not anyone has read that far yet; nothing while it lives.
    const std::optional<Entrante>& fin() const { return fin_; }

    // OBS writes the events a request causes and then its answer one by one,
    // with Nagle's algorithm on: every write after the first waits until we
    // acknowledge, so a delayed acknowledgement here (40 ms on Linux) would
    // hold the answer back. Called after each send and each message read.
    void acusar();

private:
    void llega(Entrante e);
    void despertar();

    std::shared_ptr<plataforma::Reloj> reloj_;
    std::shared_ptr<std::chrono::steady_clock::time_point> latido_ =
        std::make_shared<std::chrono::steady_clock::time_point>();
    QWebSocket* ws_;
    std::vector<QMetaObject::Connection> conexiones_;
    std::deque<Entrante> cola_;
    std::coroutine_handle<> esperando_;
    bool terminado_ = false;
    std::optional<Entrante> fin_;
    bool propio_ = false;
    int socket_ = -1;  // the QWebSocket's TCP socket, as last found
    // Qt reports a received close frame only as aboutToClose before the
    // disconnection, with its status in closeCode(); a connection that just
    // drops never emits it.
    std::optional<std::uint16_t> codigo_cierre_;
};

}  // namespace obs
