#include "obs/cliente.hpp"

#include "obs/leer.hpp"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <map>
#include <string_view>
#include <filesystem>
#include <utility>

#include "lib/base/archivos.hpp"
#include "lib/redactor.hpp"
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

bool ClienteObs::en_esta_maquina() const {
    if (!flujo_) return false;
    const QHostAddress otro = flujo_->ws().peerAddress();
    if (otro.isNull()) return false;
    if (otro.isLoopback()) return true;
    const auto propias = QNetworkInterface::allAddresses();
    return std::any_of(propias.begin(), propias.end(), [&](const QHostAddress& a) { return a.isEqual(otro); });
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
    return enviar_texto(cliente, protocolo::escribir(mensaje));
}

ResultadoObs<void> enviar_texto(ClienteObs& cliente, const std::string& texto) {
    QWebSocket& ws = cliente.flujo().ws();
    if (ws.state() != QAbstractSocket::ConnectedState) {
        return error_obs(TipoErrorObs::Conexion, textos::no_se_pudo_enviar("la conexión no está abierta"));
    }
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

namespace {

std::string_view sin_blancos(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// OBS reads a boolean as "true" in any case or as a number other than 0.
bool verdadero_ini(std::string_view v) {
    if (v.size() == 4) {
        std::string m(v);
        for (char& c : m) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (m == "true") return true;
    }
    long long n = 0;
    const auto [resto, err] = std::from_chars(v.data(), v.data() + v.size(), n);
    return err == std::errc() && resto == v.data() + v.size() && n != 0;
}

}  // namespace

std::optional<AjustesServidorObs> leer_global_ini_de(std::string_view texto) {
    if (texto.starts_with("\xEF\xBB\xBF")) texto.remove_prefix(3);
    bool en_la_seccion = false, hay_seccion = false;
    std::map<std::string, std::string, std::less<>> claves;
    while (!texto.empty()) {
        const auto fin = texto.find('\n');
        const std::string_view linea = sin_blancos(texto.substr(0, fin));
        texto = fin == std::string_view::npos ? std::string_view{} : texto.substr(fin + 1);
        if (linea.starts_with('[')) {
            const auto cierre = linea.find(']');
            en_la_seccion = cierre != std::string_view::npos && linea.substr(1, cierre - 1) == "OBSWebSocket";
            hay_seccion = hay_seccion || en_la_seccion;
            continue;
        }
        const auto igual = linea.find('=');
        if (!en_la_seccion || igual == std::string_view::npos) continue;
        claves.insert_or_assign(std::string(sin_blancos(linea.substr(0, igual))), std::string(sin_blancos(linea.substr(igual + 1))));
    }
    if (!hay_seccion) return std::nullopt;
    auto valor = [&](std::string_view clave) -> std::optional<std::string_view> {
        const auto it = claves.find(clave);
        if (it == claves.end()) return std::nullopt;
        return std::string_view(it->second);
    };
    // The server is off until the streamer switches it on (obs-websocket's
    // own default when the key is not written).
    if (!verdadero_ini(valor("ServerEnabled").value_or("false"))) return std::nullopt;
    AjustesServidorObs a;
    if (auto p = valor("ServerPort")) {
        unsigned n = 0;
        const auto [resto, err] = std::from_chars(p->data(), p->data() + p->size(), n);
        if (err == std::errc() && resto == p->data() + p->size() && n >= 1 && n <= 65535) a.puerto = static_cast<std::uint16_t>(n);
    }
    // A password is asked for unless the streamer switched that off.
    if (verdadero_ini(valor("AuthRequired").value_or("true"))) {
        if (auto clave = valor("ServerPassword"); clave && !clave->empty()) a.contrasena = std::string(*clave);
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
    const std::filesystem::path carpeta((base + "/obs-studio").toStdU16String());
    // The files are a few kilobytes; a huge one is not OBS's. Read like our
    // own files: a FIFO or a link in its place is not waited on or followed.
    // obs-websocket keeps its settings in its own file since OBS 30; OBS 28
    // and 29 keep them in OBS's global.ini.
    std::optional<AjustesServidorObs> ajustes;
    if (auto propio = lib::leer_archivo(carpeta / "plugin_config" / "obs-websocket" / "config.json", 1024 * 1024); propio.ok()) {
        ajustes = leer_config_obs_de(*propio);
    } else if (auto ini = lib::leer_archivo(carpeta / "global.ini", 1024 * 1024); ini.ok()) {
        ajustes = leer_global_ini_de(*ini);
    }
    // Whoever uses the password, it stays out of every log while OBS keeps it.
    if (ajustes) lib::fijar_secreto("obs.ajustes", ajustes->contrasena.value_or(""));
    return ajustes;
}

void ocultar_contrasena_en_uso(const std::optional<std::string>& contrasena) {
    lib::fijar_secreto("obs", contrasena.value_or(""));
}

}  // namespace cliente
}  // namespace obs
