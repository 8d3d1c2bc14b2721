#pragma once
// A local pipe server that only the current user's programs can reach, as one
// interface on both systems. Windows: instances of \\.\pipe\<nombre> made by
// tuberia_segura (current user only, first instance, remote clients refused).
// Elsewhere: a QLocalServer whose socket lies in the user's private runtime
// folder (0700), each client's peer credentials checked as it connects. On
// both, the server's user of a client is told by cliente_tuberia_es_del_usuario
// once its first bytes are in; a client of another user is closed unseen.
//
// Runs on the thread that opened it; the callbacks come on that thread.

#include <QLocalSocket>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "lib/base/resultado.hpp"

namespace plataforma {

enum class FalloServidorTuberia {
    Ocupada,  // another process (or a connection of an earlier run) holds the name
    Otro,     // any other failure; the text says which
};

struct ErrorServidorTuberia {
    FalloServidorTuberia tipo = FalloServidorTuberia::Otro;
    std::string texto;
};

class ServidorTuberia {
public:
    using Nueva = std::function<void(std::unique_ptr<QLocalSocket>)>;
    using Fin = std::function<void()>;

    virtual ~ServidorTuberia() = default;

    // Where clients connect: \\.\pipe\<nombre>, or the socket's path.
    virtual std::string ruta() const = 0;
    // Starts accepting: `nueva` gets every connected client of this user, in
    // order; `fin` is called once when the server can accept no more (the
    // wait failed or the next instance could not be made). Call once.
    virtual void escuchar(Nueva nueva, Fin fin) = 0;
    // Stops accepting; clients already handed over are not touched. No
    // callback comes after it.
    virtual void cerrar() = 0;
};

// Whether the client at the other end of `cliente` (handed over by a
// ServidorTuberia) runs as the current user. Asked once the client's first
// bytes have arrived and before any of them is used or answered: Windows
// tells a pipe client's identity only after the server has read from the
// pipe (ERROR_CANNOT_IMPERSONATE before), and this refuses to tell it before
// on every system alike. False when it cannot be told.
bool cliente_tuberia_es_del_usuario(const QLocalSocket& cliente);

// The id of the process at the other end of `cliente`, 0 when it cannot be
// told. For telling apart who opens connections, not who may.
std::uint64_t proceso_del_cliente(const QLocalSocket& cliente);

// Takes the name. Fails with Ocupada when another server holds it.
lib::Resultado<std::unique_ptr<ServidorTuberia>, ErrorServidorTuberia> abrir_servidor_tuberia(std::string_view nombre);

// Where a client finds the server `nombre` (what ServidorTuberia::ruta gives).
lib::Resultado<std::string> ruta_servidor_tuberia(std::string_view nombre);

}  // namespace plataforma
