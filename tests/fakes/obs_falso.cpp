/*
 * Plays an obs-websocket server on loopback, doing the WebSocket handshake and framing by hand so
 * that tests can also send malformed or badly timed traffic. ObsFalso accepts connections and, in
 * normal mode, gives each one a SesionFalsa. The session turns bytes into frames and frames into
 * JSON, then passes each message to ObsFalso::atender, which picks the handler and replies through
 * the same session. Logs of messages, requests and batches live in the server and are shared by
 * its sessions, so sessions must be destroyed before it.
 */
#include "fakes/obs_falso.hpp"

#include <QCryptographicHash>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>

#include "obs/protocolo.hpp"
#include "soporte/tarea.hpp"

namespace prueba {

namespace proto = obs::protocolo;

// ---- SesionFalsa ------------------------------------------------------------

SesionFalsa::SesionFalsa(ObsFalso& servidor, QTcpSocket* socket) : s_(servidor), socket_(socket) {
    socket_->setParent(this);
    QObject::connect(socket_, &QTcpSocket::readyRead, this, [this] { leer(); });
    // Bytes that are already waiting raise no new signal. Reading them is put off to the event
    // loop so the server has stored this session before any handler runs.
    if (socket_->bytesAvailable() > 0) QTimer::singleShot(0, this, [this] { leer(); });
}

SesionFalsa::~SesionFalsa() { socket_->abort(); }

// True only after the WebSocket handshake, and only while TCP is still up.
bool SesionFalsa::abierta() const { return abierta_ && socket_->state() == QAbstractSocket::ConnectedState; }

// Sends one unfragmented frame. Lengths up to 125 fit in the second byte, 126 announces two length
// bytes and 127 announces eight, high byte first. A payload of 300 bytes gives 126, 0x01, 0x2C.
// Once the socket isn't connected the frame is dropped, so late timers do no harm.
void SesionFalsa::trama(int opcode, const QByteArray& carga) {
    if (socket_->state() != QAbstractSocket::ConnectedState) return;
    QByteArray t;
    // 0x80 is the FIN bit, which marks the frame as the last of its message.
    t.append(static_cast<char>(0x80 | opcode));
    const auto n = static_cast<quint64>(carga.size());
    if (n <= 125) {
        t.append(static_cast<char>(n));
    } else if (n <= 0xFFFF) {
        t.append(static_cast<char>(126));
        t.append(static_cast<char>((n >> 8) & 0xFF));
        t.append(static_cast<char>(n & 0xFF));
    } else {
        t.append(static_cast<char>(127));
        for (int i = 7; i >= 0; --i) t.append(static_cast<char>((n >> (8 * i)) & 0xFF));
    }
    t.append(carga);  // a server's frames are not masked
    socket_->write(t);
    socket_->flush();
}

void SesionFalsa::enviar(const json& mensaje) { enviar_texto(QByteArray::fromStdString(proto::escribir(mensaje))); }
// The text goes out as given, so a test can send invalid JSON this way.
void SesionFalsa::enviar_texto(const QByteArray& crudo) { trama(0x1, crudo); }
void SesionFalsa::enviar_binario(const QByteArray& datos) { trama(0x2, datos); }
void SesionFalsa::ping(const QByteArray& datos) { trama(0x9, datos); }
void SesionFalsa::pong(const QByteArray& datos) { trama(0xA, datos); }

void SesionFalsa::evento(const std::string& tipo, json datos) {
    enviar({{"op", proto::EVENT}, {"d", {{"eventType", tipo}, {"eventIntent", 1}, {"eventData", std::move(datos)}}}});
}

// Code 1000 goes out as 0x03 0xE8, followed by the reason. Without a code the payload is empty and
// `motivo` is ignored. TCP stays open here; procesar_trama ends it when the client's close frame
// comes in.
void SesionFalsa::cerrar(std::optional<std::uint16_t> codigo, const QByteArray& motivo) {
    QByteArray carga;
    if (codigo) {
        carga.append(static_cast<char>(*codigo >> 8));
        carga.append(static_cast<char>(*codigo & 0xFF));
        carga.append(motivo);
    }
    trama(0x8, carga);
}

// Drops the connection at once, with no close frame and without waiting for unsent data.
void SesionFalsa::cortar() { socket_->abort(); }

namespace {
// Builds the part that a single response and a batch result have in common; callers add the type
// and id. Cruda copies its status as given, so tests can send malformed ones. Callers filter out
// Nada before using the result.
json contestacion(const Respuesta& r) {
    json d = json::object();
    switch (r.clase) {
        case Respuesta::Clase::Exito:
            d["requestStatus"] = {{"result", true}, {"code", 100}};
            if (r.datos) d["responseData"] = *r.datos;
            break;
        case Respuesta::Clase::Rechazo:
            d["requestStatus"] = {{"result", false}, {"code", r.codigo}};
            if (r.comentario) d["requestStatus"]["comment"] = *r.comentario;
            break;
        case Respuesta::Clase::Cruda:
            d["requestStatus"] = r.estado_crudo;
            if (r.datos) d["responseData"] = *r.datos;
            break;
        case Respuesta::Clase::Nada:
            break;
    }
    return d;
}
}  // namespace

void SesionFalsa::responder(const Pedido& pedido, const Respuesta& respuesta) {
    if (respuesta.clase == Respuesta::Clase::Nada) return;
    json d = contestacion(respuesta);
    d["requestId"] = pedido.id;
    d["requestType"] = pedido.tipo;
    json mensaje = {{"op", proto::REQUEST_RESPONSE}, {"d", std::move(d)}};
    if (respuesta.demora.count() > 0) {
        // With the session as context, the timer dies with it and never sends through a destroyed
        // object.
        QTimer::singleShot(respuesta.demora, this, [this, mensaje] { enviar(mensaje); });
    } else {
        enviar(mensaje);
    }
}

// TCP may split or join frames anywhere, so bytes pile up in buffer_ and a frame is removed only
// when whole. Each early return below leaves the buffer untouched for the next read.
void SesionFalsa::leer() {
    buffer_.append(socket_->readAll());
    if (!abierta_) {
        if (!procesar_apertura()) return;
    }
    // Client frames: FIN/opcode, MASK + length, mask key, masked payload.
    for (;;) {
        if (buffer_.size() < 2) return;
        const auto b0 = static_cast<unsigned char>(buffer_[0]);
        const auto b1 = static_cast<unsigned char>(buffer_[1]);
        const bool fin = b0 & 0x80;
        const int opcode = b0 & 0x0F;
        const bool mascara = b1 & 0x80;
        quint64 largo = b1 & 0x7F;
        int pos = 2;
        // 126 and 127 are markers, not lengths: the real one follows in 2 or 8 bytes, which moves
        // the start of the mask key.
        if (largo == 126) {
            if (buffer_.size() < 4) return;
            largo = qFromBigEndian<quint16>(buffer_.constData() + 2);
            pos = 4;
        } else if (largo == 127) {
            if (buffer_.size() < 10) return;
            largo = qFromBigEndian<quint64>(buffer_.constData() + 2);
            pos = 10;
        }
        if (!mascara) ADD_FAILURE() << "ObsFalso: trama del cliente sin máscara";
        const int clave_pos = pos;
        if (mascara) pos += 4;
        // A masked 5-byte payload has its key at 2 and its data at 6, so 11 bytes must be present.
        if (static_cast<quint64>(buffer_.size()) < pos + largo) return;
        QByteArray carga = buffer_.mid(pos, static_cast<qsizetype>(largo));
        if (mascara) {
            // The key is read straight from buffer_, so unmasking has to happen before the frame
            // is removed.
            for (qsizetype i = 0; i < carga.size(); ++i) carga[i] = static_cast<char>(carga[i] ^ buffer_[clave_pos + (i % 4)]);
        }
        buffer_.remove(0, static_cast<qsizetype>(pos + largo));
        // Continuation frames carry opcode 0, so the type comes from the first fragment. Control
        // frames may arrive between fragments; they take the last branch and leave the partial
        // message alone.
        if (opcode == 0x0) {
            fragmentos_.append(carga);
            if (fin) procesar_trama(opcode_fragmentado_, std::exchange(fragmentos_, {}));
        } else if (!fin && (opcode == 0x1 || opcode == 0x2)) {
            opcode_fragmentado_ = opcode;
            fragmentos_ = carga;
        } else {
            procesar_trama(opcode, carga);
        }
        // Handling the frame may have closed or cut the connection; whatever is still buffered is
        // then not processed.
        if (socket_->state() != QAbstractSocket::ConnectedState) return;
    }
}

// Returns false until the blank line that ends the request head has arrived. Bytes after it stay
// in buffer_, where leer goes on to read them as frames.
bool SesionFalsa::procesar_apertura() {
    const auto fin = buffer_.indexOf("\r\n\r\n");
    if (fin < 0) return false;
    const QByteArray cabeceras = buffer_.left(fin);
    buffer_.remove(0, fin + 4);
    QByteArray clave;
    for (const QByteArray& linea : cabeceras.split('\n')) {
        const auto dos_puntos = linea.indexOf(':');
        if (dos_puntos < 0) continue;
        if (linea.left(dos_puntos).trimmed().toLower() == "sec-websocket-key") clave = linea.mid(dos_puntos + 1).trimmed();
    }
    // The protocol proves the handshake by appending this fixed string to the client's key and
    // returning the SHA-1 in Base64; a client rejects any other value.
    const QByteArray acepta =
        QCryptographicHash::hash(clave + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
    socket_->write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
                   acepta + "\r\n\r\n");
    abierta_ = true;
    const auto& op = s_.opciones();
    // A raw Hello wins over the normal one. With neither, the client is left waiting after a
    // successful upgrade.
    if (op.hello_crudo) {
        enviar_texto(*op.hello_crudo);
    } else if (op.enviar_hello) {
        enviar(s_.hello());
    }
    return true;
}

void SesionFalsa::procesar_trama(int opcode, const QByteArray& carga) {
    switch (opcode) {
        case 0x1: al_mensaje(carga); break;
        case 0x2: break;
        case 0x8:
            // The code needs two bytes; a shorter payload is logged as a close without a code.
            cierres_.push_back(carga.size() >= 2 ? std::optional<std::uint16_t>(qFromBigEndian<quint16>(carga.constData()))
                                                 : std::nullopt);
            socket_->disconnectFromHost();
            break;
        case 0x9: pong(carga); break;
        case 0xA: ++pongs_; break;
        default: ADD_FAILURE() << "ObsFalso: opcode desconocido " << opcode;
    }
}

void SesionFalsa::al_mensaje(const QByteArray& texto) {
    // The false argument makes bad JSON return a discarded value instead of throwing, so it is
    // reported as a test failure.
    json mensaje = json::parse(texto.toStdString(), nullptr, false);
    if (mensaje.is_discarded()) {
        ADD_FAILURE() << "ObsFalso: el cliente mandó algo que no es JSON: " << texto.toStdString();
        return;
    }
    // Logged before dispatch, so handlers find the current message in the log, and unexpected ones
    // are kept too.
    s_.recibidos_.push_back(mensaje);
    s_.atender(*this, mensaje);
}

// ---- ObsFalso ---------------------------------------------------------------

ObsFalso::ObsFalso() : ObsFalso(Opciones{}) {}

ObsFalso::ObsFalso(Opciones opciones) : op_(std::move(opciones)) {
    asegurar_aplicacion();
    // The default identification lives in a replaceable callback, set before listening so that the
    // first client finds it.
    al_identificarse = [this](SesionFalsa& s, const json& identify) { identificar_por_defecto(s, identify); };
    QObject::connect(&servidor_, &QTcpServer::newConnection, &servidor_, [this] {
        while (QTcpSocket* socket = servidor_.nextPendingConnection()) {
            ++conexiones_tcp_;
            switch (op_.apertura) {
                case Opciones::Apertura::Silencio:
                    // The socket is kept but never read or answered, so the client connects over
                    // TCP and then waits for its handshake.
                    silenciosos_.push_back(socket);
                    break;
                case Opciones::Apertura::Rechazo:
                    // The refusal waits for the client's first bytes, so it arrives as an answer
                    // to a request.
                    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                        socket->readAll();
                        socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                        socket->disconnectFromHost();
                    });
                    break;
                case Opciones::Apertura::Normal:
                    sesiones_.push_back(std::make_unique<SesionFalsa>(*this, socket));
                    break;
            }
        }
    });
    if (!servidor_.listen(QHostAddress::LocalHost, 0)) ADD_FAILURE() << "ObsFalso: no pudo escuchar en loopback";
}

// Sessions go while the members they refer to still exist; destroying them also cancels their
// delayed replies.
ObsFalso::~ObsFalso() {
    for (QTcpSocket* s : silenciosos_) s->abort();
    sesiones_.clear();
    servidor_.close();
    vaciar_eventos();
}

std::string ObsFalso::url() const { return "ws://127.0.0.1:" + std::to_string(puerto()); }
std::uint16_t ObsFalso::puerto() const { return servidor_.serverPort(); }

// A second handler for the same type replaces the first; responder and rechazar register through
// here, so the last call wins.
void ObsFalso::al_pedir(const std::string& tipo, Manejador manejador) { manejadores_[tipo] = std::move(manejador); }

void ObsFalso::responder(const std::string& tipo, json datos) {
    al_pedir(tipo, [datos](SesionFalsa&, const Pedido&) { return Respuesta::ok(datos); });
}

void ObsFalso::rechazar(const std::string& tipo, std::uint64_t codigo, std::string comentario) {
    al_pedir(tipo, [codigo, comentario](SesionFalsa&, const Pedido&) { return Respuesta::rechazo(codigo, comentario); });
}

std::vector<std::string> ObsFalso::tipos_pedidos() const {
    std::vector<std::string> t;
    for (const auto& p : pedidos_) t.push_back(p.tipo);
    return t;
}

// The newest session, or null before the first one. It may have closed already, which abierta()
// tells.
SesionFalsa* ObsFalso::sesion() const { return sesiones_.empty() ? nullptr : sesiones_.back().get(); }

json ObsFalso::hello() const {
    json d;
    // `hello_d` replaces the whole "d" object, so neither the version nor the password adds
    // anything to it.
    if (op_.hello_d) {
        d = *op_.hello_d;
    } else {
        d = {{"obsWebSocketVersion", op_.version}, {"rpcVersion", 1}};
        if (op_.contrasena) d["authentication"] = {{"challenge", CHALLENGE}, {"salt", SALT}};
    }
    return {{"op", proto::HELLO}, {"d", std::move(d)}};
}

void ObsFalso::identificar_por_defecto(SesionFalsa& s, const json& identify) {
    if (op_.contrasena) {
        // The expected value is computed from the same salt and challenge that hello() announces.
        // A missing field counts as a wrong password.
        const std::string esperada = proto::autenticacion(*op_.contrasena, SALT, CHALLENGE);
        const json& d = identify.at("d");
        if (!d.contains("authentication") || d.at("authentication") != esperada) {
            s.cerrar(proto::CIERRE_AUTENTICACION, "Authentication failed.");
            return;
        }
    }
    s.enviar({{"op", proto::IDENTIFIED}, {"d", {{"negotiatedRpcVersion", 1}}}});
}

void ObsFalso::atender(SesionFalsa& s, const json& mensaje) {
    const auto op = proto::op_de(mensaje);
    if (op == proto::IDENTIFY) {
        al_identificarse(s, mensaje);
        return;
    }
    // Logs the request, then tries the handler for its exact type, then the catch-all. With
    // neither, strict mode fails the test, and the client gets a refusal with code 204 either way.
    auto manejar = [&](Pedido p) -> Respuesta {
        pedidos_.push_back(p);
        auto it = manejadores_.find(p.tipo);
        if (it == manejadores_.end() && lo_demas_) return lo_demas_(s, pedidos_.back());
        if (it == manejadores_.end()) {
            if (op_.estricto) ADD_FAILURE() << "ObsFalso: petición sin guion: " << p.tipo;
            return Respuesta::rechazo(204, "Your request type is not valid.");
        }
        return it->second(s, pedidos_.back());
    };
    if (op == proto::REQUEST) {
        const json& d = mensaje.at("d");
        Pedido p{d.value("requestType", ""), std::nullopt, d.value("requestId", ""), false};
        if (d.contains("requestData")) p.datos = d.at("requestData");
        const Respuesta r = manejar(p);
        s.responder(p, r);
        return;
    }
    if (op == proto::REQUEST_BATCH) {
        lotes_.push_back(mensaje);
        const json& d = mensaje.at("d");
        json resultados = json::array();
        bool hubo_demora = false;
        std::chrono::milliseconds demora{0};
        // haltOnFailure: OBS runs nothing after the first request that fails.
        const bool parar = d.value("haltOnFailure", false);
        for (const json& q : d.at("requests")) {
            Pedido p{q.value("requestType", ""), std::nullopt, q.value("requestId", ""), true};
            if (q.contains("requestData")) p.datos = q.at("requestData");
            const Respuesta r = manejar(p);
            // An unanswered request leaves no entry, so the results can be shorter than the
            // request list.
            if (r.clase == Respuesta::Clase::Nada) continue;
            // The batch has one response, so the longest delay holds for all: 50 ms and 200 ms
            // send everything after 200 ms.
            demora = std::max(demora, r.demora);
            hubo_demora = hubo_demora || r.demora.count() > 0;
            json res = contestacion(r);
            res["requestType"] = p.tipo;
            if (!p.id.empty()) res["requestId"] = p.id;
            resultados.push_back(std::move(res));
            // The check comes after the push, so the refusal itself is the last result. Later
            // requests are neither run nor logged in pedidos_.
            if (parar && r.clase == Respuesta::Clase::Rechazo) break;
        }
        json respuesta = {{"op", proto::REQUEST_BATCH_RESPONSE},
                          {"d", {{"requestId", d.value("requestId", "")}, {"results", std::move(resultados)}}}};
        if (hubo_demora) {
            // The session is the timer's context, so the captured reference is used only while it
            // exists.
            QTimer::singleShot(demora, &s, [&s, respuesta] { s.enviar(respuesta); });
        } else {
            s.enviar(respuesta);
        }
        return;
    }
    // Reached by any opcode other than the three handled above.
    ADD_FAILURE() << "ObsFalso: mensaje inesperado: " << mensaje.dump();
}

}  // namespace prueba
