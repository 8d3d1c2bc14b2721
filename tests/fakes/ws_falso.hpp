#pragma once
// A WebSocket server on loopback for the fakes of peers that push messages
// (Twitch's EventSub and chat): it accepts connections, lets the test or the
// fake on top script what each one sends (frames, pings, delays, a close with
// a status, a cut without one), and keeps a log of what each received.
// It runs on the test's event loop (soporte/tarea.hpp spins it).
//
//     prueba::ServidorWs s;
//     s.al_abrir = [](prueba::ConexionFalsa& c) { c.enviar(R"({"hola":1})"); };
//     s.al_recibir = [](prueba::ConexionFalsa& c, const std::string& t) { ... };
//     auto url = s.url("/ws");   // ws://127.0.0.1:<port>/ws

#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWebSocket;
class QWebSocketServer;

namespace prueba {

class ServidorWs;

// The server's side of one client connection. Lives as long as its server.
class ConexionFalsa {
public:
    ConexionFalsa(ServidorWs& servidor, QWebSocket* socket, int numero);
    ~ConexionFalsa();
    ConexionFalsa(const ConexionFalsa&) = delete;
    ConexionFalsa& operator=(const ConexionFalsa&) = delete;

    // 1 for the server's first connection, then 2, 3…
    int numero() const { return numero_; }
    // Path and query of the upgrade request ("/ws?x=1").
    const std::string& ruta() const { return ruta_; }

    // A text frame, now or after `demora` on the wall clock. Frames keep
    // the order of the calls whatever their delays (each waits for the
    // one before it).
    void enviar(std::string texto, std::chrono::milliseconds demora = std::chrono::milliseconds(0));
    void enviar_binario(QByteArray datos);
    void ping(QByteArray datos = "p");
    // A close frame with this status, then the connection ends.
    void cerrar(std::uint16_t codigo, std::string motivo = {});
    // The TCP connection ends without a close frame.
    void cortar();

    bool abierta() const;
    // Text and binary messages the client sent, in order.
    const std::vector<std::string>& recibidos() const { return recibidos_; }
    // Pongs the client sent back (answers to our pings).
    int pongs() const { return pongs_; }
    // The status of the client's close frame, when it sent one.
    std::optional<std::uint16_t> cierre_del_cliente() const { return cierre_cliente_; }

private:
    friend class ServidorWs;
    void programar(std::function<void()> paso, std::chrono::milliseconds demora);
    void siguiente();

    ServidorWs& s_;
    QPointer<QWebSocket> socket_;
    int numero_;
    std::string ruta_;
    std::vector<std::string> recibidos_;
    int pongs_ = 0;
    std::optional<std::uint16_t> cierre_cliente_;
    // Scripted sends waiting their turn.
    struct Paso {
        std::function<void()> hacer;
        std::chrono::milliseconds demora;
    };
    std::vector<Paso> pendientes_;
    bool en_marcha_ = false;
    std::unique_ptr<QObject> contexto_;
    std::vector<QMetaObject::Connection> conexiones_;
};

class ServidorWs {
public:
    ServidorWs();
    ~ServidorWs();
    ServidorWs(const ServidorWs&) = delete;
    ServidorWs& operator=(const ServidorWs&) = delete;

    std::uint16_t puerto() const;
    // ws://127.0.0.1:<port><ruta>
    std::string url(std::string_view ruta = "/") const;

    // Each new connection, once its upgrade is done.
    std::function<void(ConexionFalsa&)> al_abrir;
    // Each text or binary message a client sent (already in the log).
    std::function<void(ConexionFalsa&, const std::string&)> al_recibir;
    // A connection ended, whoever ended it.
    std::function<void(ConexionFalsa&)> al_cerrar;

    // Every connection so far, open or not, oldest first.
    std::vector<ConexionFalsa*> conexiones() const;
    ConexionFalsa& ultima() const;
    std::size_t abiertas() const;

    // While paused, TCP connections are left in the backlog with no upgrade
    // answer: the client's opening never finishes.
    void pausar();
    void reanudar();

private:
    friend class ConexionFalsa;
    void nueva();

    std::unique_ptr<QWebSocketServer> servidor_;
    std::vector<std::unique_ptr<ConexionFalsa>> conexiones_;
};

}  // namespace prueba
