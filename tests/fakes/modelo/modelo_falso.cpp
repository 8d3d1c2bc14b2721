/*
 * Plays a streaming model API over local HTTP. The free functions build reply bodies as
 * server-sent events, and the GuionModelo factories wrap a body with its status, headers and way
 * of being cut into pieces. ModeloFalso reads requests from each connection, records them, picks a
 * script and writes its pieces one by one. Scripts queued with guion are taken in order, so they
 * must be queued before the request they answer. Everything runs on Qt's event loop, through
 * socket signals and timers.
 */
#include "fakes/modelo/modelo_falso.hpp"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cctype>

namespace prueba {

using nlohmann::json;

// A tam of 0 means one piece with the whole text, even when it is empty. It is handled here
// because trocear needs a size above zero.
GuionModelo GuionModelo::flujo(std::string_view eventos, std::size_t tam) {
    GuionModelo g;
    g.trozos = tam == 0 ? std::vector<std::string>{std::string(eventos)} : trocear(eventos, tam);
    return g;
}

GuionModelo GuionModelo::simple(int estado, std::string cuerpo, std::string tipo) {
    GuionModelo g;
    g.estado = estado;
    g.cabeceras = {{"Content-Type", std::move(tipo)}, {"request-id", "req_011CV9Ebv6mAPLM4YvfvaUcx"}};
    g.trozos = {std::move(cuerpo)};
    // The body goes out with a Content-Length instead of chunked, as a plain reply and not a
    // stream.
    g.por_trozos = false;
    return g;
}

// Status 529 gives the overloaded error and any other status the rate limit one. The retry-after
// header and the details object appear only when the caller gives a value for them.
GuionModelo GuionModelo::limite(int estado, std::optional<int> reintentar, const std::string& codigo) {
    const bool saturado = estado == 529;
    json error = {{"type", saturado ? "overloaded_error" : "rate_limit_error"},
                  {"message", saturado ? "Overloaded" : "This request would exceed the rate limit for your organization."}};
    if (!codigo.empty()) error["details"] = {{"error_code", codigo}};
    GuionModelo g = simple(estado, json{{"type", "error"}, {"error", error}, {"request_id", "req_011CV9Ebv6mAPLM4YvfvaUcx"}}.dump());
    if (reintentar) g.cabeceras.emplace_back("retry-after", std::to_string(*reintentar));
    return g;
}

// The blank line at the end closes the event. dump() without indentation escapes line breaks
// inside strings, so the JSON always fits on its single data line.
std::string evento(const json& datos) {
    return "event: " + datos.value("type", std::string("x")) + "\ndata: " + datos.dump() + "\n\n";
}

std::string con_crlf(std::string_view texto) {
    std::string r;
    for (char c : texto) {
        if (c == '\n') r += "\r\n";
        else r.push_back(c);
    }
    return r;
}

// Cuts by bytes: 10 bytes with tam 4 give pieces of 4, 4 and 2. An empty text gives no pieces. tam
// must be above zero, since the loop advances by it.
std::vector<std::string> trocear(std::string_view texto, std::size_t tam) {
    std::vector<std::string> r;
    for (std::size_t i = 0; i < texto.size(); i += tam) r.emplace_back(texto.substr(i, tam));
    return r;
}

// Positions are byte offsets into the whole text, in ascending order and not past its end:
// "abcdef" with 2 and 4 gives "ab", "cd" and "ef". The rest after the last position is always
// added, even when empty.
std::vector<std::string> cortar_en(std::string_view texto, const std::vector<std::size_t>& posiciones) {
    std::vector<std::string> r;
    std::size_t desde = 0;
    for (std::size_t p : posiciones) {
        r.emplace_back(texto.substr(desde, p - desde));
        desde = p;
    }
    r.emplace_back(texto.substr(desde));
    return r;
}

namespace {

std::string inicio(const std::string& modelo, std::uint64_t entrada) {
    return evento({{"type", "message_start"},
                   {"message",
                    {{"id", "msg_1"}, {"type", "message"}, {"role", "assistant"}, {"content", json::array()},
                     {"model", modelo}, {"stop_reason", nullptr}, {"stop_sequence", nullptr},
                     {"usage", {{"input_tokens", entrada}, {"cache_creation_input_tokens", 0},
                                {"cache_read_input_tokens", 0}, {"output_tokens", 1}}}}}});
}

// A tool_use block as the API sends it: the start with input {}, then the
// input JSON in fragments, the first one empty; a call without arguments
// sends that one empty fragment and nothing else.
std::string bloque_herramienta(std::size_t i, const std::string& id, const std::string& nombre,
                               const std::vector<std::string>& fragmentos) {
    std::string s = evento({{"type", "content_block_start"},
                            {"index", i},
                            {"content_block", {{"type", "tool_use"}, {"id", id}, {"name", nombre}, {"input", json::object()}}}});
    s += evento({{"type", "content_block_delta"}, {"index", i}, {"delta", {{"type", "input_json_delta"}, {"partial_json", ""}}}});
    for (const auto& f : fragmentos)
        s += evento({{"type", "content_block_delta"}, {"index", i}, {"delta", {{"type", "input_json_delta"}, {"partial_json", f}}}});
    return s + evento({{"type", "content_block_stop"}, {"index", i}});
}

// An empty object yields no fragments, so bloque_herramienta sends only its opening empty one, as
// for a call without arguments. Any other input travels whole in one fragment.
std::vector<std::string> fragmentos_de(const json& entrada) {
    if (entrada.is_object() && entrada.empty()) return {};
    return {entrada.dump()};
}

std::string final(const std::string& razon, std::uint64_t salida) {
    return evento({{"type", "message_delta"}, {"delta", {{"stop_reason", razon}}}, {"usage", {{"output_tokens", salida}}}}) +
           evento({{"type", "message_stop"}});
}

// Returns exactly n pieces, with n raised to at least 1. The size is rounded up, so 10 bytes in 3
// give 4, 4 and 2; a text shorter than n fills up with empty pieces, as 2 bytes in 4 give 1, 1, 0
// and 0.
std::vector<std::string> partir(const std::string& texto, std::size_t n) {
    std::vector<std::string> r;
    n = std::max<std::size_t>(1, n);
    const std::size_t tam = (texto.size() + n - 1) / n;
    for (std::size_t i = 0; i < n; ++i) r.push_back(i * tam < texto.size() ? texto.substr(i * tam, tam) : "");
    return r;
}

}  // namespace

std::string respuesta_texto(const std::string& modelo, const std::string& texto, std::uint64_t entrada,
                            std::uint64_t salida, std::size_t fragmentos) {
    std::string s = inicio(modelo, entrada);
    s += evento({{"type", "content_block_start"}, {"index", 0}, {"content_block", {{"type", "text"}, {"text", ""}}}});
    s += ping();
    for (const auto& f : partir(texto, fragmentos))
        s += evento({{"type", "content_block_delta"}, {"index", 0}, {"delta", {{"type", "text_delta"}, {"text", f}}}});
    s += evento({{"type", "content_block_stop"}, {"index", 0}});
    return s + final("end_turn", salida);
}

// The call follows a fixed text block, so it takes index 1. The input is always dumped and split,
// so an empty object is sent as "{}" here, unlike in respuesta_herramientas.
std::string respuesta_herramienta(const std::string& modelo, const std::string& id, const std::string& nombre,
                                  const json& entrada, std::size_t fragmentos) {
    std::string s = inicio(modelo, 100);
    s += evento({{"type", "content_block_start"}, {"index", 0}, {"content_block", {{"type", "text"}, {"text", ""}}}});
    s += evento({{"type", "content_block_delta"}, {"index", 0}, {"delta", {{"type", "text_delta"}, {"text", "Miro OBS."}}}});
    s += evento({{"type", "content_block_stop"}, {"index", 0}});
    s += ping();
    s += bloque_herramienta(1, id, nombre, partir(entrada.dump(), fragmentos));
    return s + final("tool_use", 40);
}

std::string respuesta_herramientas(const std::string& modelo, const std::string& texto,
                                   const std::vector<LlamadaGuion>& llamadas, std::uint64_t entrada,
                                   std::uint64_t salida) {
    std::string s = inicio(modelo, entrada);
    // Block indexes must run without gaps, so the calls start at 1 after a text and at 0 when the
    // text is empty and its block is left out.
    std::size_t i = 0;
    if (!texto.empty()) {
        s += evento({{"type", "content_block_start"}, {"index", i}, {"content_block", {{"type", "text"}, {"text", ""}}}});
        s += evento({{"type", "content_block_delta"}, {"index", i}, {"delta", {{"type", "text_delta"}, {"text", texto}}}});
        s += evento({{"type", "content_block_stop"}, {"index", i}});
        ++i;
    }
    for (const auto& l : llamadas) s += bloque_herramienta(i++, l.id, l.nombre, fragmentos_de(l.entrada));
    return s + final("tool_use", salida);
}

std::string ping() { return evento({{"type", "ping"}}); }

std::string error_en_flujo(const std::string& tipo, const std::string& mensaje) {
    return evento({{"type", "error"}, {"error", {{"type", tipo}, {"message", mensaje}}}});
}

std::string respuesta_pensada(const std::string& modelo, const std::string& pensamiento, const std::string& firma,
                              const std::vector<LlamadaGuion>& llamadas) {
    std::string s = evento({{"type", "message_start"},
                            {"message", {{"id", "msg_1"}, {"type", "message"}, {"role", "assistant"},
                                         {"content", json::array()}, {"model", modelo}}}});
    s += evento({{"type", "content_block_start"}, {"index", 0}, {"content_block", {{"type", "thinking"}, {"thinking", ""}, {"signature", ""}}}});
    for (const auto& f : partir(pensamiento, 2))
        s += evento({{"type", "content_block_delta"}, {"index", 0}, {"delta", {{"type", "thinking_delta"}, {"thinking", f}}}});
    s += ping();
    // The signature comes as its own delta after all the thinking text and before the block
    // closes.
    s += evento({{"type", "content_block_delta"}, {"index", 0}, {"delta", {{"type", "signature_delta"}, {"signature", firma}}}});
    s += evento({{"type", "content_block_stop"}, {"index", 0}});
    std::size_t i = 1;
    for (const auto& l : llamadas) s += bloque_herramienta(i++, l.id, l.nombre, fragmentos_de(l.entrada));
    // With no calls the turn ends normally; with calls the stop reason has to tell the client to
    // run them.
    return s + final(llamadas.empty() ? "end_turn" : "tool_use", 60);
}

// A reply that ran out of tokens inside a tool call. The half-written input travels as a string in
// partial_json, so each event is still valid JSON and only the joined input fails to parse.
std::string respuesta_cortada(const std::string& modelo, const std::string& texto, const std::string& id,
                              const std::string& nombre, const std::string& entrada_a_medias) {
    std::string s = inicio(modelo, 100);
    s += evento({{"type", "content_block_start"}, {"index", 0}, {"content_block", {{"type", "text"}, {"text", ""}}}});
    s += evento({{"type", "content_block_delta"}, {"index", 0}, {"delta", {{"type", "text_delta"}, {"text", texto}}}});
    s += evento({{"type", "content_block_stop"}, {"index", 0}});
    s += bloque_herramienta(1, id, nombre, {entrada_a_medias});
    return s + final("max_tokens", 8000);
}

std::string respuesta_con_fin(const std::string& modelo, const std::string& texto, const std::string& razon) {
    std::string s = inicio(modelo, 10);
    s += evento({{"type", "content_block_start"}, {"index", 0}, {"content_block", {{"type", "text"}, {"text", ""}}}});
    s += evento({{"type", "content_block_delta"}, {"index", 0}, {"delta", {{"type", "text_delta"}, {"text", texto}}}});
    s += evento({{"type", "content_block_stop"}, {"index", 0}});
    return s + final(razon, 5);
}

ModeloFalso::ModeloFalso() {
    // Port 0 lets the system choose a free port, so several fakes can run at once; base() reads
    // the chosen one back.
    servidor_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&servidor_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = servidor_.nextPendingConnection()) atender(s);
    });
}

ModeloFalso::~ModeloFalso() = default;

std::string ModeloFalso::base() const { return "http://127.0.0.1:" + std::to_string(servidor_.serverPort()); }

void ModeloFalso::guion(GuionModelo g) { guiones_.push_back(std::move(g)); }

void ModeloFalso::atender(QTcpSocket* socket) {
    socket->setParent(this);
    // One buffer per connection, kept alive by the lambda between reads, because a request may
    // arrive in several parts.
    auto leido = std::make_shared<std::string>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, leido] {
        const QByteArray b = socket->readAll();
        leido->append(b.constData(), static_cast<std::size_t>(b.size()));
        // Requests may follow one another on a kept-alive connection.
        for (;;) {
            const auto fin_cabeza = leido->find("\r\n\r\n");
            if (fin_cabeza == std::string::npos) return;
            PedidoHttp p;
            std::size_t largo = 0;
            std::size_t pos = leido->find("\r\n");
            const std::string primera = leido->substr(0, pos);
            // "POST /v1/messages HTTP/1.1" gives the method "POST" and the path "/v1/messages".
            p.metodo = primera.substr(0, primera.find(' '));
            const auto r1 = primera.find(' ') + 1;
            p.ruta = primera.substr(r1, primera.find(' ', r1) - r1);
            // pos stays on the line break before the next header. The last header's own break is
            // the first half of the blank line, so pos then equals fin_cabeza and the loop ends.
            while (pos < fin_cabeza) {
                const std::size_t sig = leido->find("\r\n", pos + 2);
                const std::string linea = leido->substr(pos + 2, sig - pos - 2);
                pos = sig;
                const auto dos = linea.find(':');
                if (dos == std::string::npos) continue;
                std::string nombre = linea.substr(0, dos);
                // Names are stored in lower case, as HTTP compares them without regard to case;
                // look them up that way.
                std::transform(nombre.begin(), nombre.end(), nombre.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                std::string valor = linea.substr(dos + 1);
                while (!valor.empty() && valor.front() == ' ') valor.erase(0, 1);
                if (nombre == "content-length") largo = std::stoul(valor);
                p.cabeceras[nombre] = valor;
            }
            // Waits for the whole body and parses the head again on the next read. A head ending
            // at 100 with a length of 20 needs 124 bytes, the 4 being the blank line.
            if (leido->size() < fin_cabeza + 4 + largo) return;
            p.cuerpo = leido->substr(fin_cabeza + 4, largo);
            // Removes just this request, so bytes of a following one stay at the front of the
            // buffer.
            leido->erase(0, fin_cabeza + 4 + largo);
            pedidos_.push_back(p);
            GuionModelo g;
            // elegir_ sees the request first. When it gives a script the queue is left untouched;
            // when it gives nothing the queue decides.
            if (elegir_) {
                if (auto elegido = elegir_(p)) {
                    responder(socket, std::move(*elegido));
                    return;
                }
            }
            // The script taken is kept in ultimo_, so the last one repeats once the queue is
            // empty. If none was ever queued, the reply is an empty 404.
            if (!guiones_.empty()) {
                ultimo_ = guiones_.front();
                guiones_.pop_front();
            }
            g = ultimo_ ? *ultimo_ : GuionModelo::simple(404, "");
            responder(socket, std::move(g));
        }
    });
}

void ModeloFalso::responder(QTcpSocket* socket, GuionModelo guion) {
    // Nothing is written and the socket stays open, so the client is left waiting.
    if (guion.fin == GuionModelo::Fin::SinCabecera) return;
    auto g = std::make_shared<GuionModelo>(std::move(guion));
    // The socket may be destroyed during the delay; QPointer then reads null and the reply is
    // dropped. Using this as the timer's context also cancels it if the fake goes first.
    QPointer<QTcpSocket> s = socket;
    QTimer::singleShot(g->demora, this, [this, s, g] {
        if (!s) return;
        std::string cabeza = "HTTP/1.1 " + std::to_string(g->estado) + " X\r\n";
        for (const auto& [n, v] : g->cabeceras) cabeza += n + ": " + v + "\r\n";
        if (g->por_trozos) {
            cabeza += "Transfer-Encoding: chunked\r\n";
        } else {
            std::size_t total = 0;
            for (const auto& t : g->trozos) total += t.size();
            // A cut body promises more than it sends.
            if (g->fin == GuionModelo::Fin::Cortar) total += 1000;
            cabeza += "Content-Length: " + std::to_string(total) + "\r\n";
        }
        cabeza += "\r\n";
        s->write(cabeza.data(), static_cast<qint64>(cabeza.size()));
        escribir_trozo(s, g, 0);
    });
}

// Writes piece i and arranges for the next one, until i reaches the number of pieces and the
// ending in fin is carried out.
void ModeloFalso::escribir_trozo(QTcpSocket* socket, std::shared_ptr<GuionModelo> g, std::size_t i) {
    if (i == g->trozos.size()) {
        // Only a complete chunked body gets the zero-size chunk that marks its end. Cortar and
        // Cerrar close the connection without it, after flushing what was written.
        if (g->fin == GuionModelo::Fin::Completo) {
            if (g->por_trozos) socket->write("0\r\n\r\n");
        } else if (g->fin == GuionModelo::Fin::Cortar || g->fin == GuionModelo::Fin::Cerrar) {
            socket->flush();
            socket->disconnectFromHost();
        }
        return;
    }
    const std::string& t = g->trozos[i];
    const bool ultimo_cortado = g->fin == GuionModelo::Fin::Cortar && i + 1 == g->trozos.size();
    if (g->por_trozos) {
        // An empty piece is skipped because a chunk of size zero would end the body early. It
        // still counts in trozos_enviados_ and still takes its pause.
        if (!t.empty()) {
            // Chunk sizes are in hexadecimal: 26 bytes are announced as "1a", or as "7e" (126)
            // when this is the last piece of a cut stream.
            char tam[32];
            // A cut stream stops inside its last chunk, which promises more
            // than it holds: the reader cannot take it for a whole body.
            std::snprintf(tam, sizeof tam, "%zx\r\n", t.size() + (ultimo_cortado ? 100 : 0));
            socket->write(tam);
            socket->write(t.data(), static_cast<qint64>(t.size()));
            if (!ultimo_cortado) socket->write("\r\n");
        }
    } else {
        socket->write(t.data(), static_cast<qint64>(t.size()));
    }
    ++trozos_enviados_;
    QPointer<QTcpSocket> s = socket;
    auto seguir = [this, s, g, i] {
        if (s) escribir_trozo(s, g, i + 1);
    };
    // Each piece leaves in its own segment when there is a pause; without
    // one, flushing still hands each piece to the socket on its own.
    socket->flush();
    // Without a pause the next piece is written at once in a nested call, so the whole body is
    // written before control returns to the event loop.
    if (g->entre.count() > 0) QTimer::singleShot(g->entre, this, seguir);
    else seguir();
}

}  // namespace prueba
