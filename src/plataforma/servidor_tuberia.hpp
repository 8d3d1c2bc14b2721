#pragma once
// A local pipe server that only the current user's programs can reach, as one
// interface on both systems. Windows: instances of \\.\pipe\<nombre> made by
// tuberia_segura (current user only, first instance, remote clients refused),
// each client's user checked on the pipe. Elsewhere: a QLocalServer whose socket
// lies in the user's private runtime folder (0700), each client's peer
// credentials checked. A client of another user is closed unseen.
//
// Runs on the thread that opened it; the callbacks come on that thread.

#include <QLocalSocket>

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

// Takes the name. Fails with Ocupada when another server holds it.
lib::Resultado<std::unique_ptr<ServidorTuberia>, ErrorServidorTuberia> abrir_servidor_tuberia(std::string_view nombre);

// Where a client finds the server `nombre` (what ServidorTuberia::ruta gives).
lib::Resultado<std::string> ruta_servidor_tuberia(std::string_view nombre);

}  // namespace plataforma
