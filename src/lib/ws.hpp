#pragma once
// One WebSocket connection to an outside peer that pushes messages to us
// (Twitch's EventSub and its chat), beside OBS's own client. The connection
// moves bytes and applies limits; what the messages mean belongs to each
// peer's own protocol file.
//
//     auto c = co_await lib::ws::conectar(url, {.silencio = 15s});
//     if (!c) ...;                       // c.error().tipo says why
//     auto m = co_await c->recibir(60s); // the next text message
//
// Limits:
//   - the opening (TCP, TLS and the upgrade) has its own time limit;
//   - the silence limit: when the peer sends no message for that long, the
//     connection counts as dead. Ping and Pong frames are the transport's own
//     business (Qt answers a Ping by itself) and do NOT count as traffic: a
//     peer whose keepalive messages stopped is dead even while its pings go on;
//   - the incoming queue is bounded: past `max_cola` unread messages the
//     oldest is dropped and counted, so a flooding peer cannot grow memory.
//
// Addresses: wss:// only. Builds with tests may also open plain ws:// to a
// loopback address (their fakes listen there); a release build cannot.
//
// Everything here runs on the back-end thread. One task reads a connection at
// a time; `cerrar` may come from anywhere on that thread (a stop handle's
// callback, for instance) and wakes the reader.

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/base/resultado.hpp"
#include "plataforma/reloj.hpp"

namespace lib::ws {

enum class FalloWs {
    Direccion,  // not an address this build may open
    NoConecta,  // refused, TLS or upgrade failed, or the link broke while opening
    Tiempo,     // the opening, or the caller's own wait, ran out
    Silencio,   // no message from the peer within the silence limit
    Cerrada,    // the peer closed (with `codigo` when it sent one) or the link broke
    Propia,     // we closed it ourselves
    Envio,      // a message could not be handed to the socket
};

struct ErrorWs {
    FalloWs tipo = FalloWs::Cerrada;
    // The close frame's status, when the peer sent one.
    std::optional<std::uint16_t> codigo;
    // The socket's own words (English, from Qt), for the error log only:
    // never shown to the streamer, and never an address.
    std::string detalle;
};

struct OpcionesWs {
    std::chrono::milliseconds limite_conexion{10'000};
    // None: the peer may stay quiet for ever.
    std::optional<std::chrono::milliseconds> silencio;
    std::size_t max_cola = 1024;
    std::int64_t max_mensaje = 1 << 20;
};

template <class T>
using ResultadoWs = Resultado<T, ErrorWs>;

// Whether `url` may be opened by this build (see the top of this file).
bool direccion_permitida(std::string_view url);

class ConexionWs {
public:
    struct Estado;

    explicit ConexionWs(std::shared_ptr<Estado> estado);
    ConexionWs(ConexionWs&&) noexcept;
    ConexionWs& operator=(ConexionWs&&) noexcept;
    ConexionWs(const ConexionWs&) = delete;
    ConexionWs& operator=(const ConexionWs&) = delete;
    // Drops the socket without a close frame; `cerrar` is the orderly end.
    ~ConexionWs();

    // The next message (text, or binary as its bytes), waiting until
    // now + limite. The end of the connection stays: every later read gives
    // the same error. A caller's own limit running out (FalloWs::Tiempo)
    // leaves the connection as it was.
    QCoro::Task<ResultadoWs<std::string>> recibir(std::chrono::milliseconds limite);

    // The next message of this connection or of `otra`, whichever comes
    // first (this one's when both have one): while a peer moves us to a new
    // connection, the old one is read until the new one takes over. The end
    // of either is reported as its own; the caller's limit running out is
    // reported as this connection's.
    struct DeUna {
        bool de_otra = false;
        ResultadoWs<std::string> r;
    };
    QCoro::Task<DeUna> recibir_con(ConexionWs& otra, std::chrono::milliseconds limite);

    // One text frame.
    ResultadoWs<void> enviar(std::string_view texto);
    // One text frame now when the connection is open, or, for one still
    // opening (abrir), as soon as its opening is done, in the order given.
    // Fails like `enviar` on a connection that ended.
    ResultadoWs<void> enviar_al_abrir(std::string texto);

    // Changes the silence limit; the count runs from the last message.
    void fijar_silencio(std::optional<std::chrono::milliseconds> silencio);

    // A close frame with `codigo`, then the socket is let go. A reader
    // waiting now, and every later read, gets FalloWs::Propia. Never fails.
    void cerrar(std::uint16_t codigo = 1000);

    // Nothing while the connection lives; once it ended, how.
    std::optional<ErrorWs> terminada() const;

    // Messages dropped because the queue was full.
    std::uint64_t descartados() const;

    // When the last message arrived (the clock's monotonic time).
    std::chrono::steady_clock::time_point ultimo_mensaje() const;

private:
    std::shared_ptr<Estado> e_;
};

// Opens `url` within the opening limit.
QCoro::Task<ResultadoWs<ConexionWs>> conectar(std::string url, OpcionesWs opciones = {},
                                              std::shared_ptr<plataforma::Reloj> reloj = plataforma::reloj_sistema());

// Starts opening `url` and answers at once, for a caller that goes on reading
// another connection meanwhile (recibir_con): reads of this one wait for the
// opening, whose failure is the connection's end (FalloWs::NoConecta, or
// FalloWs::Direccion for an address this build may not open). Its opening
// limit is the silence limit, counted from now.
ConexionWs abrir(std::string url, OpcionesWs opciones = {},
                 std::shared_ptr<plataforma::Reloj> reloj = plataforma::reloj_sistema());

}  // namespace lib::ws
