/*
 * Wraps each accepted socket in a connection object whose Qt signals feed its message log, its
 * pong count and the server's callbacks. Outgoing actions share one queue per connection: an
 * undelayed step runs at once when nothing is ahead of it, otherwise timers run the steps one by
 * one. The sending steps look at the socket when they run, not when they are queued, so a message
 * due after the peer has left is dropped quietly.
 */
#include "fakes/ws_falso.hpp"

#include <QHostAddress>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <stdexcept>

#include "soporte/tarea.hpp"

namespace prueba {

ConexionFalsa::ConexionFalsa(ServidorWs& servidor, QWebSocket* socket, int numero)
    : s_(servidor), socket_(socket), numero_(numero), contexto_(std::make_unique<QObject>()) {
    const QUrl u = socket->requestUrl();
    ruta_ = u.path().toStdString();
    // The path comes out decoded but the query stays percent-encoded: "/a%20b?x=c%20d" is kept as
    // "/a b?x=c%20d".
    if (u.hasQuery()) ruta_ += "?" + u.query(QUrl::FullyEncoded).toStdString();
    auto recibido = [this](std::string t) {
        recibidos_.push_back(t);
        if (s_.al_recibir) s_.al_recibir(*this, t);
    };
    // No context object is given, so Qt won't drop these lambdas when this object dies; the
    // handles are kept for the destructor to disconnect.
    conexiones_ = {
        QObject::connect(socket, &QWebSocket::textMessageReceived,
                         [recibido](const QString& t) { recibido(t.toStdString()); }),
        QObject::connect(socket, &QWebSocket::binaryMessageReceived,
                         [recibido](const QByteArray& b) { recibido(b.toStdString()); }),
        QObject::connect(socket, &QWebSocket::pong, [this](quint64, const QByteArray&) { ++pongs_; }),
        QObject::connect(socket, &QWebSocket::aboutToClose,
                         [this] {
                             if (socket_ && !cierre_cliente_) cierre_cliente_ = static_cast<std::uint16_t>(socket_->closeCode());
                         }),
        QObject::connect(socket, &QWebSocket::disconnected,
                         [this] {
                             // A step already handed to a timer still fires, finds the socket
                             // closed, and then siguiente() sees the empty queue and clears
                             // en_marcha_.
                             pendientes_.clear();
                             if (s_.al_cerrar) s_.al_cerrar(*this);
                         }),
    };
}

ConexionFalsa::~ConexionFalsa() {
    // Disconnect first: abort() can emit disconnected, which would call al_cerrar with an object
    // being destroyed.
    for (auto& c : conexiones_) QObject::disconnect(c);
    if (socket_) {
        socket_->abort();
        socket_->deleteLater();
    }
}

bool ConexionFalsa::abierta() const { return socket_ && socket_->state() == QAbstractSocket::ConnectedState; }

void ConexionFalsa::programar(std::function<void()> paso, std::chrono::milliseconds demora) {
    // en_marcha_ is tested as well as the queue because the step waiting on a timer has already
    // left pendientes_.
    if (!en_marcha_ && pendientes_.empty() && demora.count() == 0) {
        paso();
        return;
    }
    // Delays add up: "a" after 50 ms, then "b" after 20 ms, sends "b" about 70 ms from the start.
    pendientes_.push_back({std::move(paso), demora});
    if (!en_marcha_) siguiente();
}

void ConexionFalsa::siguiente() {
    if (pendientes_.empty()) {
        en_marcha_ = false;
        return;
    }
    en_marcha_ = true;
    Paso p = std::move(pendientes_.front());
    pendientes_.erase(pendientes_.begin());
    // contexto_ dies with the connection and cancels the timer, so the captured `this` can't
    // dangle.
    QTimer::singleShot(p.demora, contexto_.get(), [this, hacer = std::move(p.hacer)] {
        hacer();
        // Only now is the next step taken, so anything hacer() itself queues goes behind those
        // already waiting.
        siguiente();
    });
}

void ConexionFalsa::enviar(std::string texto, std::chrono::milliseconds demora) {
    programar(
        [this, texto = std::move(texto)] {
            if (abierta()) socket_->sendTextMessage(QString::fromStdString(texto));
        },
        demora);
}

void ConexionFalsa::enviar_binario(QByteArray datos) {
    programar(
        [this, datos = std::move(datos)] {
            if (abierta()) socket_->sendBinaryMessage(datos);
        },
        std::chrono::milliseconds(0));
}

void ConexionFalsa::ping(QByteArray datos) {
    programar(
        [this, datos = std::move(datos)] {
            if (abierta()) socket_->ping(datos);
        },
        std::chrono::milliseconds(0));
}

void ConexionFalsa::cerrar(std::uint16_t codigo, std::string motivo) {
    programar(
        [this, codigo, motivo = std::move(motivo)] {
            if (abierta()) socket_->close(static_cast<QWebSocketProtocol::CloseCode>(codigo), QString::fromStdString(motivo));
        },
        std::chrono::milliseconds(0));
}

void ConexionFalsa::cortar() {
    programar(
        [this] {
            // Unlike the sends, this needs only a live socket, so it also ends one whose closing
            // handshake is unfinished.
            if (socket_) socket_->abort();
        },
        std::chrono::milliseconds(0));
}

ServidorWs::ServidorWs() {
    // Sockets made before the application's event loop exists never hear
    // of their connections.
    asegurar_aplicacion();
    servidor_ = std::make_unique<QWebSocketServer>(QStringLiteral("falso"), QWebSocketServer::NonSecureMode);
    // Port 0 lets the system pick a free port, which puerto() then reports.
    if (!servidor_->listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("ServidorWs: cannot listen on loopback");
    QObject::connect(servidor_.get(), &QWebSocketServer::newConnection, [this] { nueva(); });
}

ServidorWs::~ServidorWs() {
    servidor_->close();
    // The sockets are children of the QWebSocketServer, so the connections let go of them while it
    // still exists.
    conexiones_.clear();
}

std::uint16_t ServidorWs::puerto() const { return servidor_->serverPort(); }

std::string ServidorWs::url(std::string_view ruta) const {
    return "ws://127.0.0.1:" + std::to_string(puerto()) + std::string(ruta);
}

void ServidorWs::nueva() {
    // Drains all that is pending; each connection is stored before al_abrir runs, so ultima()
    // already works inside the callback.
    while (QWebSocket* s = servidor_->nextPendingConnection()) {
        conexiones_.push_back(std::make_unique<ConexionFalsa>(*this, s, static_cast<int>(conexiones_.size()) + 1));
        if (al_abrir) al_abrir(*conexiones_.back());
    }
}

// The pointers stay valid until the server is destroyed, since entries are held by unique_ptr and
// none is removed earlier.
std::vector<ConexionFalsa*> ServidorWs::conexiones() const {
    std::vector<ConexionFalsa*> v;
    for (auto& c : conexiones_) v.push_back(c.get());
    return v;
}

ConexionFalsa& ServidorWs::ultima() const {
    if (conexiones_.empty()) throw std::runtime_error("ServidorWs: no connection yet");
    return *conexiones_.back();
}

std::size_t ServidorWs::abiertas() const {
    std::size_t n = 0;
    for (auto& c : conexiones_) n += c->abierta() ? 1 : 0;
    return n;
}

void ServidorWs::pausar() { servidor_->pauseAccepting(); }
void ServidorWs::reanudar() { servidor_->resumeAccepting(); }

}  // namespace prueba
