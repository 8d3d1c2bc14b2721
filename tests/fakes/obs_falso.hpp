#pragma once
// A scriptable obs-websocket 5 server on loopback, for what the real OBS
// cannot be made to do on demand: refusals, silence, odd shapes, events in
// the middle of a request, pings, close codes, dropped connections, and
// request counting. It speaks the WebSocket wire format itself (not through
// QWebSocketServer) so that tests can send empty close frames, pings and raw
// bytes, or never finish the opening. Tests drive it on their event loop
// with the helpers of soporte/tarea.hpp.

#include <QByteArray>
#include <QObject>
#include <QTcpServer>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "obs/error.hpp"

class QTcpSocket;

namespace prueba {

using nlohmann::json;

// ---- the fake OBS ----------------------------------------------------------

// One request the fake received (inside a batch or on its own).
struct Pedido {
    std::string tipo;
    std::optional<json> datos;  // requestData, when sent
    std::string id;
    bool en_lote = false;
};

// What a handler answers.
struct Respuesta {
    enum class Clase { Exito, Rechazo, Nada, Cruda } clase = Clase::Exito;
    std::optional<json> datos{};       // Exito: responseData (absent: none sent)
    std::uint64_t codigo = 0;          // Rechazo
    std::optional<std::string> comentario{};
    json estado_crudo{};               // Cruda: the requestStatus sent as is
    std::chrono::milliseconds demora{0};  // wall-clock delay before answering

    static Respuesta ok(json datos) { return {Clase::Exito, std::move(datos)}; }
    static Respuesta ok_sin_datos() { return {Clase::Exito, std::nullopt}; }
    static Respuesta rechazo(std::uint64_t codigo, std::optional<std::string> comentario) {
        Respuesta r{Clase::Rechazo};
        r.codigo = codigo;
        r.comentario = std::move(comentario);
        return r;
    }
    // No answer now; the test may answer later with SesionFalsa::responder.
    static Respuesta nada() { return {Clase::Nada}; }
    static Respuesta con_estado(json estado) {
        Respuesta r{Clase::Cruda};
        r.estado_crudo = std::move(estado);
        return r;
    }
};

class ObsFalso;

// The server's side of one client connection.
class SesionFalsa : public QObject {
public:
    SesionFalsa(ObsFalso& servidor, QTcpSocket* socket);
    ~SesionFalsa() override;

    void enviar(const json& mensaje);                 // one text frame
    void enviar_texto(const QByteArray& crudo);        // a text frame holding anything
    void enviar_binario(const QByteArray& datos);
    void ping(const QByteArray& datos = "p");
    void pong(const QByteArray& datos = "p");
    void evento(const std::string& tipo, json datos = json::object());
    void responder(const Pedido& pedido, const Respuesta& respuesta);  // a single request's answer
    // A close frame: with a status, or empty when `codigo` is absent.
    void cerrar(std::optional<std::uint16_t> codigo, const QByteArray& motivo = {});
    // The TCP connection ends without a close frame.
    void cortar();

    bool abierta() const;
    // Pongs the client sent (answers to our pings).
    int pongs_recibidos() const { return pongs_; }
    // Close frames the client sent, with their status when they had one.
    const std::vector<std::optional<std::uint16_t>>& cierres_recibidos() const { return cierres_; }

private:
    void leer();
    bool procesar_apertura();
    void procesar_trama(int opcode, const QByteArray& carga);
    void al_mensaje(const QByteArray& texto);
    void trama(int opcode, const QByteArray& carga);

    ObsFalso& s_;
    QTcpSocket* socket_;
    QByteArray buffer_;
    bool abierta_ = false;
    QByteArray fragmentos_;
    int opcode_fragmentado_ = 0;
    int pongs_ = 0;
    std::vector<std::optional<std::uint16_t>> cierres_;
};

class ObsFalso {
public:
    struct Opciones {
        // Asks for a password in the Hello and checks the Identify's answer;
        // a wrong one ends the session with close code 4009, as OBS does.
        std::optional<std::string> contrasena{};
        enum class Apertura {
            Normal,
            Silencio,  // accepts TCP, never answers the WebSocket upgrade
            Rechazo,   // answers the upgrade with HTTP 404
        } apertura = Apertura::Normal;
        bool enviar_hello = true;
        // The Hello's "d" in place of the usual one; or a whole raw text frame.
        std::optional<json> hello_d{};
        std::optional<QByteArray> hello_crudo{};
        std::string version = "5.1.0";
        // Unknown request types are answered with OBS's refusal 204; with
        // `estricto` they also fail the test.
        bool estricto = true;
    };

    ObsFalso();
    explicit ObsFalso(Opciones opciones);
    ~ObsFalso();

    std::string url() const;
    std::uint16_t puerto() const;

    using Manejador = std::function<Respuesta(SesionFalsa&, const Pedido&)>;
    void al_pedir(const std::string& tipo, Manejador manejador);
    // The answer to every request type without a handler of its own (an OBS
    // in memory behind the wire); unset, such a request is unscripted.
    void al_pedir_lo_demas(Manejador manejador) { lo_demas_ = std::move(manejador); }
    void responder(const std::string& tipo, json datos);
    void rechazar(const std::string& tipo, std::uint64_t codigo, std::string comentario);
    // What to do with the Identify (the default checks the password and sends
    // Identified). Replace it to answer something else or nothing.
    std::function<void(SesionFalsa&, const json& identify)> al_identificarse;

    const std::vector<Pedido>& pedidos() const { return pedidos_; }
    std::vector<std::string> tipos_pedidos() const;
    // Every text message received, Identify included, parsed as JSON.
    const std::vector<json>& recibidos() const { return recibidos_; }
    // Batches received (op 8), whole.
    const std::vector<json>& lotes() const { return lotes_; }
    // Forgets what was logged so far (long runs, whose logs would grow).
    void olvidar() {
        pedidos_.clear();
        recibidos_.clear();
        lotes_.clear();
    }
    // The latest session, or null.
    SesionFalsa* sesion() const;
    int sesiones() const { return static_cast<int>(sesiones_.size()); }
    int conexiones_tcp() const { return conexiones_tcp_; }
    const Opciones& opciones() const { return op_; }

    // Fixed so that tests can check the answer to it.
    static constexpr const char* CHALLENGE = "+IxH4CnCiqpX1rM9scsNynZzbOe4KhDeYcTNS3PDaeY=";
    static constexpr const char* SALT = "lM1GncleQOaCu9lT1yeUZhFYnqhsLLP1G5lAGo3ixaI=";

private:
    friend class SesionFalsa;
    void identificar_por_defecto(SesionFalsa& s, const json& identify);
    void atender(SesionFalsa& s, const json& mensaje);
    json hello() const;

    Opciones op_;
    QTcpServer servidor_;
    std::map<std::string, Manejador> manejadores_;
    Manejador lo_demas_;
    std::vector<Pedido> pedidos_;
    std::vector<json> recibidos_;
    std::vector<json> lotes_;
    std::vector<std::unique_ptr<SesionFalsa>> sesiones_;
    std::vector<QTcpSocket*> silenciosos_;
    int conexiones_tcp_ = 0;
};

}  // namespace prueba

namespace obs {
// Readable failures in gtest output.
inline std::ostream& operator<<(std::ostream& o, const ErrorObs& e) {
    return o << "ErrorObs{" << static_cast<int>(e.tipo) << ", \"" << e.mensaje << "\"}";
}
}  // namespace obs
