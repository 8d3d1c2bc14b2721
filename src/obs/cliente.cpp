#include "obs/cliente.hpp"

#include "obs/leer.hpp"

#include <QUrl>
#include <QWebSocket>

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "lib/base/archivos.hpp"
#include "obs/flujo.hpp"
#include "obs/json_rapido.hpp"
#include "obs/protocolo.hpp"
#include "plataforma/red.hpp"

namespace obs {

using nlohmann::json;

// ---- Flujo ----------------------------------------------------------------

Flujo::Flujo(std::shared_ptr<plataforma::Reloj> reloj) : reloj_(std::move(reloj)), ws_(new QWebSocket) {
    // OBS answers with whole scene collections at most; anything far beyond
    // that is not OBS talking.
    ws_->setMaxAllowedIncomingMessageSize(MAX_MENSAJE);
    *latido_ = reloj_->monotono();
    QWebSocket* ws = ws_;
    conexiones_ = {
        QObject::connect(ws, &QWebSocket::connected,
                         [this] {
                             socket_ = -1;  // a new connection: find its socket again
                             acusar();
                             plataforma::sin_espera_al_enviar(socket_);
                             llega({Entrante::Abierto, {}, {}});
                         }),
        QObject::connect(ws, &QWebSocket::textMessageReceived,
                         [this](const QString& t) {
                             acusar();
                             llega({Entrante::Texto, t.toStdString(), {}});
                         }),
        QObject::connect(ws, &QWebSocket::aboutToClose,
                         [this, ws] {
                             if (!propio_ && !codigo_cierre_) codigo_cierre_ = static_cast<std::uint16_t>(ws->closeCode());
                         }),
        QObject::connect(ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error),
                         [this, ws](QAbstractSocket::SocketError e) {
                             // The peer simply hanging up is an end of stream, and
                             // `disconnected` follows to say so.
                             if (e == QAbstractSocket::RemoteHostClosedError) return;
                             llega({Entrante::Fallo, ws->errorString().toStdString(), {}});
                         }),
        QObject::connect(ws, &QWebSocket::disconnected,
                         [this] {
                             socket_ = -1;
                             llega({Entrante::Cierre, {}, codigo_cierre_});
                         }),
    };
}

Flujo::~Flujo() {
    for (auto& c : conexiones_) QObject::disconnect(c);
    // Dropped without a close frame. The object itself goes later: we may be
    // inside one of its signals right now.
    ws_->abort();
    ws_->deleteLater();
}

void Flujo::acusar() {
    if (ws_->state() != QAbstractSocket::ConnectedState) return;
    // While the socket stays connected its descriptor stays ours, so it is
    // looked up once per connection; every call then costs one setsockopt.
    if (socket_ < 0) socket_ = plataforma::socket_tcp(ws_->localPort(), ws_->peerPort(), -1);
    plataforma::acuse_inmediato(socket_);
}

void Flujo::llega(Entrante e) {
    if (terminado_) return;
    if (e.tipo == Entrante::Texto) *latido_ = reloj_->monotono();
    if (e.tipo == Entrante::Cierre || e.tipo == Entrante::Fallo) {
        terminado_ = true;
        fin_ = e;
    }
    cola_.push_back(std::move(e));
    despertar();
}

void Flujo::despertar() {
    // Last thing done here: the resumed task may drop this Flujo.
    if (auto h = std::exchange(esperando_, nullptr)) h.resume();
}

std::optional<Entrante> Flujo::sacar() {
    if (cola_.empty()) return std::nullopt;
    if (cola_.front().tipo != Entrante::Texto && cola_.front().tipo != Entrante::Abierto) return cola_.front();
    Entrante e = std::move(cola_.front());
    cola_.pop_front();
    return e;
}

bool Flujo::Espera::await_ready() const noexcept { return !f.cola_.empty() || f.reloj_->monotono() >= limite; }

void Flujo::Espera::await_suspend(std::coroutine_handle<> h) {
    f.esperando_ = h;
    Flujo* flujo = &f;
    alarma = f.reloj_->alarma(limite, [flujo] { flujo->despertar(); });
}

// ---- ClienteObs -----------------------------------------------------------

namespace {

ErrorObs error_de_fin(const Entrante& e) {
    if (e.tipo == Entrante::Fallo) return {TipoErrorObs::Conexion, textos::rota(e.texto)};
    if (e.codigo) return {TipoErrorObs::Conexion, textos::cerro_con_codigo(*e.codigo)};
    return {TipoErrorObs::Conexion, std::string(textos::CERRO_LA_CONEXION)};
}

}  // namespace

ClienteObs::ClienteObs(std::unique_ptr<Flujo> flujo) : flujo_(std::move(flujo)) {}
ClienteObs::ClienteObs(ClienteObs&&) noexcept = default;
ClienteObs& ClienteObs::operator=(ClienteObs&&) noexcept = default;
ClienteObs::~ClienteObs() = default;

plataforma::Reloj& ClienteObs::reloj() { return flujo_->reloj(); }

std::shared_ptr<const std::chrono::steady_clock::time_point> ClienteObs::latido() const {
    return flujo_ ? flujo_->latido() : nullptr;
}

std::optional<ErrorObs> ClienteObs::cerrada() const {
    if (!flujo_ || !flujo_->fin()) return std::nullopt;
    return error_de_fin(*flujo_->fin());
}

void ClienteObs::guardar_evento(json evento) {
    if (eventos_.size() >= MAX_EVENTOS) eventos_.pop_front();
    eventos_.push_back(std::move(evento));
    ++guardados_;
}

std::optional<json> ClienteObs::sacar_evento() {
    if (eventos_.empty()) return std::nullopt;
    json e = std::move(eventos_.front());
    eventos_.pop_front();
    return e;
}

namespace cliente {

namespace {

ResultadoObs<json> leer_json(const std::string& texto) {
    auto r = protocolo::leer_json(texto);
    if (!r) return error_obs(TipoErrorObs::Protocolo, textos::json_invalido(r.error()));
    return std::move(r).valor();
}

}  // namespace

QCoro::Task<ResultadoObs<ClienteObs>> abrir(std::string url, std::shared_ptr<plataforma::Reloj> reloj) {
    auto flujo = std::make_unique<Flujo>(reloj);
    const auto limite = reloj->monotono() + LIMITE_APERTURA;
    // Signals are connected already: a bad address is reported from inside open().
    flujo->ws().open(QUrl(QString::fromStdString(url)));
    for (;;) {
        if (auto e = flujo->sacar()) {
            if (e->tipo == Entrante::Abierto) break;
            if (e->tipo == Entrante::Texto) continue;  // cannot come before the opening
            co_return error_obs(TipoErrorObs::NoEscucha, std::string(textos::NO_ESCUCHA));
        }
        if (reloj->monotono() >= limite) {
            co_return error_obs(TipoErrorObs::Tiempo,
                                textos::no_respondio(static_cast<int>(LIMITE_APERTURA.count() / 1000), url));
        }
        co_await flujo->esperar(limite);
    }
    co_return ClienteObs(std::move(flujo));
}

ResultadoObs<void> enviar(ClienteObs& cliente, const json& mensaje) {
    QWebSocket& ws = cliente.flujo().ws();
    if (ws.state() != QAbstractSocket::ConnectedState) {
        return error_obs(TipoErrorObs::Conexion, textos::no_se_pudo_enviar("la conexión no está abierta"));
    }
    const std::string texto = protocolo::escribir(mensaje);
    const qint64 enviados = ws.sendTextMessage(QString::fromStdString(texto));
    if (enviados != static_cast<qint64>(texto.size())) {
        return error_obs(TipoErrorObs::Conexion, textos::no_se_pudo_enviar(ws.errorString().toStdString()));
    }
    ws.flush();
    cliente.flujo().acusar();
    return lib::Nada{};
}

QCoro::Task<ResultadoObs<json>> recibir(ClienteObs& cliente, std::chrono::milliseconds limite) {
    Flujo& f = cliente.flujo();
    const auto fin = f.reloj().monotono() + limite;
    for (;;) {
        if (f.reloj().monotono() >= fin) co_return error_obs(TipoErrorObs::Tiempo, std::string(textos::DEJO_DE_CONTESTAR));
        if (auto e = f.sacar()) {
            if (e->tipo == Entrante::Texto) co_return leer_json(e->texto);
            if (e->tipo == Entrante::Abierto) continue;
            co_return lib::Falla<ErrorObs>{error_de_fin(*e)};
        }
        co_await f.esperar(fin);
    }
}

void cerrar(ClienteObs cliente) {
    Flujo& f = cliente.flujo();
    f.cerrando();
    // QWebSocket always writes a status in its close frame; "normal" is the
    // nearest to none.
    if (f.ws().state() == QAbstractSocket::ConnectedState) f.ws().close(QWebSocketProtocol::CloseCodeNormal);
    // `cliente` ends here and drops the socket without waiting for OBS's answer.
}

std::optional<AjustesServidorObs> leer_config_obs_de(const std::string& texto) {
    const json j = json::parse(texto, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    auto booleano = [&](const char* clave) {
        auto it = j.find(clave);
        return it != j.end() && it->is_boolean() && it->get<bool>();
    };
    if (!booleano("server_enabled")) return std::nullopt;
    AjustesServidorObs a;
    if (auto it = j.find("server_port"); it != j.end()) {
        const auto p = leer::entero_positivo(*it).value_or(0);
        if (p >= 1 && p <= 65535) a.puerto = static_cast<std::uint16_t>(p);
    }
    if (booleano("auth_required")) {
        if (auto it = j.find("server_password"); it != j.end() && it->is_string() && !it->get_ref<const std::string&>().empty()) {
            a.contrasena = it->get<std::string>();
        }
    }
    return a;
}

std::optional<AjustesServidorObs> leer_config_obs() {
    QString base;
    if (const char* appdata = std::getenv("APPDATA")) {
        base = QString::fromLocal8Bit(appdata);
    } else if (const char* home = std::getenv("HOME")) {
        base = QString::fromLocal8Bit(home) + "/.config";
    } else {
        return std::nullopt;
    }
    const QString ruta = base + "/obs-studio/plugin_config/obs-websocket/config.json";
    // The file is a few hundred bytes; a huge one is not OBS's. Read like our
    // own files: a FIFO or a link in its place is not waited on or followed.
    auto texto = lib::leer_archivo(std::filesystem::path(ruta.toStdU16String()), 1024 * 1024);
    if (!texto.ok()) return std::nullopt;
    return leer_config_obs_de(*texto);
}

}  // namespace cliente
}  // namespace obs
