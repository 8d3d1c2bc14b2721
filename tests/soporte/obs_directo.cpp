#include "soporte/obs_directo.hpp"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <algorithm>

#include "soporte/tarea.hpp"

namespace prueba {

using json = nlohmann::json;
using Reloj = std::chrono::steady_clock;

namespace {

std::string b64_sha256(const std::string& texto) {
    QByteArray resumen = QCryptographicHash::hash(QByteArray::fromStdString(texto), QCryptographicHash::Sha256);
    return resumen.toBase64().toStdString();
}

RespuestaObs leer_respuesta(const json& d) {
    RespuestaObs r;
    r.tipo = d.value("requestType", std::string());
    const json& estado = d.contains("requestStatus") ? d["requestStatus"] : json::object();
    r.ok = estado.value("result", false);
    r.codigo = estado.value("code", 0);
    r.comentario = estado.value("comment", std::string());
    r.datos = d.contains("responseData") ? d["responseData"] : json();
    return r;
}

std::string describir(const RespuestaObs& r) {
    return r.tipo + " rechazada (código " + std::to_string(r.codigo) + "): " + r.comentario;
}

}  // namespace

struct ObsDirecto::Impl {
    ms limite;
    QWebSocket ws;
    std::deque<json> entrantes;  // messages not looked at yet
    std::deque<json> eventos;
    QEventLoop* bucle = nullptr;
    bool abierto = false;
    bool cerrado = false;
    std::optional<int> codigo_cierre;
    std::string razon_cierre;
    std::string error_red;
    std::string version;
    uint64_t contador = 0;

    // What to undo, in creation order.
    struct Deshacer {
        enum Tipo { Escena, Entrada } tipo;
        std::string nombre;
    };
    std::vector<Deshacer> creados;
    std::optional<json> servicio_previo;
    bool emision_propia = false;

    explicit Impl(ms l) : limite(l) {
        QObject::connect(&ws, &QWebSocket::textMessageReceived, &ws, [this](const QString& texto) {
            json m = json::parse(texto.toStdString(), nullptr, false);
            if (m.is_discarded()) m = json{{"no_json", texto.toStdString()}};
            entrantes.push_back(std::move(m));
            despertar();
        });
        QObject::connect(&ws, &QWebSocket::connected, &ws, [this] {
            abierto = true;
            despertar();
        });
        QObject::connect(&ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &ws, [this](QAbstractSocket::SocketError) {
            error_red = ws.errorString().toStdString();
            despertar();
        });
        QObject::connect(&ws, &QWebSocket::disconnected, &ws, [this] {
            cerrado = true;
            codigo_cierre = static_cast<int>(ws.closeCode());
            razon_cierre = ws.closeReason().toStdString();
            despertar();
        });
        QObject::connect(&ws, &QWebSocket::stateChanged, &ws, [this](QAbstractSocket::SocketState s) {
            if (s == QAbstractSocket::UnconnectedState) {
                cerrado = true;
                despertar();
            }
        });
    }

    void despertar() {
        if (bucle != nullptr) bucle->quit();
    }

    // Runs Qt's events until `listo` holds or the deadline passes.
    bool esperar_hasta(const std::function<bool()>& listo, Reloj::time_point fin) {
        while (!listo()) {
            auto queda = std::chrono::duration_cast<ms>(fin - Reloj::now());
            if (queda.count() <= 0) return false;
            QEventLoop local;
            QTimer reloj;
            reloj.setSingleShot(true);
            QObject::connect(&reloj, &QTimer::timeout, &local, &QEventLoop::quit);
            reloj.start(static_cast<int>(queda.count()));
            bucle = &local;
            local.exec();
            bucle = nullptr;
        }
        return true;
    }

    std::string por_que_cerrada() const {
        std::string texto = "OBS cerró la conexión";
        if (codigo_cierre) texto += " (código " + std::to_string(*codigo_cierre) + ")";
        if (!razon_cierre.empty()) texto += ": " + razon_cierre;
        if (!error_red.empty()) texto += " [" + error_red + "]";
        return texto;
    }

    lib::Resultado<json> siguiente(Reloj::time_point fin) {
        if (!esperar_hasta([this] { return !entrantes.empty() || cerrado; }, fin)) {
            return lib::falla("OBS no contestó a tiempo");
        }
        if (entrantes.empty()) return lib::falla(por_que_cerrada());
        json m = std::move(entrantes.front());
        entrantes.pop_front();
        return m;
    }

    lib::Resultado<void> enviar(const json& m) {
        if (cerrado || !abierto) return lib::falla(por_que_cerrada());
        ws.sendTextMessage(QString::fromStdString(m.dump()));
        ws.flush();
        return {};
    }

    // Waits for the op `op` answer to `id`, keeping events on the way.
    lib::Resultado<json> respuesta(int op, const std::string& id) {
        auto fin = Reloj::now() + limite;
        for (;;) {
            auto m = siguiente(fin);
            if (!m) return lib::falla(m.error());
            const json& msj = *m;
            int op_llegado = msj.value("op", -1);
            if (op_llegado == 5 && msj.contains("d")) {
                eventos.push_back(msj["d"]);
            } else if (op_llegado == op && msj.contains("d") && msj["d"].value("requestId", "") == id) {
                return msj["d"];
            }
        }
    }

    std::string nuevo_id() { return "prueba-" + std::to_string(++contador); }
};

ObsDirecto::ObsDirecto(ms limite) {
    asegurar_aplicacion();
    d_ = std::make_unique<Impl>(limite);
}

ObsDirecto::~ObsDirecto() { cerrar(); }

lib::Resultado<void> ObsDirecto::conectar(const ObsReal& obs, uint32_t eventos) {
    if (obs.url.empty()) return lib::falla("el OBS de prueba no está arrancado");
    return conectar(obs.url, obs.contrasena, eventos);
}

lib::Resultado<void> ObsDirecto::conectar(const std::string& url, const std::optional<std::string>& contrasena,
                                          uint32_t eventos) {
    auto& d = *d_;
    if (conectado() || d.ws.state() != QAbstractSocket::UnconnectedState) return lib::falla("ya conectado");
    d.abierto = false;
    d.cerrado = false;
    d.version.clear();
    d.codigo_cierre.reset();
    d.razon_cierre.clear();
    d.error_red.clear();
    d.entrantes.clear();
    d.ws.open(QUrl(QString::fromStdString(url)));
    auto fin = Reloj::now() + d.limite;
    if (!d.esperar_hasta([&d] { return d.abierto || d.cerrado; }, fin)) {
        d.ws.abort();
        return lib::falla("OBS no abrió el WebSocket a tiempo (" + url + ")");
    }
    if (!d.abierto) return lib::falla("no se pudo abrir " + url + ": " + d.error_red);

    auto hola = d.siguiente(Reloj::now() + d.limite);
    if (!hola) return lib::falla("sin Hello: " + hola.error());
    if (hola->value("op", -1) != 0 || !hola->contains("d")) return lib::falla("el primer mensaje no fue un Hello");
    const json& dh = (*hola)["d"];
    d.version = dh.value("obsWebSocketVersion", std::string());

    json identificar = {{"rpcVersion", 1}, {"eventSubscriptions", eventos}};
    if (dh.contains("authentication") && contrasena) {
        const json& a = dh["authentication"];
        std::string secreto = b64_sha256(*contrasena + a.value("salt", ""));
        identificar["authentication"] = b64_sha256(secreto + a.value("challenge", ""));
    }
    if (auto e = d.enviar({{"op", 1}, {"d", identificar}}); !e) return e;

    auto listo = d.siguiente(Reloj::now() + d.limite);
    if (!listo) return lib::falla("sin Identified: " + listo.error());
    if (listo->value("op", -1) != 2) return lib::falla("tras Identify llegó " + listo->dump());
    return {};
}

bool ObsDirecto::conectado() const { return d_->abierto && !d_->cerrado; }
std::optional<int> ObsDirecto::codigo_cierre() const { return d_->codigo_cierre; }
std::string ObsDirecto::razon_cierre() const { return d_->razon_cierre; }
const std::string& ObsDirecto::version() const { return d_->version; }

void ObsDirecto::cerrar() {
    if (!d_) return;
    if (conectado()) deshacer();
    if (d_->ws.state() != QAbstractSocket::UnconnectedState) {
        d_->ws.close();
        d_->esperar_hasta([this] { return d_->cerrado; }, Reloj::now() + std::chrono::seconds(2));
        if (!d_->cerrado) d_->ws.abort();
    }
    d_->abierto = false;
}

lib::Resultado<RespuestaObs> ObsDirecto::pedir(const std::string& tipo, const json& datos) {
    auto& d = *d_;
    std::string id = d.nuevo_id();
    json dd = {{"requestType", tipo}, {"requestId", id}};
    if (!datos.is_null()) dd["requestData"] = datos;
    if (auto e = d.enviar({{"op", 6}, {"d", dd}}); !e) return lib::falla(tipo + ": " + e.error());
    auto r = d.respuesta(7, id);
    if (!r) return lib::falla(tipo + ": " + r.error());
    auto respuesta = leer_respuesta(*r);
    respuesta.tipo = tipo;
    return respuesta;
}

lib::Resultado<std::vector<RespuestaObs>> ObsDirecto::lote(const std::vector<std::pair<std::string, json>>& peticiones,
                                                           bool parar_al_fallar) {
    auto& d = *d_;
    std::string id = d.nuevo_id();
    json lista = json::array();
    for (const auto& [tipo, datos] : peticiones) {
        json p = {{"requestType", tipo}};
        if (!datos.is_null()) p["requestData"] = datos;
        lista.push_back(std::move(p));
    }
    json dd = {{"requestId", id}, {"haltOnFailure", parar_al_fallar}, {"executionType", 0}, {"requests", lista}};
    if (auto e = d.enviar({{"op", 8}, {"d", dd}}); !e) return lib::falla("lote: " + e.error());
    auto r = d.respuesta(9, id);
    if (!r) return lib::falla("lote: " + r.error());
    std::vector<RespuestaObs> respuestas;
    for (const json& uno : r->value("results", json::array())) respuestas.push_back(leer_respuesta(uno));
    return respuestas;
}

json ObsDirecto::exigir(const std::string& tipo, const json& datos) {
    auto r = pedir(tipo, datos);
    if (!r) {
        ADD_FAILURE() << r.error();
        return nullptr;
    }
    if (!r->ok) {
        ADD_FAILURE() << describir(*r) << " con " << datos.dump();
        return nullptr;
    }
    return r->datos.is_null() ? json::object() : r->datos;
}

lib::Resultado<json> ObsDirecto::esperar(const std::string& tipo, const json& datos,
                                         const std::function<bool(const json&)>& cumple, ms limite) {
    auto fin = Reloj::now() + limite;
    json ultimo;
    for (;;) {
        auto r = pedir(tipo, datos);
        if (!r) return lib::falla(r.error());
        if (!r->ok) return lib::falla(describir(*r));
        ultimo = r->datos;
        if (cumple(ultimo)) return ultimo;
        if (Reloj::now() >= fin) {
            return lib::falla(tipo + " no llegó al estado esperado a tiempo; última respuesta: " + ultimo.dump());
        }
        // Poll gently: every answer costs OBS work too.
        d_->esperar_hasta([] { return false; }, std::min(fin, Reloj::now() + ms(100)));
    }
}

lib::Resultado<void> ObsDirecto::esperar_ausente(const std::string& nombre, ms limite) {
    auto fin = Reloj::now() + limite;
    for (;;) {
        // GetSourceActive looks the name up among every source, scenes included.
        auto r = pedir("GetSourceActive", {{"sourceName", nombre}});
        if (!r) return lib::falla(r.error());
        if (!r->ok && r->codigo == 600) return {};
        if (Reloj::now() >= fin) return lib::falla("«" + nombre + "» sigue en OBS");
        d_->esperar_hasta([] { return false; }, std::min(fin, Reloj::now() + ms(20)));
    }
}

std::deque<json>& ObsDirecto::eventos() { return d_->eventos; }

lib::Resultado<json> ObsDirecto::esperar_evento(const std::string& tipo, ms limite) {
    auto& d = *d_;
    auto fin = Reloj::now() + limite;
    for (;;) {
        auto es = std::find_if(d.eventos.begin(), d.eventos.end(),
                               [&](const json& e) { return e.value("eventType", "") == tipo; });
        if (es != d.eventos.end()) {
            json datos = es->value("eventData", json::object());
            d.eventos.erase(es);
            return datos;
        }
        auto m = d.siguiente(fin);
        if (!m) return lib::falla("sin evento " + tipo + ": " + m.error());
        if (m->value("op", -1) == 5 && m->contains("d")) d.eventos.push_back((*m)["d"]);
    }
}

// A test that kills OBS (as a crash would) loses what OBS had not yet saved
// of its collection, a removal included: an OBS started again may hold a
// source that an earlier test created and removed. A name this test creates
// is its own, so such a leftover goes first.
// OBS keeps a removed input for as long as a scene off the air (or a group)
// still holds an item of it, well past any wait; its items go first.
void ObsDirecto::soltar_de_las_escenas(const std::string& nombre) {
    const auto quitar_de = [&](const char* lista, const std::string& contenedor) {
        auto items = pedir(lista, {{"sceneName", contenedor}});
        if (!items || !items->ok) return;
        for (const auto& i : items->datos.value("sceneItems", json::array()))
            if (i.value("sourceName", "") == nombre)
                (void)pedir("RemoveSceneItem", {{"sceneName", contenedor}, {"sceneItemId", i.value("sceneItemId", 0)}});
    };
    if (auto g = pedir("GetGroupList"); g && g->ok)
        for (const auto& n : g->datos.value("groups", json::array()))
            if (n.is_string()) quitar_de("GetGroupSceneItemList", n.get<std::string>());
    if (auto l = pedir("GetSceneList"); l && l->ok)
        for (const auto& e : l->datos.value("scenes", json::array()))
            quitar_de("GetSceneItemList", e.value("sceneName", ""));
}

// OBS's window keeps its own reference to each item of the scene on screen
// and drops it when the scene says the item went. An item that goes while the
// window is still taking it in (a create and a removal a few milliseconds
// apart, on a busy machine) is kept in the list with nothing left to say it
// went, and its source with it: removed, but holding its name, until the list
// is built again. Moving an item of the scene on screen to the place it
// already has makes the window compare the scene with its list and build it
// again; it comes after the window has taken in every earlier change, so it
// also catches an item it is still taking in. An input still in a scene, or
// never removed, stays as it was.
void ObsDirecto::rehacer_lista_de_fuentes() {
    auto lista = pedir("GetSceneList");
    if (!lista || !lista->ok) return;
    const json& datos = lista->datos;
    const char* clave = datos.value("currentPreviewSceneName", json()).is_string() ? "currentPreviewSceneName"
                                                                                   : "currentProgramSceneName";
    const std::string en_pantalla = datos.value(clave, json()).is_string() ? datos[clave].get<std::string>() : "";
    if (en_pantalla.empty()) return;
    auto items = pedir("GetSceneItemList", {{"sceneName", en_pantalla}});
    if (!items || !items->ok) return;
    const json lista_items = items->datos.value("sceneItems", json::array());
    if (lista_items.empty()) return;
    const json& uno = lista_items.front();
    (void)pedir("SetSceneItemIndex", {{"sceneName", en_pantalla},
                                      {"sceneItemId", uno.value("sceneItemId", 0)},
                                      {"sceneItemIndex", uno.value("sceneItemIndex", 0)}});
}

bool ObsDirecto::quitar_sobrante(const std::string& nombre) {
    auto escena = pedir("RemoveScene", {{"sceneName", nombre}});
    if (!escena || !escena->ok) {
        soltar_de_las_escenas(nombre);
        // Its last item gone, OBS may already have let the source go itself.
        auto entrada = pedir("RemoveInput", {{"inputName", nombre}});
        if (!entrada || (!entrada->ok && entrada->codigo != 600)) return false;
        rehacer_lista_de_fuentes();
    }
    return static_cast<bool>(esperar_ausente(nombre));
}

lib::Resultado<void> ObsDirecto::crear_escena(const std::string& nombre) {
    auto r = pedir("CreateScene", {{"sceneName", nombre}});
    if (r && !r->ok && r->codigo == 601 && quitar_sobrante(nombre)) r = pedir("CreateScene", {{"sceneName", nombre}});
    if (!r) return lib::falla(r.error());
    if (!r->ok) return lib::falla(describir(*r));
    d_->creados.push_back({Impl::Deshacer::Escena, nombre});
    return {};
}

lib::Resultado<int> ObsDirecto::crear_entrada(const std::string& escena, const std::string& nombre,
                                              const std::string& tipo, const json& ajustes) {
    const json pedido = {{"sceneName", escena},
                         {"inputName", nombre},
                         {"inputKind", tipo},
                         {"inputSettings", ajustes},
                         {"sceneItemEnabled", true}};
    auto r = pedir("CreateInput", pedido);
    if (r && !r->ok && r->codigo == 601 && quitar_sobrante(nombre)) r = pedir("CreateInput", pedido);
    if (!r) return lib::falla(r.error());
    if (!r->ok) return lib::falla(describir(*r));
    d_->creados.push_back({Impl::Deshacer::Entrada, nombre});
    return r->datos.value("sceneItemId", 0);
}

lib::Resultado<int> ObsDirecto::crear_color(const std::string& escena, const std::string& nombre, uint32_t color,
                                            int ancho, int alto) {
    return crear_entrada(escena, nombre, "color_source_v3",
                         {{"color", color}, {"width", ancho}, {"height", alto}});
}

lib::Resultado<void> ObsDirecto::emitir_a(const std::string& rtmp, const std::string& clave) {
    if (!d_->servicio_previo) {
        auto previo = pedir("GetStreamServiceSettings");
        if (!previo) return lib::falla(previo.error());
        if (!previo->ok) return lib::falla(describir(*previo));
        d_->servicio_previo = previo->datos;
    }
    auto r = pedir("SetStreamServiceSettings",
                   {{"streamServiceType", "rtmp_custom"},
                    {"streamServiceSettings", {{"server", rtmp}, {"key", clave}, {"use_auth", false}}}});
    if (!r) return lib::falla(r.error());
    if (!r->ok) return lib::falla(describir(*r));
    return {};
}

lib::Resultado<void> ObsDirecto::empezar_emision(ms limite) {
    auto r = pedir("StartStream");
    if (!r) return lib::falla(r.error());
    if (!r->ok) return lib::falla(describir(*r));
    d_->emision_propia = true;
    auto activa = esperar("GetStreamStatus", nullptr,
                          [](const json& s) { return s.value("outputActive", false) && s.value("outputBytes", int64_t{0}) > 0; },
                          limite);
    if (!activa) return lib::falla(activa.error());
    return {};
}

lib::Resultado<void> ObsDirecto::parar_emision(ms limite) {
    auto r = pedir("StopStream");
    if (!r) return lib::falla(r.error());
    // Refused when it is not streaming (code 501): then it is stopped already.
    if (!r->ok && r->codigo != 501) return lib::falla(describir(*r));
    auto parada = esperar("GetStreamStatus", nullptr,
                          [](const json& s) { return !s.value("outputActive", true); }, limite);
    if (!parada) return lib::falla(parada.error());
    d_->emision_propia = false;
    return {};
}

void ObsDirecto::deshacer() {
    auto& d = *d_;
    if (d.emision_propia) {
        if (auto e = parar_emision(); !e) ADD_FAILURE() << "al deshacer: " << e.error();
    }
    // Scenes and inputs go in reverse order of creation; an input that a test
    // removed itself (code 600, not found) is fine.
    for (auto it = d.creados.rbegin(); it != d.creados.rend(); ++it) {
        bool escena = it->tipo == Impl::Deshacer::Escena;
        if (!escena) soltar_de_las_escenas(it->nombre);
        auto r = escena ? pedir("RemoveScene", {{"sceneName", it->nombre}})
                        : pedir("RemoveInput", {{"inputName", it->nombre}});
        if (!r) {
            ADD_FAILURE() << "al deshacer: " << r.error();
        } else if (!r->ok && r->codigo != 600) {
            ADD_FAILURE() << "al deshacer: " << describir(*r);
        }
    }
    if (std::any_of(d.creados.begin(), d.creados.end(),
                    [](const Impl::Deshacer& c) { return c.tipo == Impl::Deshacer::Entrada; }))
        rehacer_lista_de_fuentes();
    // The next test may create the same names right away.
    for (const auto& creado : d.creados) {
        if (auto e = esperar_ausente(creado.nombre); !e) ADD_FAILURE() << "al deshacer: " << e.error();
    }
    d.creados.clear();
    if (d.servicio_previo) {
        json previo = *d.servicio_previo;
        d.servicio_previo.reset();
        exigir("SetStreamServiceSettings", previo);
    }
}

}  // namespace prueba
