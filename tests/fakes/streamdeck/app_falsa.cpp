#include "fakes/streamdeck/app_falsa.hpp"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QWebSocket>
#include <QWebSocketServer>

#include <fstream>
#include <set>
#include <sstream>

#include "soporte/tarea.hpp"

namespace prueba {

using nlohmann::json;

AppStreamDeckFalsa::AppStreamDeckFalsa(std::filesystem::path carpeta, std::map<std::string, std::string> entorno)
    : carpeta_(std::move(carpeta)), entorno_(std::move(entorno)) {
    asegurar_aplicacion();
    std::ifstream f(carpeta_ / "manifest.json");
    std::stringstream ss;
    ss << f.rdbuf();
    manifiesto_ = json::parse(ss.str());
}

AppStreamDeckFalsa::~AppStreamDeckFalsa() {
    if (plugin_) plugin_->close();
    if (proceso_) {
        if (!proceso_->waitForFinished(2000)) {
            proceso_->kill();
            proceso_->waitForFinished(2000);
        }
        const std::string salida = proceso_->readAllStandardError().toStdString();
        if (!salida.empty()) std::fprintf(stderr, "plugin (stderr): %s\n", salida.c_str());
    }
}

json AppStreamDeckFalsa::carga(const Tecla& t) const {
    json p = {{"settings", t.ajustes},
              {"coordinates", {{"column", 0}, {"row", 0}}},
              {"controller", "Keypad"},
              {"isInMultiAction", false}};
    for (const auto& a : manifiesto_["Actions"])
        if (a["UUID"] == t.accion && a["States"].size() > 1) p["state"] = t.estado;
    return p;
}

void AppStreamDeckFalsa::enviar(const json& j) {
    ASSERT_NE(plugin_, nullptr);
    plugin_->sendTextMessage(QString::fromStdString(j.dump()));
}

void AppStreamDeckFalsa::arrancar(std::vector<Tecla> teclas) {
    teclas_ = std::move(teclas);
    servidor_ = std::make_unique<QWebSocketServer>(QStringLiteral("Stream Deck"), QWebSocketServer::NonSecureMode);
    ASSERT_TRUE(servidor_->listen(QHostAddress::LocalHost, 0));
    QObject::connect(servidor_.get(), &QWebSocketServer::newConnection, servidor_.get(), [this] {
        QWebSocket* s = servidor_->nextPendingConnection();
        if (plugin_) {
            ADD_FAILURE() << "the plugin opened a second connection";
            s->close();
            return;
        }
        plugin_ = s;
        QObject::connect(s, &QWebSocket::textMessageReceived, s, [this](const QString& t) { al_mensaje(t); });
    });

    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    ASSERT_FALSE(node.isEmpty()) << "node is needed to run the plugin";
    json info = {{"application", {{"font", "Arial"}, {"language", "es"}, {"platform", "windows"},
                                  {"platformVersion", "10.0.22631"}, {"version", "7.1.0.21000"}}},
                 {"devicePixelRatio", 2},
                 {"devices", json::array({{{"id", "DEV1"}, {"name", "Stream Deck"},
                                           {"size", {{"columns", 5}, {"rows", 3}}}, {"type", 0}}})},
                 {"plugin", {{"uuid", "com.david.control"}, {"version", "0.1.0.0"}}}};
    proceso_ = std::make_unique<QProcess>();
    proceso_->setWorkingDirectory(QString::fromStdString(carpeta_.string()));
    auto env = QProcessEnvironment::systemEnvironment();
    for (const auto& [k, v] : entorno_) env.insert(QString::fromStdString(k), QString::fromStdString(v));
    proceso_->setProcessEnvironment(env);
    // Node 24, the application's runtime, has WebSocket built in; older
    // Node needs it switched on.
    proceso_->start(node, {QStringLiteral("--experimental-websocket"), QStringLiteral("--enable-source-maps"),
                           QStringLiteral("bin/plugin.js"), QStringLiteral("-port"),
                           QString::number(servidor_->serverPort()), QStringLiteral("-pluginUUID"),
                           QString::fromStdString(uuid_), QStringLiteral("-registerEvent"),
                           QStringLiteral("registerPlugin"), QStringLiteral("-info"),
                           QString::fromStdString(info.dump())});
    ASSERT_TRUE(proceso_->waitForStarted(5000));
    hasta([&] { return registrado_ || proceso_->state() == QProcess::NotRunning; });
    ASSERT_TRUE(registrado_) << proceso_->readAllStandardError().toStdString();
    for (const auto& t : teclas_)
        enviar({{"event", "willAppear"}, {"action", t.accion}, {"context", t.contexto}, {"device", "DEV1"},
                {"payload", carga(t)}});
}

void AppStreamDeckFalsa::al_mensaje(const QString& texto) {
    json m = json::parse(texto.toStdString(), nullptr, false);
    ASSERT_TRUE(m.is_object()) << texto.toStdString();
    const std::string ev = m.value("event", "");
    if (!registrado_) {
        ASSERT_EQ(ev, "registerPlugin") << "anything before the registration";
        EXPECT_EQ(m["uuid"], uuid_);
        registrado_ = true;
        return;
    }
    if (ev == "getGlobalSettings") {
        EXPECT_EQ(m["context"], uuid_);
        enviar({{"event", "didReceiveGlobalSettings"}, {"payload", {{"settings", globales_}}}});
        return;
    }
    if (ev == "logMessage") {
        registro_.push_back(m["payload"]["message"].get<std::string>());
        return;
    }
    static const std::set<std::string> comandos = {"setTitle", "setImage", "setState", "showOk", "showAlert"};
    ASSERT_TRUE(comandos.count(ev)) << "unknown event " << ev;
    const std::string ctx = m.value("context", "");
    auto t = std::find_if(teclas_.begin(), teclas_.end(), [&](const Tecla& x) { return x.contexto == ctx; });
    ASSERT_NE(t, teclas_.end()) << "command for an unknown key " << ctx;
    if (ev == "setState") t->estado = m["payload"]["state"].get<int>();
    por_tecla_[ctx].push_back(std::move(m));
}

void AppStreamDeckFalsa::pulsar(const std::string& contexto) {
    auto t = std::find_if(teclas_.begin(), teclas_.end(), [&](const Tecla& x) { return x.contexto == contexto; });
    ASSERT_NE(t, teclas_.end());
    json base = {{"action", t->accion}, {"context", t->contexto}, {"device", "DEV1"}};
    json abajo = base;
    abajo["event"] = "keyDown";
    abajo["payload"] = carga(*t);
    enviar(abajo);
    for (const auto& a : manifiesto_["Actions"])
        if (a["UUID"] == t->accion && a["States"].size() == 2 && !a.value("DisableAutomaticStates", false))
            t->estado = 1 - t->estado;
    json arriba = base;
    arriba["event"] = "keyUp";
    arriba["payload"] = carga(*t);
    enviar(arriba);
}

std::size_t AppStreamDeckFalsa::cuantos(const std::string& contexto, const std::string& evento) const {
    auto it = por_tecla_.find(contexto);
    if (it == por_tecla_.end()) return 0;
    return static_cast<std::size_t>(
        std::count_if(it->second.begin(), it->second.end(), [&](const json& m) { return m["event"] == evento; }));
}

void AppStreamDeckFalsa::esperar(const std::string& contexto, const std::string& evento, std::size_t veces) {
    hasta([&] { return cuantos(contexto, evento) >= veces; }, std::chrono::seconds(15));
}

std::string AppStreamDeckFalsa::linea_registro(std::size_t n) {
    hasta([&] { return registro_.size() >= n; }, std::chrono::seconds(15));
    return registro_[n - 1];
}

int AppStreamDeckFalsa::estado(const std::string& contexto) const {
    for (const auto& t : teclas_)
        if (t.contexto == contexto) return t.estado;
    return -1;
}

}  // namespace prueba
