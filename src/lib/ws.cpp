/*
 * Turns Qt's socket signals into reads a coroutine can await. The signals fill a state that queues
 * messages, records how the connection ended and resumes the waiting task; the reading loops then
 * look again at queue, end, silence and time limit, in that order, and suspend if nothing is
 * ready. The connection object is a handle on that state, and a read under way holds its own
 * reference, so it can outlive the handle. Nothing is locked: signals, alarms and calls must share
 * one thread.
 */
#include "lib/ws.hpp"

#include <QHostAddress>
#include <QMetaObject>
#include <QObject>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>
#include <coroutine>
#include <deque>
#include <utility>
#include <vector>

namespace lib::ws {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

bool direccion_permitida(std::string_view texto) {
    const QUrl url(QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size())), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return false;
    if (!url.userName().isEmpty() || !url.password().isEmpty()) return false;
    if (url.scheme() == QStringLiteral("wss")) return true;
#ifdef DAVID_DIRECCIONES_PRUEBA
    // Test builds: the fakes listen on loopback without TLS.
    if (url.scheme() == QStringLiteral("ws")) {
        const QHostAddress ip(url.host());
        return !ip.isNull() && ip.isLoopback();
    }
#endif
    return false;
}

struct ConexionWs::Estado {
    struct Mensaje {
        std::string texto;
    };

    std::shared_ptr<plataforma::Reloj> reloj;
    OpcionesWs opciones;
    // Owned by this state, though a raw pointer: the destructor hands it to deleteLater.
    QWebSocket* ws = nullptr;
    QObject contexto;  // queued wake-ups die with it
    std::vector<QMetaObject::Connection> conexiones;
    std::deque<std::string> cola;
    // Frames to send once the opening is done (enviar_al_abrir).
    std::vector<std::string> al_abrir;
    // Once set, no new message is accepted, but those already queued are still read before the end
    // is reported.
    std::optional<ErrorWs> fin;
    std::optional<std::uint16_t> codigo_cierre;
    bool abierta = false;
    std::uint64_t descartados = 0;
    // Where the silence count starts: creation, then the opening, then each message accepted.
    steady_clock::time_point ultimo{};
    // The one suspended task, or null. A second wait on the same state would overwrite the first,
    // which would then not be resumed.
    std::coroutine_handle<> esperando;

    Estado(std::shared_ptr<plataforma::Reloj> r, OpcionesWs o) : reloj(std::move(r)), opciones(o), ws(new QWebSocket) {
        ws->setMaxAllowedIncomingMessageSize(opciones.max_mensaje);
        ws->setMaxAllowedIncomingFrameSize(opciones.max_mensaje);
        ultimo = reloj->monotono();
        QWebSocket* s = ws;
        conexiones = {
            QObject::connect(s, &QWebSocket::connected,
                             [this] {
                                 abierta = true;
                                 ultimo = reloj->monotono();
                                 // The list is emptied first and `abierta` is already true, so
                                 // from here enviar_al_abrir sends directly instead of adding to
                                 // it. The waiter is woken last, after the kept frames have gone
                                 // out.
                                 for (const std::string& t : std::exchange(al_abrir, {}))
                                     ws->sendTextMessage(QString::fromStdString(t));
                                 if (ws->state() == QAbstractSocket::ConnectedState) ws->flush();
                                 despertar();
                             }),
            QObject::connect(s, &QWebSocket::textMessageReceived,
                             [this](const QString& t) { llega(t.toStdString()); }),
            QObject::connect(s, &QWebSocket::binaryMessageReceived,
                             [this](const QByteArray& b) { llega(b.toStdString()); }),
            // Qt reports a close frame from the peer only here, before the
            // disconnection; a link that just drops never emits it.
            QObject::connect(s, &QWebSocket::aboutToClose,
                             [this, s] {
                                 // Our own closing sets `fin` beforehand, so only a code that came
                                 // with the peer's close is kept, for `disconnected` to report.
                                 if (!fin && !codigo_cierre) codigo_cierre = static_cast<std::uint16_t>(s->closeCode());
                             }),
            QObject::connect(s, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                             [this, s](QAbstractSocket::SocketError e) {
                                 // The peer hanging up is an end of stream;
                                 // `disconnected` follows to say so.
                                 if (e == QAbstractSocket::RemoteHostClosedError && abierta) return;
                                 // Before the opening is done an error means the connection was
                                 // never made; afterwards it means a live one broke. The
                                 // `disconnected` that may follow changes nothing, as the end is
                                 // already recorded.
                                 terminar({abierta ? FalloWs::Cerrada : FalloWs::NoConecta, std::nullopt,
                                           s->errorString().toStdString()});
                             }),
            QObject::connect(s, &QWebSocket::disconnected,
                             [this] {
                                 terminar({abierta ? FalloWs::Cerrada : FalloWs::NoConecta, codigo_cierre, {}});
                             }),
        };
    }

    ~Estado() {
        // Cut before the abort, whose signals would otherwise call into a state that is being
        // destroyed.
        for (auto& c : conexiones) QObject::disconnect(c);
        // The socket may be inside one of its own signals right now.
        ws->abort();
        ws->deleteLater();
    }

    void llega(std::string texto) {
        if (fin) return;
        ultimo = reloj->monotono();
        // A limit of 0 counts as 1, so the newest message always finds room. With a limit of 2 and
        // A, B queued, the arrival of C drops A, leaves B, C and adds one to `descartados`.
        if (cola.size() >= std::max<std::size_t>(opciones.max_cola, 1)) {
            cola.pop_front();
            ++descartados;
        }
        cola.push_back(std::move(texto));
        despertar();
    }

    // The first end wins: a silence recorded just before an abort stays a silence, although the
    // abort then raises `disconnected`.
    void terminar(ErrorWs e) {
        if (fin) return;
        fin = std::move(e);
        despertar();
    }

    // The handle is taken out before resuming, so a signal and an alarm for the same wait cannot
    // resume the task twice.
    void despertar() {
        // Last thing done: the resumed task may drop this state.
        if (auto h = std::exchange(esperando, nullptr)) h.resume();
    }

    // Resumes the reader from the event loop rather than from inside the
    // caller (a stop callback, say), which may not expect the reader to run
    // and drop the connection under it.
    void despertar_luego() {
        QMetaObject::invokeMethod(&contexto, [this] { despertar(); }, Qt::QueuedConnection);
    }

    std::optional<steady_clock::time_point> limite_silencio() const {
        if (!opciones.silencio) return std::nullopt;
        return ultimo + *opciones.silencio;
    }

    // Suspends the reader until a signal or the alarm calls despertar. It does not say which one
    // did, so callers must check the state again after each wait. They also hold a shared_ptr to
    // the state, which keeps this reference valid.
    struct Espera {
        Estado& e;
        steady_clock::time_point limite;
        std::unique_ptr<plataforma::Alarma> alarma;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) {
            e.esperando = h;
            Estado* estado = &e;
            alarma = e.reloj->alarma(limite, [estado] { estado->despertar(); });
        }
        void await_resume() noexcept {
            alarma.reset();
            e.esperando = nullptr;
        }
    };
    Espera esperar(steady_clock::time_point limite) { return Espera{*this, limite, nullptr}; }
};

ConexionWs::ConexionWs(std::shared_ptr<Estado> estado) : e_(std::move(estado)) {}
// Leaves the source without a state. Only the destructor checks for that, so a moved-from
// connection may just be destroyed or assigned to.
ConexionWs::ConexionWs(ConexionWs&&) noexcept = default;
ConexionWs& ConexionWs::operator=(ConexionWs&&) noexcept = default;
ConexionWs::~ConexionWs() {
    if (!e_) return;  // moved from
    // A reader still waiting keeps the state alive: it must see the end.
    if (!e_->fin) e_->fin = ErrorWs{FalloWs::Propia, std::nullopt, {}};
    // `fin` must be set by now: the abort's own signals would otherwise record a broken link and
    // resume the reader from inside this destructor.
    e_->ws->abort();
    if (e_->esperando) e_->despertar_luego();
}

QCoro::Task<ResultadoWs<std::string>> ConexionWs::recibir(milliseconds limite) {
    // Keeps the state alive while suspended, even if the connection object is moved or destroyed
    // meanwhile.
    std::shared_ptr<Estado> e = e_;
    const auto hasta = e->reloj->monotono() + limite;
    for (;;) {
        // Looked at before `fin`, so messages that came in ahead of the end are not lost.
        if (!e->cola.empty()) {
            std::string m = std::move(e->cola.front());
            e->cola.pop_front();
            co_return m;
        }
        if (e->fin) co_return falla(*e->fin);
        const auto ahora = e->reloj->monotono();
        const auto silencio = e->limite_silencio();
        if (silencio && ahora >= *silencio) {
            // Nobody is waiting at this point, so this only records the end; the next turn of the
            // loop returns it.
            e->terminar({FalloWs::Silencio, std::nullopt, {}});
            e->ws->abort();
            continue;
        }
        if (ahora >= hasta) co_return falla(ErrorWs{FalloWs::Tiempo, std::nullopt, {}});
        // Sleeps until the nearer limit. With the last message at second 0, a silence of 15 s and
        // a 60 s read begun at second 5, the limits are 15 and 65: it wakes at 15 and ends the
        // connection as silent.
        co_await e->esperar(silencio ? std::min(hasta, *silencio) : hasta);
    }
}

namespace {

// Waits for whichever of two connections wakes first (a message, an end, a
// close of ours) or for the alarm.
struct EsperaDos {
    ConexionWs::Estado& a;
    ConexionWs::Estado& b;
    steady_clock::time_point limite;
    std::unique_ptr<plataforma::Alarma> alarma;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h);
    void await_resume() noexcept;
};

}  // namespace

// The same handle goes into both states, so a signal on either one resumes the task. A single
// alarm, run through the first, covers the time limit.
void EsperaDos::await_suspend(std::coroutine_handle<> h) {
    a.esperando = h;
    b.esperando = h;
    ConexionWs::Estado* e = &a;
    alarma = a.reloj->alarma(limite, [e] { e->despertar(); });
}

void EsperaDos::await_resume() noexcept {
    alarma.reset();
    // The state that woke us has cleared its own handle, but the other still holds it; left there,
    // its next signal would resume a task that is no longer suspended here.
    a.esperando = nullptr;
    b.esperando = nullptr;
}

QCoro::Task<ConexionWs::DeUna> ConexionWs::recibir_con(ConexionWs& otra, milliseconds limite) {
    std::shared_ptr<Estado> a = e_;
    std::shared_ptr<Estado> b = otra.e_;
    // Both connections are measured against this one's clock, so the other's last-message time
    // must come from the same clock.
    const auto hasta = a->reloj->monotono() + limite;
    for (;;) {
        if (!a->cola.empty()) {
            std::string m = std::move(a->cola.front());
            a->cola.pop_front();
            co_return DeUna{false, std::move(m)};
        }
        if (!b->cola.empty()) {
            std::string m = std::move(b->cola.front());
            b->cola.pop_front();
            co_return DeUna{true, std::move(m)};
        }
        // Reached only with both queues empty: an ended connection does not hide messages waiting
        // in the other.
        if (a->fin) co_return DeUna{false, falla(*a->fin)};
        if (b->fin) co_return DeUna{true, falla(*b->fin)};
        const auto ahora = a->reloj->monotono();
        const auto silencio_a = a->limite_silencio();
        const auto silencio_b = b->limite_silencio();
        if (silencio_a && ahora >= *silencio_a) {
            // Ends the silent connection alone; the other stays usable, and the next turn reports
            // this end as its owner's.
            a->terminar({FalloWs::Silencio, std::nullopt, {}});
            a->ws->abort();
            continue;
        }
        if (silencio_b && ahora >= *silencio_b) {
            b->terminar({FalloWs::Silencio, std::nullopt, {}});
            b->ws->abort();
            continue;
        }
        if (ahora >= hasta) co_return DeUna{false, falla(ErrorWs{FalloWs::Tiempo, std::nullopt, {}})};
        // The earliest of up to three limits: with the caller's at second 60 and silences due at
        // 12 and 30, it wakes at 12.
        auto limite_espera = hasta;
        if (silencio_a) limite_espera = std::min(limite_espera, *silencio_a);
        if (silencio_b) limite_espera = std::min(limite_espera, *silencio_b);
        co_await EsperaDos{*a, *b, limite_espera, nullptr};
    }
}

ResultadoWs<void> ConexionWs::enviar(std::string_view texto) {
    if (e_->fin) return falla(*e_->fin);
    if (e_->ws->state() != QAbstractSocket::ConnectedState) return falla(ErrorWs{FalloWs::Envio, std::nullopt, {}});
    const QString t = QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
    const qint64 enviados = e_->ws->sendTextMessage(t);
    // The socket counts UTF-8 bytes while a QString counts UTF-16 units, so the text is converted
    // back to compare: "ñ" is one unit but two bytes. A mismatch fails this send without marking
    // the connection as ended.
    if (enviados != static_cast<qint64>(t.toUtf8().size()))
        return falla(ErrorWs{FalloWs::Envio, std::nullopt, e_->ws->errorString().toStdString()});
    e_->ws->flush();
    return Nada{};
}

// While still opening, success means only that the frame was kept; if the opening fails, it is
// dropped with the state.
ResultadoWs<void> ConexionWs::enviar_al_abrir(std::string texto) {
    if (e_->fin) return falla(*e_->fin);
    if (e_->abierta) return enviar(texto);
    e_->al_abrir.push_back(std::move(texto));
    return Nada{};
}

// Does not wake a suspended reader: it keeps the alarm it has and applies the new limit the next
// time its loop runs.
void ConexionWs::fijar_silencio(std::optional<milliseconds> silencio) { e_->opciones.silencio = silencio; }

void ConexionWs::cerrar(std::uint16_t codigo) {
    // Recorded before touching the socket, so the signals of our own closing are not taken for the
    // peer's. An earlier end is left as it was.
    if (!e_->fin) e_->fin = ErrorWs{FalloWs::Propia, std::nullopt, {}};
    if (e_->ws->state() == QAbstractSocket::ConnectedState)
        e_->ws->close(static_cast<QWebSocketProtocol::CloseCode>(codigo));
    else
        e_->ws->abort();
    // Setting `fin` directly bypasses the wake-up in terminar, so a waiting reader has to be woken
    // here.
    if (e_->esperando) e_->despertar_luego();
}

// May already hold an end while queued messages remain to be read.
std::optional<ErrorWs> ConexionWs::terminada() const { return e_->fin; }
std::uint64_t ConexionWs::descartados() const { return e_->descartados; }
// Before the first message this is the time of the opening, or of creation if not yet open.
steady_clock::time_point ConexionWs::ultimo_mensaje() const { return e_->ultimo; }

QCoro::Task<ResultadoWs<ConexionWs>> conectar(std::string url, OpcionesWs opciones,
                                              std::shared_ptr<plataforma::Reloj> reloj) {
    if (!direccion_permitida(url)) co_return falla(ErrorWs{FalloWs::Direccion, std::nullopt, {}});
    auto e = std::make_shared<ConexionWs::Estado>(reloj, opciones);
    const auto limite = reloj->monotono() + opciones.limite_conexion;
    e->ws->open(QUrl(QString::fromStdString(url)));
    for (;;) {
        // Tested before `abierta`, so a link that opened and ended before this check counts as a
        // failure. Each early return drops the last reference, and the destructor aborts the
        // socket.
        if (e->fin) co_return falla(*e->fin);
        if (e->abierta) break;
        if (reloj->monotono() >= limite) co_return falla(ErrorWs{FalloWs::Tiempo, std::nullopt, {}});
        co_await e->esperar(limite);
    }
    co_return ConexionWs(std::move(e));
}

ConexionWs abrir(std::string url, OpcionesWs opciones, std::shared_ptr<plataforma::Reloj> reloj) {
    auto e = std::make_shared<ConexionWs::Estado>(std::move(reloj), opciones);
    // A refused address still yields a connection, already ended, so the caller learns of it from
    // its first read. `limite_conexion` plays no part here: without a silence limit, only the
    // reads' own limits bound the wait.
    if (!direccion_permitida(url)) e->fin = ErrorWs{FalloWs::Direccion, std::nullopt, {}};
    else e->ws->open(QUrl(QString::fromStdString(url)));
    return ConexionWs(std::move(e));
}

}  // namespace lib::ws
