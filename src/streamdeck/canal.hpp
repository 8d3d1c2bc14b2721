#pragma once
// The Stream Deck local channel: the server that owns the pipe and accepts
// the plugin's connections, and one handler per connection that reads request
// lines, checks them and answers each with one reply line.
//
// Beyond the line rules of protocolo.hpp the channel guards its token and
// itself:
// - a stop cuts every connection it accepted, so a new token or a switch-off
//   revokes at once what the old token opened;
// - a wrong token brakes the connection that sent it, and only that one: its
//   next token check is refused unseen for 1 s, then 2 s, and the third wrong
//   token closes it. Another connection that shows the right token is served
//   meanwhile, so a stranger's guesses never keep the plugin out (the plugin
//   never sends a wrong token: it sends none before the greeting proved that
//   the server holds the one it has);
// - at most MAXIMO_CONEXIONES connections at a time. Until a connection has
//   shown the right token, each of its lines (the greeting first) must come
//   within `plazo_linea`, and any line once begun must end within it; a
//   connection that lags is dropped without an answer. A new connection
//   beyond the cap takes the place of the oldest one that has not shown the
//   token, taken from the process that holds most such connections, or is
//   closed when every open one has. A process that opens connections faster
//   than the plugin ever does is slowed (FrenoAperturas: its new ones are
//   closed at once), so that a flood of connections, however it churns,
//   never pushes out the plugin's connection before it shows the token;
// - only clients of the current user get in: the platform door checks the
//   client's user once its first bytes are in, before anything is read or
//   answered.
//
// While a connection that showed the right token is open, the plugin counts
// as connected (presencia.hpp).

#include <QCoroTask>

#include <QLocalSocket>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "streamdeck/protocolo.hpp"

namespace streamdeck {

// Connections open at once.
inline constexpr std::size_t MAXIMO_CONEXIONES = 16;
// Key actions of one connection running at once: each line is answered as
// its action ends, so a key pressed while a clip waits for OBS is not held
// behind it. Past this many, a press waits its turn, in the order the presses
// came, and starts as soon as a running one ends; past ACCIONES_EN_ESPERA
// waiting, a press is refused as too fast.
inline constexpr std::size_t ACCIONES_EN_CURSO = 8;
inline constexpr std::size_t ACCIONES_EN_ESPERA = RITMO_MAXIMO;

// The wrong tokens of one connection: after each one its token checks are
// refused unseen for 1 s, then 2, 4… (at most 60 s). Never reset: the count
// ends with the connection.
class FrenoTokens {
public:
    bool frenado(std::chrono::steady_clock::time_point ahora) const { return ahora < hasta_; }
    void fallo(std::chrono::steady_clock::time_point ahora);
    std::uint32_t fallos() const { return fallos_; }

private:
    std::uint32_t fallos_ = 0;
    std::chrono::steady_clock::time_point hasta_{};
};

// New connections of one process: APERTURAS_SEGUIDAS at once, then one
// more each APERTURA_CADA (the plugin opens one and keeps it; a process far
// beyond that is flooding). Read on the channel's clock.
inline constexpr std::size_t APERTURAS_SEGUIDAS = 8;
inline constexpr std::chrono::milliseconds APERTURA_CADA{500};

class FrenoAperturas {
public:
    // Whether one more connection may open now, counting it when it may.
    bool admitir(std::chrono::steady_clock::time_point ahora);
    // Whether the whole allowance is back (nothing opened lately).
    bool entera(std::chrono::steady_clock::time_point ahora) const;

private:
    void rellenar(std::chrono::steady_clock::time_point ahora);
    std::size_t disponibles_ = APERTURAS_SEGUIDAS;
    std::optional<std::chrono::steady_clock::time_point> desde_;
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
    Reloj reloj = [] { return std::chrono::steady_clock::now(); };
    // Called once the pipe is taken (true) or could not be (false).
    std::function<void(bool)> al_abrir;
    // A reply that the client does not take within this time closes its
    // connection.
    std::chrono::milliseconds plazo_escritura{5000};
    // See above: the time a line may take.
    std::chrono::milliseconds plazo_linea{5000};
    std::size_t maximo_conexiones = MAXIMO_CONEXIONES;
};

// Runs until the stop, or until the pipe cannot be taken or served. Every
// connection it accepted is cut when it ends.
QCoro::Task<void> servidor(std::shared_ptr<const std::string> token, EjecutorDeck ejecutor, SenalParada parada,
                           OpcionesCanal opciones = {});

// The open connections of one server run.
class Conexiones;

// Serves one connection until the client closes it, a read or a write fails,
// a too-long line or the third wrong token is answered, a line lags, or the
// run is cut. Each key's action runs on its own and its reply goes out when
// it ends, in whatever order the actions end; they start in the order the
// presses came.
QCoro::Task<void> atender(std::unique_ptr<QLocalSocket> socket, std::shared_ptr<const std::string> token,
                          EjecutorDeck ejecutor, std::shared_ptr<Conexiones> conexiones, OpcionesCanal opciones);

// Writes one whole reply line; false when it could not be written in time.
QCoro::Task<bool> responder(QLocalSocket& socket, RespuestaDeck respuesta,
                            std::chrono::milliseconds plazo = std::chrono::milliseconds(5000));

}  // namespace streamdeck
