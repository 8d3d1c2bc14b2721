#pragma once
// The Stream Deck local channel: the server that owns the pipe and accepts
// the plugin's connections, and one handler per connection that reads request
// lines, checks them and answers each with one reply line.
//
// Beyond the line rules of protocolo.hpp the channel guards its token:
// - a stop cuts every connection it accepted, so a new token or a switch-off
//   revokes at once what the old token opened;
// - wrong tokens are braked across the whole process, not only per
//   connection: after three in a row every check waits out a back-off that
//   doubles up to a minute, so reconnecting does not buy more guesses;
// - only clients of the current user get in (the platform door checks them).

#include <QCoroTask>

#include <QLocalSocket>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "streamdeck/protocolo.hpp"

namespace streamdeck {

// Wrong tokens of the whole process. From the third in a row, checks are
// refused unseen for 1 s, then 2, 4… at most 60 s after each further one; a
// right token outside a back-off starts the count again.
class FrenoTokens {
public:
    bool frenado(std::chrono::steady_clock::time_point ahora) const { return ahora < hasta_; }
    void fallo(std::chrono::steady_clock::time_point ahora);
    void acierto() { seguidos_ = 0; }
    std::uint32_t seguidos() const { return seguidos_; }

private:
    std::uint32_t seguidos_ = 0;
    std::chrono::steady_clock::time_point hasta_{};
};

// How the channel hears its stop, without knowing the feature's slot:
// whether it was already asked, and a way to be called once when it comes
// (dropping the returned token cancels the call).
struct SenalParada {
    std::function<bool()> pedida;
    std::function<std::shared_ptr<void>(std::function<void()>)> al_parar;
};

struct OpcionesCanal {
    std::string nombre = std::string(NOMBRE_TUBERIA);
    std::shared_ptr<FrenoTokens> freno = std::make_shared<FrenoTokens>();
    Reloj reloj = [] { return std::chrono::steady_clock::now(); };
    // Called once the pipe is taken (true) or could not be (false).
    std::function<void(bool)> al_abrir;
    // A reply that the client does not take within this time closes its
    // connection.
    std::chrono::milliseconds plazo_escritura{5000};
};

// Runs until the stop, or until the pipe cannot be taken or served. Every
// connection it accepted is cut when it ends.
QCoro::Task<void> servidor(std::shared_ptr<const std::string> token, EjecutorDeck ejecutor, SenalParada parada,
                           OpcionesCanal opciones = {});

// The open connections of one server run.
class Conexiones;

// Serves one connection until the client closes it, a read or a write fails,
// a too-long line or the third wrong token is answered, or the run is cut.
QCoro::Task<void> atender(std::unique_ptr<QLocalSocket> socket, std::shared_ptr<const std::string> token,
                          EjecutorDeck ejecutor, std::shared_ptr<Conexiones> conexiones, OpcionesCanal opciones);

// Writes one whole reply line; false when it could not be written in time.
QCoro::Task<bool> responder(QLocalSocket& socket, RespuestaDeck respuesta,
                            std::chrono::milliseconds plazo = std::chrono::milliseconds(5000));

}  // namespace streamdeck
