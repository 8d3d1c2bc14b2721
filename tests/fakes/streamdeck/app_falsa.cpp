/*
 * Plays the Stream Deck application for a test: it runs the plugin's bin/plugin.js under Node and
 * talks to it over a loopback WebSocket. arrancar listens, starts the process, waits for the
 * registration and only then announces the keys. al_mensaje tells sockets apart by their first
 * message, files the plugin's commands under their key and hands a settings page's messages to
 * al_mensaje_inspector, which answers them or relays them to the plugin. Keys and global settings
 * are shared state: messages and presses change them, and later payloads are built from them.
 * Presses and waits need arrancar to have finished first.
 */
#include "fakes/streamdeck/app_falsa.hpp"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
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
    // Parsing throws on a missing or malformed manifest, so a wrong folder stops the test at
    // construction and not at some later lookup.
    manifiesto_ = json::parse(ss.str());
}

// The sockets close first, which gives the plugin the chance to end by itself; it is killed only
// after two seconds. Its stderr is read last, when nothing more can be written to it.
AppStreamDeckFalsa::~AppStreamDeckFalsa() {
    if (inspector_) inspector_->close();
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
    // Only an action with two or more states in the manifest gets a "state" field; a key of a
    // single-state action is described without one.
    for (const auto& a : manifiesto_["Actions"])
        if (a["UUID"] == t.accion && a["States"].size() > 1) p["state"] = t.estado;
    return p;
}

// ASSERT_NE returns from this function alone: the test is marked as failed, but the caller goes on
// to its next statement.
void AppStreamDeckFalsa::enviar(const json& j) {
    ASSERT_NE(plugin_, nullptr);
    enviar_a(plugin_, j);
}

void AppStreamDeckFalsa::enviar_a(QWebSocket* s, const json& j) { s->sendTextMessage(QString::fromStdString(j.dump())); }

// Both the plugin's -info argument and the settings page's arguments are built from this. DEV1 is
// the device that the key events name, so the two must stay equal.
json AppStreamDeckFalsa::info() const {
    return {{"application", {{"font", "Arial"}, {"language", "es"}, {"platform", "windows"},
                             {"platformVersion", "10.0.22631"}, {"version", "7.1.0.21000"}}},
            {"colors", {{"buttonMouseOverBackgroundColor", "#464646FF"}, {"buttonPressedBackgroundColor", "#303030FF"},
                        {"buttonPressedBorderColor", "#646464FF"}, {"buttonPressedTextColor", "#969696FF"},
                        {"highlightColor", "#0078FFFF"}}},
            {"devicePixelRatio", 2},
            {"devices", json::array({{{"id", "DEV1"}, {"name", "Stream Deck"},
                                      {"size", {{"columns", 5}, {"rows", 3}}}, {"type", 0}}})},
            {"plugin", {{"uuid", "com.david.control"}, {"version", "0.1.0.0"}}}};
}

// The pointer goes into teclas_ and holds until arrancar replaces that list. Null means that no
// key has this context.
AppStreamDeckFalsa::Tecla* AppStreamDeckFalsa::tecla(const std::string& contexto) {
    auto t = std::find_if(teclas_.begin(), teclas_.end(), [&](const Tecla& x) { return x.contexto == contexto; });
    return t == teclas_.end() ? nullptr : &*t;
}

void AppStreamDeckFalsa::arrancar(std::vector<Tecla> teclas) {
    teclas_ = std::move(teclas);
    servidor_ = std::make_unique<QWebSocketServer>(QStringLiteral("Stream Deck"), QWebSocketServer::NonSecureMode);
    // Port 0 lets the system pick a free port, so fakes running at the same time don't collide;
    // the chosen number reaches the plugin through -port.
    ASSERT_TRUE(servidor_->listen(QHostAddress::LocalHost, 0));
    QObject::connect(servidor_.get(), &QWebSocketServer::newConnection, servidor_.get(), [this] {
        QWebSocket* s = servidor_->nextPendingConnection();
        // The server hands each connection out with no owner: it goes with
        // the server.
        s->setParent(servidor_.get());
        // Who it is shows in its first message: the plugin's registration or
        // a settings page's.
        QObject::connect(s, &QWebSocket::textMessageReceived, s, [this, s](const QString& t) { al_mensaje(s, t); });
    });

    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    ASSERT_FALSE(node.isEmpty()) << "node is needed to run the plugin";
    proceso_ = std::make_unique<QProcess>();
    // bin/plugin.js below is a relative path, so it resolves only from the plugin's folder.
    proceso_->setWorkingDirectory(QString::fromStdString(carpeta_.string()));
    auto env = QProcessEnvironment::systemEnvironment();
    // insert replaces a variable that already exists, so the test's values win over the inherited
    // ones.
    for (const auto& [k, v] : entorno_) env.insert(QString::fromStdString(k), QString::fromStdString(v));
    proceso_->setProcessEnvironment(env);
    // Node 24, the application's runtime, has WebSocket built in; older
    // Node needs it switched on.
    proceso_->start(node, {QStringLiteral("--experimental-websocket"), QStringLiteral("--enable-source-maps"),
                           QStringLiteral("bin/plugin.js"), QStringLiteral("-port"),
                           QString::number(servidor_->serverPort()), QStringLiteral("-pluginUUID"),
                           QString::fromStdString(uuid_), QStringLiteral("-registerEvent"),
                           QStringLiteral("registerPlugin"), QStringLiteral("-info"),
                           QString::fromStdString(info().dump())});
    ASSERT_TRUE(proceso_->waitForStarted(60000));
    // Waiting for the exit as well lets a plugin that dies at startup fail at once, with its
    // stderr in the message.
    hasta([&] { return registrado_ || proceso_->state() == QProcess::NotRunning; });
    ASSERT_TRUE(registrado_) << proceso_->readAllStandardError().toStdString();
    // This must follow the registration, because enviar needs plugin_, which al_mensaje sets at
    // that moment.
    for (const auto& t : teclas_)
        enviar({{"event", "willAppear"}, {"action", t.accion}, {"context", t.contexto}, {"device", "DEV1"},
                {"payload", carga(t)}});
}

void AppStreamDeckFalsa::al_mensaje(QWebSocket* de, const QString& texto) {
    // Parsing without exceptions turns bad text into a discarded value, which is not an object and
    // so fails the next check.
    json m = json::parse(texto.toStdString(), nullptr, false);
    ASSERT_TRUE(m.is_object()) << texto.toStdString();
    const std::string ev = m.value("event", "");
    if (de != plugin_ && de != inspector_) {
        if (ev == "registerPropertyInspector") {
            // argumentos_inspector sets this context, so it has to be called before the page
            // connects.
            ASSERT_FALSE(contexto_inspector_.empty()) << "a settings page that no key opened";
            EXPECT_EQ(m["uuid"], contexto_inspector_);
            inspector_ = de;
            inspector_registrado_ = true;
            del_inspector_.push_back(std::move(m));
            return;
        }
        ASSERT_EQ(ev, "registerPlugin") << "anything before the registration";
        ASSERT_EQ(plugin_, nullptr) << "the plugin opened a second connection";
        EXPECT_EQ(m["uuid"], uuid_);
        plugin_ = de;
        registrado_ = true;
        return;
    }
    if (de == inspector_) {
        al_mensaje_inspector(std::move(m));
        return;
    }
    // The plugin asks for global settings under its own UUID, not a key's context, so this is
    // handled before the key lookup below.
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
    Tecla* t = tecla(ctx);
    ASSERT_NE(t, nullptr) << "command for an unknown key " << ctx;
    // Keeping the state here makes later payloads and presses start from it. It is read before the
    // next line moves the message away.
    if (ev == "setState") t->estado = m["payload"]["state"].get<int>();
    por_tecla_[ctx].push_back(std::move(m));
}

// What a settings page may send, answered and relayed as the application does.
void AppStreamDeckFalsa::al_mensaje_inspector(json m) {
    del_inspector_.push_back(m);
    const std::string ev = m.value("event", "");
    EXPECT_EQ(m.value("context", ""), contexto_inspector_) << ev << ": a page speaks for its own key";
    Tecla* t = tecla(contexto_inspector_);
    ASSERT_NE(t, nullptr);
    if (ev == "getGlobalSettings") {
        json r = {{"event", "didReceiveGlobalSettings"}, {"payload", {{"settings", globales_}}}};
        // The id is echoed only when the request had one, so that the page can match the answer to
        // its question.
        if (m.contains("id")) r["id"] = m["id"];
        enviar_a(inspector_, r);
    } else if (ev == "setGlobalSettings") {
        ASSERT_TRUE(m["payload"].is_object());
        // The payload replaces the settings whole, with no merging: a field the page leaves out is
        // gone. The plugin is told; the page gets no answer.
        globales_ = m["payload"];
        enviar({{"event", "didReceiveGlobalSettings"}, {"payload", {{"settings", globales_}}}});
    } else if (ev == "getSettings") {
        json r = {{"event", "didReceiveSettings"}, {"action", t->accion}, {"context", t->contexto},
                  {"device", "DEV1"}, {"payload", carga(*t)}};
        if (m.contains("id")) r["id"] = m["id"];
        enviar_a(inspector_, r);
    } else if (ev == "setSettings") {
        ASSERT_TRUE(m["payload"].is_object());
        // Stored before the notice is built, so that carga already carries the new settings to the
        // plugin.
        t->ajustes = m["payload"];
        enviar({{"event", "didReceiveSettings"}, {"action", t->accion}, {"context", t->contexto},
                {"device", "DEV1"}, {"payload", carga(*t)}});
    } else if (ev == "sendToPlugin") {
        enviar({{"event", "sendToPlugin"}, {"action", t->accion}, {"context", t->contexto}, {"payload", m["payload"]}});
    } else {
        // These two are accepted without a reply; their only trace is the copy in del_inspector_.
        ASSERT_TRUE(ev == "openUrl" || ev == "logMessage") << "unknown event from the settings page " << ev;
    }
}

std::filesystem::path AppStreamDeckFalsa::pagina_inspector(const std::string& contexto) const {
    // The plugin-wide page is the default, and a path given by the key's own action overrides it.
    // With neither, the result is the plugin's folder.
    std::string ruta = manifiesto_.value("PropertyInspectorPath", "");
    for (const auto& t : teclas_)
        if (t.contexto == contexto)
            for (const auto& a : manifiesto_["Actions"])
                if (a["UUID"] == t.accion && a.contains("PropertyInspectorPath"))
                    ruta = a["PropertyInspectorPath"].get<std::string>();
    return carpeta_ / ruta;
}

std::vector<std::string> AppStreamDeckFalsa::argumentos_inspector(const std::string& contexto) {
    Tecla* t = tecla(contexto);
    // ASSERT macros need a void function, so this one records the failure with EXPECT and returns
    // an empty list by hand.
    EXPECT_NE(t, nullptr);
    if (!t) return {};
    contexto_inspector_ = contexto;
    const json accion = {{"action", t->accion}, {"context", t->contexto}, {"device", "DEV1"}, {"payload", carga(*t)}};
    return {std::to_string(servidor_->serverPort()), contexto, "registerPropertyInspector", info().dump(),
            accion.dump()};
}

json AppStreamDeckFalsa::ajustes_de(const std::string& contexto) const {
    for (const auto& t : teclas_)
        if (t.contexto == contexto) return t.ajustes;
    return nullptr;
}

// The state flips between the two events, as the application does by itself for an action with
// exactly two states unless DisableAutomaticStates is true. From state 0, keyDown carries 0 and
// keyUp carries 1; a setState from the plugin comes later and overrides that.
void AppStreamDeckFalsa::pulsar(const std::string& contexto) {
    Tecla* t = tecla(contexto);
    ASSERT_NE(t, nullptr);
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

// Counts from the start of the run, not from this call: after one showOk already seen, waiting for
// the next takes veces = 2.
void AppStreamDeckFalsa::esperar(const std::string& contexto, const std::string& evento, std::size_t veces) {
    hasta([&] { return cuantos(contexto, evento) >= veces; }, std::chrono::seconds(60));
}

std::string AppStreamDeckFalsa::respuesta(const std::string& contexto, std::size_t n) {
    const auto es_respuesta = [](const json& m) { return m["event"] == "showOk" || m["event"] == "showAlert"; };
    // operator[] creates the entry when the key has had no command yet, and a map reference stays
    // valid as others are added, so the wait sees new messages arrive.
    const auto& de_tecla = por_tecla_[contexto];
    hasta([&] { return static_cast<std::size_t>(std::count_if(de_tecla.begin(), de_tecla.end(), es_respuesta)) >= n; },
          std::chrono::seconds(60));
    std::size_t vistas = 0;
    // n counts from 1 and skips other commands: with setTitle, showOk, setImage, showAlert, n = 2
    // gives "showAlert". Fewer than n answers give an empty string.
    for (const auto& m : de_tecla)
        if (es_respuesta(m) && ++vistas == n) return m["event"].get<std::string>();
    return {};
}

// n counts from 1 over all the plugin's logMessage texts, in order of arrival.
std::string AppStreamDeckFalsa::linea_registro(std::size_t n) {
    hasta([&] { return registro_.size() >= n; }, std::chrono::seconds(60));
    return registro_[n - 1];
}

int AppStreamDeckFalsa::estado(const std::string& contexto) const {
    for (const auto& t : teclas_)
        if (t.contexto == contexto) return t.estado;
    // No state is negative in the manifest's numbering from 0, so -1 marks an unknown key.
    return -1;
}

}  // namespace prueba
