/*
 * Takes a local name, waits for clients on it and hands each one over as a QLocalSocket the
 * receiver owns. abrir_servidor_tuberia claims the name and returns a server that delivers nobody
 * until escuchar supplies the callbacks. With QLocalServer, its signal drives a loop that empties
 * the queue of clients and checks each one's user. On Windows, esperar and conectado take turns:
 * one starts an overlapped wait, the other delivers the client and starts the next. There the user
 * is checked only by cliente_tuberia_es_del_usuario, which the receiver has to call.
 */
#include "plataforma/servidor_tuberia.hpp"

#include <QLocalServer>

#ifdef _WIN32
#include <QWinEventNotifier>
#include <windows.h>
#endif

#include "plataforma/datos.hpp"
#include "plataforma/tuberia_segura.hpp"

namespace plataforma {

#ifndef _WIN32

namespace {

// A null servidor_ means not open: escuchar and cerrar then do nothing.
class ServidorLocal final : public ServidorTuberia {
public:
    explicit ServidorLocal(std::string ruta) : ruta_(std::move(ruta)) {}
    ~ServidorLocal() override { cerrar(); }

    lib::Resultado<void, ErrorServidorTuberia> abrir() {
        const QString ruta = QString::fromStdString(ruta_);
        // A socket file whose server answers is a live server: taken. One
        // nobody answers is left over from a run that ended without cleaning up.
        {
            QLocalSocket prueba;
            prueba.connectToServer(ruta);
            if (prueba.state() == QLocalSocket::ConnectedState || prueba.waitForConnected(0)) {
                // Nothing is sent: the live server just sees a client come and go.
                prueba.abort();
                return lib::falla(ErrorServidorTuberia{FalloServidorTuberia::Ocupada, "el nombre ya está en uso"});
            }
        }
        // Listening fails while a socket file exists, even a dead one. This must stay after the
        // probe, since removing a live server's file would make it unreachable to new clients.
        QLocalServer::removeServer(ruta);
        servidor_ = std::make_unique<QLocalServer>();
        // Has to be set before listen, which creates the socket file with these permissions.
        servidor_->setSocketOptions(QLocalServer::UserAccessOption);
        if (!servidor_->listen(ruta)) {
            const bool ocupada = servidor_->serverError() == QAbstractSocket::AddressInUseError;
            ErrorServidorTuberia e{ocupada ? FalloServidorTuberia::Ocupada : FalloServidorTuberia::Otro,
                                   servidor_->errorString().toStdString()};
            // The error text was copied into `e` first, because it belongs to the server destroyed
            // here.
            servidor_.reset();
            return lib::falla(std::move(e));
        }
        return {};
    }

    std::string ruta() const override { return ruta_; }

    void escuchar(Nueva nueva, Fin fin) override {
        if (!servidor_) return;
        // Clients announced before this connection are not announced again; they stay queued until
        // the next newConnection empties the queue.
        QObject::connect(servidor_.get(), &QLocalServer::newConnection, servidor_.get(),
                         [this, nueva = std::move(nueva)] {
                             // One signal may stand for several clients, so the queue is emptied.
                             // servidor_ is tested each round because `nueva` may have called
                             // cerrar.
                             while (servidor_ && servidor_->hasPendingConnections()) {
                                 QLocalSocket* s = servidor_->nextPendingConnection();
                                 if (!s) break;
                                 // The server is the socket's parent and would delete it on
                                 // closing; detached, the unique_ptr is its only owner.
                                 s->setParent(nullptr);
                                 std::unique_ptr<QLocalSocket> propio(s);
                                 if (!par_es_del_usuario(static_cast<std::intptr_t>(propio->socketDescriptor()))) {
                                     propio->abort();
                                     continue;
                                 }
                                 nueva(std::move(propio));
                             }
                         });
        (void)fin;  // a listening local socket has no failing wait of its own
    }

    void cerrar() override {
        if (!servidor_) return;
        // Signals are cut off before closing, so no callback can come from the close itself.
        servidor_->disconnect();
        servidor_->close();  // also takes the socket file away
        servidor_.reset();
    }

private:
    std::string ruta_;
    std::unique_ptr<QLocalServer> servidor_;
};

}  // namespace

bool cliente_tuberia_es_del_usuario(const QLocalSocket& cliente) {
    if (cliente.bytesAvailable() <= 0) return false;
    return par_es_del_usuario(static_cast<std::intptr_t>(cliente.socketDescriptor()));
}

std::uint64_t proceso_del_cliente(const QLocalSocket& cliente) {
    const auto pid = pid_del_par(static_cast<std::intptr_t>(cliente.socketDescriptor()));
    return pid ? static_cast<std::uint64_t>(*pid) : 0;
}

lib::Resultado<std::string> ruta_servidor_tuberia(std::string_view nombre) {
    auto carpeta = carpeta_ejecucion();
    if (!carpeta) return lib::falla(carpeta.error());
    return (*carpeta / std::string(nombre)).string();
}

lib::Resultado<std::unique_ptr<ServidorTuberia>, ErrorServidorTuberia> abrir_servidor_tuberia(std::string_view nombre) {
    auto ruta = ruta_servidor_tuberia(nombre);
    if (!ruta) return lib::falla(ErrorServidorTuberia{FalloServidorTuberia::Otro, ruta.error()});
    auto s = std::make_unique<ServidorLocal>(*ruta);
    if (auto abierto = s->abrir(); !abierto) return lib::falla(abierto.error());
    return std::unique_ptr<ServidorTuberia>(std::move(s));
}

#else

namespace {

// One waiting instance at a time: ConnectNamedPipe overlapped, its event
// watched by the event loop. A connected client is wrapped in a QLocalSocket
// and handed over; the next instance is made before that, so a second client
// always finds one. Its user is told later (cliente_tuberia_es_del_usuario),
// once the socket has read from it: Windows lets a server impersonate a pipe
// client only after a read.
class ServidorWindows final : public ServidorTuberia {
public:
    explicit ServidorWindows(std::string nombre) : nombre_(std::move(nombre)) {}
    ~ServidorWindows() override { cerrar(); }

    lib::Resultado<void, ErrorServidorTuberia> abrir() {
        auto h = crear_instancia_tuberia(nombre_, true);
        if (!h) {
            // Reads the error left by the failed creation, so no other system call may come
            // between the two. Access denied is how Windows answers when the first instance of a
            // name is asked for and the name already exists.
            const bool ocupada = GetLastError() == ERROR_ACCESS_DENIED || GetLastError() == ERROR_PIPE_BUSY;
            return lib::falla(ErrorServidorTuberia{ocupada ? FalloServidorTuberia::Ocupada : FalloServidorTuberia::Otro,
                                                   h.error()});
        }
        instancia_ = static_cast<HANDLE>(*h);
        // Manual reset, as overlapped operations expect, and not signalled at first; esperar
        // resets it before each wait.
        evento_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!evento_) {
            CloseHandle(instancia_);
            // Marks the instance as gone, so that cerrar, run by the destructor, does not close
            // the handle a second time.
            instancia_ = INVALID_HANDLE_VALUE;
            return lib::falla(ErrorServidorTuberia{FalloServidorTuberia::Otro, "no se pudo crear el evento de espera"});
        }
        return {};
    }

    std::string ruta() const override { return "\\\\.\\pipe\\" + nombre_; }

    // Needs a successful abrir, since the notifier watches its event. The callbacks are stored
    // before the wait starts because a wait that fails at once calls `fin` before this returns.
    void escuchar(Nueva nueva, Fin fin) override {
        nueva_ = std::move(nueva);
        fin_ = std::move(fin);
        notificador_ = std::make_unique<QWinEventNotifier>(evento_);
        QObject::connect(notificador_.get(), &QWinEventNotifier::activated, notificador_.get(), [this] { conectado(); });
        esperar();
    }

    void cerrar() override {
        // The notifier goes first, while the event it watches is still open.
        notificador_.reset();
        if (instancia_ != INVALID_HANDLE_VALUE) {
            CancelIoEx(instancia_, &solapado_);
            DWORD n = 0;
            // Cancelling only asks. The system may write to solapado_ until the operation ends, so
            // this blocks until it has, before the handles are closed.
            GetOverlappedResult(instancia_, &solapado_, &n, TRUE);
            CloseHandle(instancia_);
            instancia_ = INVALID_HANDLE_VALUE;
        }
        if (evento_) {
            CloseHandle(evento_);
            evento_ = nullptr;
        }
        nueva_ = {};
        fin_ = {};
    }

private:
    void esperar() {
        // Event and OVERLAPPED are reused, which is allowed only because the previous wait has
        // ended by now.
        ResetEvent(evento_);
        solapado_ = OVERLAPPED{};
        solapado_.hEvent = evento_;
        if (ConnectNamedPipe(instancia_, &solapado_)) {
            SetEvent(evento_);
            return;
        }
        const DWORD e = GetLastError();
        // A client that connected between the creation of the instance and this call completes no
        // wait, so nobody signals the event. Setting it by hand brings that client through
        // conectado like the others. ERROR_IO_PENDING is the usual case, where the system signals
        // it later.
        if (e == ERROR_PIPE_CONNECTED) SetEvent(evento_);
        else if (e != ERROR_IO_PENDING) terminar();
    }

    void conectado() {
        DWORD n = 0;
        if (!GetOverlappedResult(instancia_, &solapado_, &n, FALSE) && GetLastError() != ERROR_PIPE_CONNECTED) {
            terminar();
            return;
        }
        // From here the client's handle is apart from instancia_, so if the next instance fails,
        // cerrar does not touch it and it is closed exactly once, here.
        HANDLE cliente = instancia_;
        instancia_ = INVALID_HANDLE_VALUE;
        auto siguiente = crear_instancia_tuberia(nombre_, false);
        if (!siguiente) {
            CloseHandle(cliente);
            terminar();
            return;
        }
        instancia_ = static_cast<HANDLE>(*siguiente);
        auto socket = std::make_unique<QLocalSocket>();
        // On success the socket owns the handle and closes it; on failure it is still ours to
        // close.
        if (socket->setSocketDescriptor(reinterpret_cast<qintptr>(cliente))) nueva_(std::move(socket));
        else CloseHandle(cliente);
        // `nueva_` may have called cerrar, which leaves no instance to wait on.
        if (instancia_ != INVALID_HANDLE_VALUE) esperar();
    }

    void terminar() {
        // Moved out first because cerrar empties fin_; this also keeps it from being called twice.
        // It runs last, when the server is already closed, and no member is used after it.
        auto fin = std::move(fin_);
        cerrar();
        if (fin) fin();
    }

    std::string nombre_;
    // The two empty values differ because the calls do: CreateEventW reports failure with null,
    // while pipe handles use INVALID_HANDLE_VALUE.
    HANDLE instancia_ = INVALID_HANDLE_VALUE;
    HANDLE evento_ = nullptr;
    // The system writes here while a wait is pending, so the object must stay at its address until
    // cerrar has finished.
    OVERLAPPED solapado_{};
    std::unique_ptr<QWinEventNotifier> notificador_;
    Nueva nueva_;
    Fin fin_;
};

}  // namespace

lib::Resultado<std::string> ruta_servidor_tuberia(std::string_view nombre) {
    return "\\\\.\\pipe\\" + std::string(nombre);
}

bool cliente_tuberia_es_del_usuario(const QLocalSocket& cliente) {
    const qint64 leidos = cliente.bytesAvailable();
    if (leidos <= 0) return false;
    auto suyo = cliente_es_del_usuario(reinterpret_cast<void*>(cliente.socketDescriptor()),
                                       static_cast<std::size_t>(leidos));
    // A failed query counts the same as another user: both give false.
    return suyo && *suyo;
}

std::uint64_t proceso_del_cliente(const QLocalSocket& cliente) {
    ULONG pid = 0;
    if (!GetNamedPipeClientProcessId(reinterpret_cast<HANDLE>(cliente.socketDescriptor()), &pid)) return 0;
    return pid;
}

lib::Resultado<std::unique_ptr<ServidorTuberia>, ErrorServidorTuberia> abrir_servidor_tuberia(std::string_view nombre) {
    auto s = std::make_unique<ServidorWindows>(std::string(nombre));
    if (auto abierto = s->abrir(); !abierto) return lib::falla(abierto.error());
    return std::unique_ptr<ServidorTuberia>(std::move(s));
}

#endif

}  // namespace plataforma
