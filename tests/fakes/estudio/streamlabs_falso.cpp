/*
 * Plays a JSON-RPC server on a local socket, one JSON object per line each way. The read callback
 * in atender cuts lines, logs each request and applies the failure modes; responder then works out
 * the reply from scenes, audio sources and the two output states, which its calls also change.
 * Events raised by a toggle wait in antes_de_la_proxima_ and go out ahead of the reply to a later
 * request.
 */
#include "fakes/estudio/streamlabs_falso.hpp"

#include <QLocalSocket>

#include <memory>

#include "soporte/tarea.hpp"
#include <stdexcept>

#include "plataforma/tuberia.hpp"

namespace prueba {

using Json = nlohmann::json;

StreamlabsFalso::StreamlabsFalso() {
    asegurar_aplicacion();
    auto ruta = plataforma::ruta_tuberia("slobs");
    if (!ruta) throw std::runtime_error("sin carpeta para la tubería: " + ruta.error());
    // Where the socket is a file, one left behind by a run that died would make listen fail.
    QLocalServer::removeServer(QString::fromStdString(*ruta));
    // Has to be set before listen, which is when the access rights take effect.
    servidor_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!servidor_.listen(QString::fromStdString(*ruta)))
        throw std::runtime_error("el Streamlabs falso no escucha: " + servidor_.errorString().toStdString());
    QObject::connect(&servidor_, &QLocalServer::newConnection, this, [this] {
        while (auto* s = servidor_.nextPendingConnection()) atender(s);
    });
}

StreamlabsFalso::~StreamlabsFalso() { servidor_.close(); }

// Gives each request as "resource.method" in order of arrival, including those that were answered
// as busy or not at all.
std::vector<std::string> StreamlabsFalso::metodos() const {
    std::vector<std::string> m;
    for (const auto& p : pedidos_) m.push_back(p["params"]["resource"].get<std::string>() + "." + p["method"].get<std::string>());
    return m;
}

// Writes the bytes as they are to the newest connection; the caller adds any newline. With no
// connection left it does nothing.
void StreamlabsFalso::mandar(const std::string& bytes) {
    if (ultima_) ultima_->write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void StreamlabsFalso::atender(QLocalSocket* s) {
    s->setParent(this);
    ultima_ = s;
    // A newer connection may already have taken the place of this one, so the pointer is cleared
    // only if it still names this socket.
    QObject::connect(s, &QObject::destroyed, this, [this, s] {
        if (ultima_ == s) ultima_ = nullptr;
    });
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    QObject::connect(s, &QLocalSocket::readyRead, s, [this, s, buffer] {
        buffer->append(s->readAll());
        qsizetype fin;
        // A read can bring several lines or part of one; an unfinished tail stays in the buffer
        // for the next readyRead.
        while ((fin = buffer->indexOf('\n')) >= 0) {
            const QByteArray linea = buffer->left(fin);
            buffer->remove(0, fin + 1);
            Json pedido = Json::parse(linea.toStdString(), nullptr, false);
            if (pedido.is_discarded()) throw std::runtime_error("línea que no es JSON: " + linea.toStdString());
            pedidos_.push_back(pedido);
            if (humor == Humor::Silencio) continue;
            if (humor == Humor::Cerrar) {
                s->disconnectFromServer();
                return;
            }
            // The queue is emptied before responder runs, so an event raised by this request waits
            // for the next one that gets an answer.
            std::string salida;
            for (auto& l : antes_de_la_proxima_) salida += l + "\n";
            antes_de_la_proxima_.clear();
            Json r;
            // Each busy answer uses up one count and never reaches responder, so the state does
            // not change: with ocupado at 2, two requests fail and the third is carried out.
            if (ocupado > 0) {
                --ocupado;
                r = {{"jsonrpc", "2.0"},
                     {"id", nullptr},
                     {"error", {{"code", -32603}, {"message", "INTERNAL_JSON_RPC_ERROR API server is busy. Try again later"}}}};
            } else {
                r = responder(pedido);
            }
            if (humor == Humor::SinId) r.erase("id");
            // The noise a client has to skip before its own reply: an empty line, a notification,
            // a reply to an id it may not have used and a line that is not JSON.
            if (humor == Humor::ConRuido)
                salida += "\n{\"jsonrpc\":\"2.0\",\"method\":\"evento\"}\n{\"id\":999,\"result\":1}\nno es json\n";
            salida += r.dump() + "\n";
            s->write(salida.data(), static_cast<qint64>(salida.size()));
        }
    });
}

Json StreamlabsFalso::responder(const Json& p) {
    const std::string metodo = p["method"].get<std::string>();
    const std::string recurso = p["params"]["resource"].get<std::string>();
    const Json args = p["params"]["args"];
    Json r = {{"jsonrpc", "2.0"}, {"id", p["id"]}};
    // A scripted reply wins over the behaviour below and is found by method name alone, whatever
    // the resource. Only its id is replaced, so that it matches the request.
    if (auto g = guion.find(metodo); g != guion.end()) {
        Json x = g->second;
        x["id"] = p["id"];
        return x;
    }
    // The pointer goes into the escenas vector, so it must not be kept across a createScene, which
    // can move the elements.
    auto escena_de = [&](const std::string& id) -> EscenaFalsa* {
        for (auto& e : escenas)
            if (e.id == id) return &e;
        return nullptr;
    };
    auto id_de_recurso = [&](const std::string& prefijo) -> std::string {
        // Scene["e1"] → e1, as Streamlabs reads its handles.
        std::string dentro = recurso.substr(prefijo.size(), recurso.size() - prefijo.size() - 1);
        // For Scene["e1"] the cut leaves "e1" with its quotes, which parses to e1; a handle
        // without quotes does not parse as a string and is used as it stands.
        Json j = Json::parse(dentro, nullptr, false);
        return j.is_string() ? j.get<std::string>() : dentro;
    };
    if (recurso == "ScenesService" && metodo == "getScenes") {
        Json l = Json::array();
        for (const auto& e : escenas) l.push_back({{"id", e.id}, {"name", e.nombre}});
        r["result"] = l;
    } else if (recurso == "ScenesService" && metodo == "activeSceneId") {
        r["result"] = al_aire;
    } else if (metodo == "makeSceneActive") {
        const bool existe = escena_de(args.at(0).get<std::string>()) != nullptr;
        // With NoCambiaEscena the answer is still true for a known scene; only a read of
        // activeSceneId shows that it did not change.
        if (humor != Humor::NoCambiaEscena && existe) al_aire = args[0];
        r["result"] = existe;
    } else if (recurso == "ScenesService" && metodo == "createScene") {
        // Ids follow the size of the list: with two scenes present the new one is e3.
        escenas.push_back({"e" + std::to_string(escenas.size() + 1), args.at(0).get<std::string>(), {}});
        r["result"] = {{"id", escenas.back().id}, {"name", escenas.back().nombre}};
    } else if (recurso.starts_with("Scene[") && metodo == "getItems") {
        Json l = Json::array();
        if (auto* e = escena_de(id_de_recurso("Scene[")))
            for (const auto& [id, v] : e->items) l.push_back({{"sceneItemId", id}, {"visible", v}});
        r["result"] = l;
    } else if (recurso.starts_with("SceneItem[") && metodo == "setVisibility") {
        // Position 9 is the opening bracket itself, so what is left of SceneItem["e1","i1"] is a
        // JSON array: scene id first, item id second.
        Json partes = Json::parse(recurso.substr(9), nullptr, false);
        if (partes.is_array() && partes.size() >= 2)
            if (auto* e = escena_de(partes[0]))
                for (auto& [id, v] : e->items)
                    if (id == partes[1]) v = args.at(0).get<bool>();
        // The answer is null whether or not an item matched, so a wrong handle shows only in a
        // later getItems.
        r["result"] = nullptr;
    } else if (recurso == "AudioService" && metodo == "getSource") {
        auto it = fuentes_audio.find(args.at(0).get<std::string>());
        // An unknown source reads as null, whereas setting something on it below is an error.
        r["result"] = it == fuentes_audio.end() ? Json() : it->second;
    } else if (recurso.starts_with("AudioSource[") && (metodo == "setMuted" || metodo == "setDeflection")) {
        auto it = fuentes_audio.find(id_de_recurso("AudioSource["));
        if (it == fuentes_audio.end()) {
            r["error"] = {{"code", -32000},
                          {"message", "INTERNAL_SERVER_ERROR TypeError: Cannot read properties of undefined (reading '" +
                                          metodo + "')\n    at AudioSource." + metodo + " (app.js:1:1)"}};
            return r;
        }
        auto& f = it->second;
        if (metodo == "setMuted") f["muted"] = args.at(0);
        else f["fader"]["deflection"] = args.at(0);
        r["result"] = nullptr;
    } else if (recurso == "StreamingService" && metodo == "getModel") {
        // The reply is filled before the transitions are counted down. With lecturas_transicion at
        // 2, two reads show "starting" and the third shows "live".
        r["result"] = {{"streamingStatus", emision},
                       {"streamingStatusTime", "2026-12-14T10:00:00.000Z"},
                       {"recordingStatus", grabacion},
                       {"recordingStatusTime", "2026-12-14T10:00:00.000Z"},
                       {"replayBufferStatus", "offline"},
                       {"replayBufferStatusTime", "2026-12-14T10:00:00.000Z"}};
        // A change in progress settles after a few reads.
        for (auto& t : transiciones_)
            if (--t.lecturas <= 0) *t.estado = t.final;
        // A finished transition has to go, or later reads would write its final state over a newer
        // one.
        std::erase_if(transiciones_, [](const Transicion& t) { return t.lecturas <= 0; });
    } else if (recurso == "StreamingService" && metodo == "toggleStreaming") {
        const std::string uuid = "5f0c6a1e-0000-4000-8000-00000000000" + std::to_string(++promesas_);
        // The reply only names the promise by its resourceId; the outcome comes later in an event
        // with the same id.
        r["result"] = {{"_type", "SUBSCRIPTION"}, {"resourceId", uuid}, {"emitter", "PROMISE"}};
        Json evento = {{"id", nullptr},
                       {"jsonrpc", "2.0"},
                       {"result", {{"_type", "EVENT"}, {"emitter", "PROMISE"}, {"resourceId", uuid}}}};
        if (promesa == Promesa::Cancela) {
            // The promise resolves without a rejection although emision was left alone, so only
            // the streaming status tells this from a real start.
            evento["result"]["data"] = nullptr;
            evento["result"]["isRejected"] = false;
            antes_de_la_proxima_.push_back(evento.dump());
        } else if (promesa == Promesa::Rechaza) {
            evento["result"]["data"] = {{"message", motivo_rechazo}};
            evento["result"]["isRejected"] = true;
            antes_de_la_proxima_.push_back(evento.dump());
        } else if (promesa == Promesa::Cumple && (emision == "offline" || emision == "live")) {
            // While the state is "starting" or "ending" this branch is not taken: the toggle still
            // returns a promise, but nothing changes and no event follows.
            const bool arrancar = emision == "offline";
            emision = arrancar ? "starting" : "ending";
            // The entry points at the member itself, so getModel can settle streaming and
            // recording with the same loop.
            transiciones_.push_back({&emision, arrancar ? "live" : "offline", lecturas_transicion});
            evento["result"]["data"] = nullptr;
            evento["result"]["isRejected"] = false;
            antes_de_la_proxima_.push_back(evento.dump());
        }
    } else if (recurso == "StreamingService" && metodo == "toggleRecording") {
        // Acts only from offline or recording; a no-op while it changes.
        if (grabacion == "offline" || grabacion == "recording") {
            const bool arrancar = grabacion == "offline";
            grabacion = arrancar ? "starting" : "stopping";
            transiciones_.push_back({&grabacion, arrancar ? "recording" : "offline", lecturas_transicion});
        }
        r["result"] = nullptr;
    } else {
        // Any other call gets the answer the test has set, not an error.
        r["result"] = respuesta_generica;
    }
    return r;
}

}  // namespace prueba
