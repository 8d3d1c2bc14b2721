#pragma once
// The obs-websocket client: one live session with OBS over a WebSocket, its
// time limits, and OBS's own server settings. The client moves bytes and
// applies limits; what the messages mean is obs/protocolo.hpp, and the
// handshake, requests and batches are obs/peticion.hpp.
//
// Everything here runs on the back-end thread. A ClienteObs has one owner at a
// time and is used by one task at a time (the shared one only under the
// connection lock of EstadoObs).

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "obs/error.hpp"
#include "plataforma/reloj.hpp"

namespace obs {

class Flujo;  // the open WebSocket and what it delivered (cliente.cpp)

class ClienteObs {
public:
    static constexpr std::size_t MAX_EVENTOS = 512;

    explicit ClienteObs(std::unique_ptr<Flujo> flujo);
    ClienteObs(ClienteObs&&) noexcept;
    ClienteObs& operator=(ClienteObs&&) noexcept;
    ClienteObs(const ClienteObs&) = delete;
    ClienteObs& operator=(const ClienteObs&) = delete;
    // Discarding a session drops its socket without a close frame;
    // cliente::cerrar is the orderly end.
    ~ClienteObs();

    // obs-websocket version from the Hello; empty when OBS sent none.
    std::string version;
    // Requests made on this connection; the next id is "david-<contador+1>".
    std::uint64_t contador = 0;

    // Events (op 5) that arrived while a request waited, oldest first; never
    // more than MAX_EVENTOS, the oldest dropped first.
    const std::deque<nlohmann::json>& eventos() const { return eventos_; }
    void guardar_evento(nlohmann::json evento);
    // Takes the oldest event out of the ring (the numbering of the rest is
    // unchanged). For a reader that handles every event, as the autoclip does.
    std::optional<nlohmann::json> sacar_evento();
    // Events kept since the connection opened, those the ring dropped
    // included: the last one in the ring is number `eventos_guardados()`.
    std::uint64_t eventos_guardados() const { return guardados_; }

    // Nothing while the socket is open; once OBS closed it or it broke, the
    // error every later read will give. Known without sending anything.
    std::optional<ErrorObs> cerrada() const;

    // When OBS last sent a message on this session, readable without the
    // connection (a look at whether OBS still talks while a long command holds
    // it). Null only for a moved-from session.
    std::shared_ptr<const std::chrono::steady_clock::time_point> latido() const;

    // Whether OBS runs on this machine: the connection's far end is a
    // loopback address or one of this machine's own. Only then do the paths
    // OBS names point into this machine's disk.
    bool en_esta_maquina() const;

    Flujo& flujo() { return *flujo_; }
    plataforma::Reloj& reloj();

private:
    std::unique_ptr<Flujo> flujo_;
    std::deque<nlohmann::json> eventos_;
    std::uint64_t guardados_ = 0;
};

// OBS's own WebSocket server settings, from its configuration file.
struct AjustesServidorObs {
    std::uint16_t puerto = 4455;
    std::optional<std::string> contrasena;

    bool operator==(const AjustesServidorObs&) const = default;
};

namespace cliente {

inline constexpr std::chrono::milliseconds LIMITE_APERTURA{4000};

// Opens the WebSocket (4 s), then runs the handshake without an event mask.
QCoro::Task<ResultadoObs<ClienteObs>> conectar(std::string url, std::optional<std::string> contrasena,
                                               std::shared_ptr<plataforma::Reloj> reloj = plataforma::reloj_sistema());

// Only the WebSocket opening (4 s); the caller runs the handshake itself, for
// instance with an event mask.
QCoro::Task<ResultadoObs<ClienteObs>> abrir(std::string url,
                                            std::shared_ptr<plataforma::Reloj> reloj = plataforma::reloj_sistema());

// Sends one compact JSON text frame. No time limit of its own.
ResultadoObs<void> enviar(ClienteObs& cliente, const nlohmann::json& mensaje);
// The same for a message already written as compact JSON text.
ResultadoObs<void> enviar_texto(ClienteObs& cliente, const std::string& texto);

// The next JSON message, waiting until now + limite (the deadline does not
// move). Binary, ping and pong frames are skipped.
QCoro::Task<ResultadoObs<nlohmann::json>> recibir(ClienteObs& cliente, std::chrono::milliseconds limite);

// Close frame without status, then the connection is dropped. Never fails.
void cerrar(ClienteObs cliente);

// The password of the connection that is now the live one (none when it
// needs none): hidden from every log and from the model for as long as no
// other connection takes its place, however many are tried meanwhile.
void ocultar_contrasena_en_uso(const std::optional<std::string>& contrasena);

// OBS's WebSocket server settings under APPDATA (or HOME/.config)/obs-studio:
// the port and password when the server is switched on. They are read from
// obs-websocket's own config.json (OBS 30 and later) or, without that file,
// from the [OBSWebSocket] section of OBS's global.ini (OBS 28 and 29). A
// password found is remembered as a secret.
std::optional<AjustesServidorObs> leer_config_obs();

// The same from config.json's text (tests and callers that already read it).
std::optional<AjustesServidorObs> leer_config_obs_de(const std::string& texto);

// The same from global.ini's text (UTF-8, with or without a byte order mark).
std::optional<AjustesServidorObs> leer_global_ini_de(std::string_view texto);

}  // namespace cliente
}  // namespace obs
