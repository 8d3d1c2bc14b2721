#pragma once
// A scriptable model proxy on loopback, speaking plain HTTP/1.1: it answers
// POST /messages (or any path) with what the test scripts, in order: a plain
// answer with a status and a body, or an event stream sent as chunks whose
// boundaries the test chooses, with a delay before the head or between
// chunks, a hang after the last chunk, or a cut mid-stream. Every request is
// recorded with its headers and body.
//
// The builders make the event streams of a text reply and of a tool-use reply
// whose input JSON comes in N fragments, in the wire format of the Messages
// streaming API as the service really sends it: "event: ping" records between
// events, every tool input opened by an empty fragment (a call without
// arguments sends only that one), thinking closed by its signature_delta,
// error events after the 200 head, retry-after on 429 and 529.

#include <QObject>
#include <QTcpServer>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fakes/nube/nube_falsa.hpp"

class QTcpSocket;

namespace prueba {

struct GuionModelo {
    enum class Fin {
        Completo,     // the body ends properly
        Colgar,       // after the last chunk, silence; the connection stays open
        Cortar,       // the last chunk is cut short and the connection closes
        Cerrar,       // after the last whole chunk the connection closes, without the closing chunk
        SinCabecera,  // the request is read and never answered
    };
    int estado = 200;
    std::vector<std::pair<std::string, std::string>> cabeceras{{"Content-Type", "text/event-stream"}};
    std::vector<std::string> trozos;  // the body, each piece written on its own
    bool por_trozos = true;           // chunked transfer; else Content-Length
    std::chrono::milliseconds demora{0};
    std::chrono::milliseconds entre{0};
    Fin fin = Fin::Completo;

    // An event stream cut into pieces of `tam` bytes (0: one piece).
    static GuionModelo flujo(std::string_view eventos, std::size_t tam = 0);
    // A plain answer with a Content-Length.
    static GuionModelo simple(int estado, std::string cuerpo, std::string tipo = "application/json");
    // A 429 or 529 with the API's error body, `retry-after` in seconds when
    // given, and `error.details.error_code` when `codigo` is not empty (the
    // spend limit: "enforced_spend_limit_reached", sent without retry-after).
    static GuionModelo limite(int estado, std::optional<int> reintentar, const std::string& codigo = "");
};

// "event: <type>\ndata: <compact JSON>\n\n".
std::string evento(const nlohmann::json& datos);
// Every "\n" as "\r\n".
std::string con_crlf(std::string_view texto);
// Pieces of `tam` bytes (the last may be shorter).
std::vector<std::string> trocear(std::string_view texto, std::size_t tam);
// Cut at the given positions (ascending).
std::vector<std::string> cortar_en(std::string_view texto, const std::vector<std::size_t>& posiciones);

// message_start … message_stop for a reply with one text block, its text in
// `fragmentos` deltas.
std::string respuesta_texto(const std::string& modelo, const std::string& texto, std::uint64_t entrada = 10,
                            std::uint64_t salida = 5, std::size_t fragmentos = 1);
// A reply with a short text block, then a tool_use block whose input JSON
// arrives in `fragmentos` input_json_delta events; stop reason "tool_use".
std::string respuesta_herramienta(const std::string& modelo, const std::string& id, const std::string& nombre,
                                  const nlohmann::json& entrada, std::size_t fragmentos);

// One tool call of a scripted reply; `entrada` may be any JSON value, so a
// test can send an input that is not an object.
struct LlamadaGuion {
    std::string id;
    std::string nombre;
    nlohmann::json entrada;
};
// A reply with an optional text block, then one tool_use block per call
// (input sent whole), stop reason "tool_use"; `entrada`/`salida` as usage.
std::string respuesta_herramientas(const std::string& modelo, const std::string& texto,
                                   const std::vector<LlamadaGuion>& llamadas, std::uint64_t entrada = 100,
                                   std::uint64_t salida = 40);
// "event: ping" with its data, as the API sends it between any two events.
std::string ping();
// An error event as the API sends it after the 200 head, mid-stream.
std::string error_en_flujo(const std::string& tipo, const std::string& mensaje);
// A thinking block (thinking deltas, one signature_delta, stop), then one
// tool_use block per call; message_start without usage, as with thinking on.
std::string respuesta_pensada(const std::string& modelo, const std::string& pensamiento, const std::string& firma,
                              const std::vector<LlamadaGuion>& llamadas);
// A text block, then a tool_use block whose input stops at `entrada_a_medias`,
// stop reason "max_tokens".
std::string respuesta_cortada(const std::string& modelo, const std::string& texto, const std::string& id,
                              const std::string& nombre, const std::string& entrada_a_medias);
// A text reply ending with the given stop reason ("refusal", …).
std::string respuesta_con_fin(const std::string& modelo, const std::string& texto, const std::string& razon);

class ModeloFalso : public QObject {
public:
    ModeloFalso();
    ~ModeloFalso() override;

    // "http://127.0.0.1:<port>".
    std::string base() const;

    // Scripts the next answers, in order; once they run out the last one
    // given repeats. Nothing scripted: 404.
    void guion(GuionModelo g);

    // Picks the answer from the request itself (for requests that arrive
    // together, in no fixed order); none falls back to the scripted queue.
    using Eleccion = std::function<std::optional<GuionModelo>(const PedidoHttp&)>;
    void elegir(Eleccion e) { elegir_ = std::move(e); }

    const std::vector<PedidoHttp>& pedidos() const { return pedidos_; }
    // Body pieces written so far, over all connections.
    std::size_t trozos_enviados() const { return trozos_enviados_; }

private:
    void atender(QTcpSocket* socket);
    void responder(QTcpSocket* socket, GuionModelo g);
    void escribir_trozo(QTcpSocket* socket, std::shared_ptr<GuionModelo> g, std::size_t i);

    QTcpServer servidor_;
    std::deque<GuionModelo> guiones_;
    std::optional<GuionModelo> ultimo_;
    Eleccion elegir_;
    std::vector<PedidoHttp> pedidos_;
    std::size_t trozos_enviados_ = 0;
};

}  // namespace prueba
