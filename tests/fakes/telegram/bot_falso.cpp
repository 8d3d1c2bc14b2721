/*
 * Plays the Bot API's HTTP side inside the test's own event loop, on a loopback port picked by the
 * system. Each connection carries one request: atender gathers its bytes, merges its parameters,
 * logs it and checks the token, then responder picks the answer, with scripted answers ahead of
 * normal behaviour. getUpdates goes on to sondeo, which answers at once or parks the socket in
 * espera_, the single slot for a held poll. Pushing an update, a newer poll or the timer releases
 * that slot through soltar_espera. Method names are lower-cased both when scripted and when
 * received, so the per-method maps agree on their keys.
 */
#include "fakes/telegram/bot_falso.hpp"

#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>

#include "json/analizador.hpp"
#include "lib/base/utf8.hpp"
#include "soporte/tarea.hpp"

namespace prueba {

namespace {

// The cast through unsigned char matters: std::tolower is undefined for negative values, which
// bytes above 127 would give where char is signed.
std::string minusculas(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Splits before decoding, so an encoded & or = stays inside its value, and turns + into a space
// before percent-decoding, so %2B survives as a plus: "a=1%2B2&b=x+y" gives a = "1+2" and b = "x
// y". A pair without = gets an empty value, a repeated key keeps the last one, and values are
// stored as strings.
void leer_pares(const std::string& texto, nlohmann::json& destino) {
    const QByteArray todo = QByteArray::fromStdString(texto);
    for (const QByteArray& par : todo.split('&')) {
        if (par.isEmpty()) continue;
        const auto igual = par.indexOf('=');
        QByteArray k = igual < 0 ? par : par.left(igual), v = igual < 0 ? QByteArray() : par.mid(igual + 1);
        k.replace('+', ' ');
        v.replace('+', ' ');
        destino[QUrl::fromPercentEncoding(k).toStdString()] = QUrl::fromPercentEncoding(v).toStdString();
    }
}

// Query and form parameters arrive as strings and JSON ones may be numbers, so both are accepted.
// A string must be consumed whole: "12" gives 12, while "12x" stops at position 2 of 3 and gives
// nothing, as do text that is no number and values out of range.
std::optional<std::int64_t> entero(const nlohmann::json& p, const char* clave) {
    auto it = p.find(clave);
    if (it == p.end()) return std::nullopt;
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_string()) {
        try {
            std::size_t fin = 0;
            const std::string s = it->get<std::string>();
            const long long v = std::stoll(s, &fin);
            if (fin == s.size()) return v;
        } catch (...) {
        }
    }
    return std::nullopt;
}

// Content-Length counts the bytes of the UTF-8 body, not its characters. disconnectFromHost closes
// only after the pending bytes are written, so the answer is not cut.
void escribir(QTcpSocket* socket, int estado, const std::string& cuerpo) {
    QByteArray salida = "HTTP/1.1 " + QByteArray::number(estado) + " X\r\n";
    salida += "Content-Type: application/json\r\n";
    salida += "Content-Length: " + QByteArray::number(static_cast<qsizetype>(cuerpo.size())) + "\r\n";
    salida += "Connection: close\r\n\r\n";
    salida += QByteArray::fromStdString(cuerpo);
    socket->write(salida);
    socket->disconnectFromHost();
}

}  // namespace

// ordered_json keeps insertion order, so "ok" comes first in the text; a plain json object would
// sort its keys.
std::string ok_bot(const nlohmann::json& resultado) {
    nlohmann::ordered_json o;
    o["ok"] = true;
    o["result"] = resultado;
    return o.dump();
}

// "parameters" appears only when reintentar holds a value; a zero still counts as one.
std::string error_bot(int codigo, const std::string& descripcion, std::optional<std::int64_t> reintentar) {
    nlohmann::ordered_json o;
    o["ok"] = false;
    o["error_code"] = codigo;
    o["description"] = descripcion;
    if (reintentar) o["parameters"] = {{"retry_after", *reintentar}};
    return o.dump();
}

BotFalso::BotFalso(std::string token, std::chrono::milliseconds segundo)
    : token_(std::move(token)), segundo_(segundo) {
    asegurar_aplicacion();
    // The loop drains the pending queue, so connections that arrive together are all attended.
    QObject::connect(&servidor_, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (auto* s = servidor_.nextPendingConnection()) atender(s);
    });
    // Port 0 lets the system choose a free port, so several instances can run side by side; base()
    // reads the chosen one back.
    if (!servidor_.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("el Bot API falso no escucha");
}

BotFalso::~BotFalso() = default;

std::string BotFalso::base() const { return "http://127.0.0.1:" + std::to_string(servidor_.serverPort()); }

// Update ids and message ids come from separate counters. The update must be queued before the
// held poll is released, because the release answers with what the queue then holds.
std::int64_t BotFalso::empujar(std::int64_t chat, std::string texto, bool privado, std::int64_t de) {
    const std::int64_t id = siguiente_++;
    nlohmann::json m;
    m["message_id"] = mensaje_++;
    m["from"] = {{"id", de ? de : chat}, {"is_bot", false}, {"first_name", "Ana"}};
    m["chat"] = {{"id", chat}, {"type", privado ? "private" : "group"}};
    m["date"] = 1718000000;
    // An empty private message still carries "text": "", while an empty group message has no text
    // field at all.
    if (!texto.empty() || privado) m["text"] = std::move(texto);
    cola_.push_back({{"update_id", id}, {"message", m}});
    if (espera_) soltar_espera(false);
    return id;
}

std::int64_t BotFalso::empujar_sin_texto(std::int64_t chat) {
    const std::int64_t id = siguiente_++;
    nlohmann::json m;
    m["message_id"] = mensaje_++;
    m["from"] = {{"id", chat}, {"is_bot", false}, {"first_name", "Ana"}};
    m["chat"] = {{"id", chat}, {"type", "private"}};
    m["date"] = 1718000000;
    m["photo"] = nlohmann::json::array();
    cola_.push_back({{"update_id", id}, {"message", m}});
    if (espera_) soltar_espera(false);
    return id;
}

// Failures pile up behind those already queued for the method and are used in order, one per call
// that reaches them.
void BotFalso::fallar(std::string metodo, Error error, int veces) {
    for (int i = 0; i < veces; ++i) errores_[minusculas(metodo)].push_back(error);
}

// One slot per method: a second call before the first is used replaces it, unlike the queues of
// fallar and contestar.
void BotFalso::raro(std::string metodo, Modo modo) { raros_[minusculas(std::move(metodo))] = modo; }

void BotFalso::contestar(std::string metodo, std::string cuerpo) {
    crudos_[minusculas(std::move(metodo))].push_back(std::move(cuerpo));
}

// A given update_id is overwritten, so ids stay in step with the counter that sondeo checks
// offsets against.
std::int64_t BotFalso::empujar_update(nlohmann::json update) {
    const std::int64_t id = siguiente_++;
    update["update_id"] = id;
    cola_.push_back(std::move(update));
    if (espera_) soltar_espera(false);
    return id;
}

std::size_t BotFalso::prematuras(const std::string& metodo) const {
    auto it = prematuras_.find(minusculas(metodo));
    return it == prematuras_.end() ? 0 : it->second;
}

std::vector<PedidoBot> BotFalso::pedidos_de(const std::string& metodo) const {
    std::vector<PedidoBot> v;
    for (const auto& p : pedidos_)
        if (p.metodo == minusculas(metodo)) v.push_back(p);
    return v;
}

// Copies without removing: an update is delivered again on each poll until a later offset confirms
// it.
nlohmann::json BotFalso::sacar(std::int64_t limite) const {
    nlohmann::json r = nlohmann::json::array();
    for (const auto& u : cola_) {
        if (static_cast<std::int64_t>(r.size()) >= limite) break;
        r.push_back(u);
    }
    return r;
}

// Empties espera_ before writing, so the timer and disconnect handlers find nothing left to
// answer. The timer goes through deleteLater because this may be running inside its own timeout
// signal. If the client is no longer connected, nothing is written and the updates stay queued.
void BotFalso::soltar_espera(bool conflicto) {
    if (!espera_) return;
    Espera e = *espera_;
    espera_.reset();
    if (e.reloj) e.reloj->deleteLater();
    if (e.socket->state() != QAbstractSocket::ConnectedState) return;
    if (conflicto)
        escribir(e.socket, 409,
                 error_bot(409, "Conflict: terminated by other getUpdates request; make sure that only one bot "
                                "instance is running"));
    else escribir(e.socket, 200, ok_bot(sacar(e.limite)));
}

void BotFalso::sondeo(QTcpSocket* socket, const nlohmann::json& p) {
    if (webhook_) {
        escribir(socket, 409,
                 error_bot(409, "Conflict: can't use getUpdates method while webhook is active; use deleteWebhook "
                                "to delete the webhook first"));
        return;
    }
    const std::int64_t offset = entero(p, "offset").value_or(0);
    // A negative offset keeps only the newest updates: -1 with three queued drops two. A positive
    // one drops the ids below it, but is ignored when more than 10 past the next id: with 1000 and
    // 1001 queued the next is 1002, so 1012 clears both and 1013 clears none.
    if (offset < 0) {
        while (static_cast<std::int64_t>(cola_.size()) > -offset) cola_.pop_front();
    } else if (offset > 0 && offset <= siguiente_ + 10) {
        while (!cola_.empty() && cola_.front()["update_id"].get<std::int64_t>() < offset) cola_.pop_front();
    }
    const std::int64_t limite = std::clamp<std::int64_t>(entero(p, "limit").value_or(100), 1, 100);
    const std::int64_t espera = std::clamp<std::int64_t>(entero(p, "timeout").value_or(0), 0, 50);
    // The older poll gets its 409 even if the new one can be answered at once; this also frees the
    // slot before it is filled again below.
    if (espera_) soltar_espera(true);
    if (!cola_.empty() || espera == 0) {
        escribir(socket, 200, ok_bot(sacar(limite)));
        return;
    }
    auto* reloj = new QTimer(this);
    reloj->setSingleShot(true);
    espera_ = Espera{socket, reloj, limite};
    // The socket comparison keeps a late timeout from ending a newer poll that has taken the slot.
    QObject::connect(reloj, &QTimer::timeout, this, [this, socket] {
        if (espera_ && espera_->socket == socket) soltar_espera(false);
    });
    // A client that hangs up gives up its slot, so espera_ does not keep a pointer to a socket
    // about to be deleted.
    QObject::connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        if (espera_ && espera_->socket == socket) {
            if (espera_->reloj) espera_->reloj->deleteLater();
            espera_.reset();
        }
    });
    // With segundo_ at 20 ms, a timeout of 3 holds the poll for 60 ms.
    reloj->start(segundo_ * espera);
}

// The order of the checks is the precedence: odd behaviour, raw bodies, an open flood wait, queued
// errors, then the normal answer. Raw bodies are therefore served even during a flood wait, while
// a call refused as too early leaves the queued errors untouched.
void BotFalso::responder(QTcpSocket* socket, const std::string& metodo, const nlohmann::json& p) {
    if (auto it = raros_.find(metodo); it != raros_.end()) {
        const Modo modo = it->second;
        raros_.erase(it);
        // The socket stays open with nothing written, so the client has to rely on its own
        // timeout.
        if (modo == Modo::Silencio) return;
        if (modo == Modo::NoJson) {
            QByteArray salida = "HTTP/1.1 502 Bad Gateway\r\nContent-Type: text/html\r\nContent-Length: 20\r\n"
                                "Connection: close\r\n\r\n<html>502 Bad</html>";
            socket->write(salida);
            socket->disconnectFromHost();
            return;
        }
        // The header announces the full 23 bytes of {"ok":true,"result":[]} but only the first 11
        // are sent before the close.
        const std::string cuerpo = ok_bot(nlohmann::json::array());
        QByteArray salida = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                            QByteArray::number(static_cast<qsizetype>(cuerpo.size())) + "\r\nConnection: close\r\n\r\n";
        salida += QByteArray::fromStdString(cuerpo.substr(0, cuerpo.size() / 2));
        socket->write(salida);
        socket->flush();
        socket->disconnectFromHost();
        return;
    }
    if (auto it = crudos_.find(metodo); it != crudos_.end() && !it->second.empty()) {
        const std::string cuerpo = std::move(it->second.front());
        it->second.pop_front();
        escribir(socket, 200, cuerpo);
        return;
    }
    const auto ahora = std::chrono::steady_clock::now();
    if (auto it = cerrado_hasta_.find(metodo); it != cerrado_hasta_.end() && ahora < it->second) {
        // Too early: refused again, with what is left of the wait in whole
        // seconds (rounded up, as the Bot API does).
        ++prematuras_[metodo];
        const auto falta = it->second - ahora;
        // Adding one unit less a nanosecond rounds the division up: at 20 ms per second, 41 ms
        // left gives 3 and exactly 40 ms gives 2.
        const std::int64_t segundos = std::max<std::int64_t>(1, (falta + segundo_ - std::chrono::nanoseconds(1)) / segundo_);
        escribir(socket, 429,
                 error_bot(429, "Too Many Requests: retry after " + std::to_string(segundos), segundos));
        return;
    }
    if (auto it = errores_.find(metodo); it != errores_.end() && !it->second.empty()) {
        const Error e = it->second.front();
        it->second.pop_front();
        if (e.codigo == 429 && e.reintentar && *e.reintentar > 0) {
            // Saturated: a wait longer than a year closes the method for good.
            constexpr std::int64_t kAnio = 365LL * 24 * 3600;
            // At 20 ms per second, a retry_after of 5 closes the method for 100 ms. The year is
            // compared in unscaled seconds, before the multiplication.
            cerrado_hasta_[metodo] = *e.reintentar > kAnio ? std::chrono::steady_clock::time_point::max()
                                                          : ahora + segundo_ * *e.reintentar;
        }
        escribir(socket, e.codigo, error_bot(e.codigo, e.descripcion, e.reintentar));
        return;
    }
    if (metodo == "getme") {
        nlohmann::json u = {{"id", 123456789}, {"is_bot", true}, {"first_name", "Mi bot"}, {"can_join_groups", true}};
        if (nombre_) u["username"] = *nombre_;
        escribir(socket, 200, ok_bot(u));
    } else if (metodo == "getupdates") {
        sondeo(socket, p);
    } else if (metodo == "deletewebhook") {
        webhook_ = false;
        escribir(socket, 200, ok_bot(true));
    } else if (metodo == "sendmessage") {
        const auto chat = entero(p, "chat_id");
        std::string texto;
        // A missing or non-string text stays empty and ends in the "message text is empty" answer,
        // provided the chat is given and not blocked.
        if (auto it = p.find("text"); it != p.end() && it->is_string()) texto = it->get<std::string>();
        if (!chat) {
            escribir(socket, 400, error_bot(400, "Bad Request: chat not found"));
        } else if (bloqueados_.count(*chat)) {
            escribir(socket, 403, error_bot(403, "Forbidden: bot was blocked by the user"));
        } else if (lib::utf8::recortar(texto).empty()) {
            escribir(socket, 400, error_bot(400, "Bad Request: message text is empty"));
        } else if (lib::utf8::decodificar(texto).size() > 4096) {
            escribir(socket, 400, error_bot(400, "Bad Request: message is too long"));
        } else {
            // Only accepted messages are recorded, with the text as received rather than trimmed.
            // They draw message ids from the same counter as the incoming ones.
            enviados_.push_back({*chat, texto, p.contains("parse_mode") || p.contains("entities")});
            nlohmann::json m = {{"message_id", mensaje_++}, {"chat", {{"id", *chat}, {"type", "private"}}},
                                {"date", 1718000000}, {"text", texto}};
            escribir(socket, 200, ok_bot(m));
        }
    } else {
        escribir(socket, 404, error_bot(404, "Not Found: method not found"));
    }
}

void BotFalso::atender(QTcpSocket* socket) {
    socket->setParent(this);
    // Shared pointers, because the request may arrive in several pieces after this function has
    // returned; the lambda keeps both alive between signals.
    auto buffer = std::make_shared<QByteArray>();
    auto hecho = std::make_shared<bool>(false);
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    auto leer = [this, socket, buffer, hecho] {
        // One request per connection: bytes that arrive after it was handled are ignored, even
        // when it was left without an answer.
        if (*hecho) return;
        buffer->append(socket->readAll());
        const auto fin = buffer->indexOf("\r\n\r\n");
        if (fin < 0) return;
        const auto lineas = buffer->left(fin).split('\n');
        const auto primera = lineas.value(0).trimmed().split(' ');
        const std::string ruta = primera.value(1).toStdString();
        std::size_t largo = 0;
        std::string tipo;
        for (qsizetype i = 1; i < lineas.size(); ++i) {
            const auto linea = lineas[i].trimmed();
            const auto dos = linea.indexOf(':');
            if (dos <= 0) continue;
            const std::string nombre = minusculas(linea.left(dos).trimmed().toStdString());
            const std::string valor = linea.mid(dos + 1).trimmed().toStdString();
            if (nombre == "content-length") largo = std::stoul(valor);
            if (nombre == "content-type") tipo = valor;
        }
        // The 4 is the blank line's \r\n\r\n: with fin at 100 and a length of 30, it waits for 134
        // bytes. Without a Content-Length the body counts as empty.
        if (static_cast<std::size_t>(buffer->size() - fin - 4) < largo) return;
        *hecho = true;
        PedidoBot pedido;
        pedido.cuerpo = buffer->mid(fin + 4, static_cast<qsizetype>(largo)).toStdString();
        pedido.parametros = nlohmann::json::object();
        std::string camino = ruta;
        if (auto q = ruta.find('?'); q != std::string::npos) {
            pedido.consulta = ruta.substr(q + 1);
            camino = ruta.substr(0, q);
            leer_pares(pedido.consulta, pedido.parametros);
        }
        // A prefix test, so a charset suffix is accepted. Body parameters replace query ones of
        // the same name; a body that does not parse to an object adds none, and the request still
        // goes on.
        if (tipo.rfind("application/json", 0) == 0) {
            auto j = json::interpretar(pedido.cuerpo);
            if (j.ok() && j->is_object())
                for (auto it = j->begin(); it != j->end(); ++it) pedido.parametros[it.key()] = it.value();
        } else if (tipo.rfind("application/x-www-form-urlencoded", 0) == 0) {
            leer_pares(pedido.cuerpo, pedido.parametros);
        }
        const std::string prefijo = "/bot";
        if (camino.rfind(prefijo, 0) != 0) {
            pedidos_.push_back(pedido);
            escribir(socket, 404, error_bot(404, "Not Found"));
            return;
        }
        const auto barra = camino.find('/', prefijo.size());
        // For /bot123:abc/getMe the slash is at 11, so the token is the 7 characters from 4,
        // "123:abc", and the method becomes "getme".
        const std::string token = camino.substr(prefijo.size(), barra == std::string::npos ? std::string::npos : barra - prefijo.size());
        pedido.metodo = barra == std::string::npos ? "" : minusculas(camino.substr(barra + 1));
        // Logged before the token check, so requests with a wrong token appear in pedidos() too.
        pedidos_.push_back(pedido);
        if (token != token_) {
            escribir(socket, 401, error_bot(401, "Unauthorized"));
            return;
        }
        responder(socket, pedido.metodo, pedido.parametros);
    };
    QObject::connect(socket, &QTcpSocket::readyRead, socket, leer);
    // Bytes that came in before readyRead was connected may raise no further signal, so they are
    // read here.
    if (socket->bytesAvailable() > 0) leer();
}

}  // namespace prueba
