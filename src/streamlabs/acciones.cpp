/*
 * Runs one permitted Streamlabs action and returns a text for the user together with, where one
 * can be built, a record of the call that undoes it. ejecutar checks the permission and the
 * arguments, opens a connection and lends it to en_conexion, which picks a branch by method name
 * and sends methods without a branch as they are. Branches that can restore an earlier value read
 * it before making the change, since afterwards it is gone. Start and stop requests become
 * toggles, which esperar_interruptor follows by polling the status and looking through the events
 * gathered on the same connection.
 */
#include "streamlabs/acciones.hpp"

#include "json/escritor.hpp"
#include "plataforma/reloj.hpp"
#include "streamlabs/cliente.hpp"
#include "streamlabs/protocolo.hpp"
#include "streamlabs/reglas.hpp"

namespace streamlabs {

namespace {

using Json = nlohmann::json;

// An entry ending in "[" stands for every resource of that kind: "Scene[" matches Scene["a"] but
// neither "Scene" nor SceneItem["a"]. Other entries must be equal.
bool coincide(std::string_view tabla, std::string_view recurso) {
    if (tabla == recurso) return true;
    return tabla.ends_with('[') && recurso.starts_with(tabla) && recurso.ends_with(']') &&
           recurso.size() > tabla.size();
}

// An undo record has the same three parts that ejecutar takes: resource, method and argument list.
Json registro(std::string recurso, std::string metodo, Json args) {
    return Json{{"args", std::move(args)}, {"metodo", std::move(metodo)}, {"recurso", std::move(recurso)}};
}

// By the time this is used the action has succeeded, so an answer without a readable name gets a
// neutral word, not an error.
std::string nombre_o_hecho(const Json& r) {
    if (r.is_object())
        if (auto n = r.find("name"); n != r.end() && n->is_string()) return n->get<std::string>();
    return "hecho";
}

// A non-object, a missing key and a value that is not text all give none, so callers can read any
// answer without checking its shape first.
std::optional<std::string> texto_de(const Json& r, const char* clave) {
    if (!r.is_object()) return std::nullopt;
    auto it = r.find(clave);
    if (it == r.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// `prefijo` must not be empty: every text starts with the empty one and the loop would not end.
std::string_view sin_prefijos(std::string_view t, std::string_view prefijo) {
    while (t.starts_with(prefijo)) t.remove_prefix(prefijo.size());
    return t;
}

// The named switches: which state member and which toggle, and what is wanted.
struct Interruptor {
    const char* estado;
    // This call flips the state instead of setting it, so the current state has to be known before
    // it is sent.
    const char* alternar;
    bool encender;
};

// These four names are not sent to Streamlabs: en_conexion translates them into a status read
// plus, if needed, the toggle.
std::optional<Interruptor> interruptor(std::string_view metodo) {
    if (metodo == "iniciarEmision") return Interruptor{"streamingStatus", "toggleStreaming", true};
    if (metodo == "detenerEmision") return Interruptor{"streamingStatus", "toggleStreaming", false};
    if (metodo == "iniciarGrabacion") return Interruptor{"recordingStatus", "toggleRecording", true};
    if (metodo == "detenerGrabacion") return Interruptor{"recordingStatus", "toggleRecording", false};
    return std::nullopt;
}

// The promise a toggle answered with ({"_type":"SUBSCRIPTION","emitter":
// "PROMISE","resourceId":…}); none for a toggle that answers null.
std::optional<std::string> promesa_de(const Json& r) {
    // The null default makes a missing member compare unequal, so it ends as "no promise" without
    // an exception.
    if (!r.is_object() || r.value("_type", Json()) != "SUBSCRIPTION" || r.value("emitter", Json()) != "PROMISE")
        return std::nullopt;
    return texto_de(r, "resourceId");
}

// The outcome of the promise `id` among the events seen so far: none yet,
// fulfilled (empty text) or the rejection's message.
std::optional<std::string> desenlace(ConexionStreamlabs& c, const std::string& id) {
    for (const auto& e : c.eventos) {
        if (e.value("emitter", Json()) != "PROMISE" || e.value("resourceId", Json()) != id) continue;
        // Only an explicit true is a rejection; a missing or null isRejected counts as fulfilled.
        if (e.value("isRejected", Json()) != true) return std::string();
        // The message is read leniently: a rejection with "message": null
        // or a number is still a rejection.
        const std::string m = texto_de(e.value("data", Json()), "message").value_or("");
        // An empty text already means fulfilled to the caller, so a rejection without a message
        // must be given one.
        return m.empty() ? std::string("sin motivo") : m;
    }
    return std::nullopt;
}

std::string estado_en_texto(std::string_view estado) {
    if (estado == "starting") return "empezando";
    if (estado == "ending" || estado == "stopping") return "terminando";
    if (estado == "reconnecting") return "reconectando";
    if (estado == "live") return "emitiendo";
    if (estado == "recording") return "grabando";
    if (estado == "offline") return "apagado";
    return "en un estado que no conozco";
}

// Follows a toggle until its status settles where it was asked to go, the
// promise is rejected, or the time runs out. Streamlabs goes through starting
// or ending first; a stop may wait behind its "are you sure" dialog.
QCoro::Task<lib::Resultado<std::string>> esperar_interruptor(ConexionStreamlabs& c, Interruptor sw,
                                                             std::optional<std::string> promesa) {
    auto& reloj = plataforma::reloj();
    // Measured on the monotonic clock, so a change of the system's time neither shortens nor
    // extends the wait.
    const auto limite = reloj.monotono() + kPlazoInterruptor;
    const bool emision = std::string_view(sw.estado) == "streamingStatus";
    // Starting ends in "live" for a broadcast and "recording" for a recording; stopping either
    // ends in "offline".
    const char* deseado = sw.encender ? (emision ? "live" : "recording") : "offline";
    std::string estado;
    bool cumplida = false;
    while (true) {
        auto modelo = co_await pedir(c, "StreamingService", "getModel");
        if (!modelo) co_return lib::falla(modelo.error());
        // A missing status becomes empty text, which equals no wanted state, so it can never pass
        // for success.
        estado = texto_de(*modelo, sw.estado).value_or("");
        if (promesa) {
            if (auto d = desenlace(c, *promesa)) {
                if (!d->empty()) co_return lib::falla("Streamlabs no pudo " +
                                                      std::string(sw.encender ? "empezar" : "terminar") + ": " + *d);
                // Fulfilled does not yet mean done: the status may still be on its way, so the
                // loop goes on until it arrives or proves unchanged.
                cumplida = true;
            }
        }
        if (estado == deseado) co_return std::string("hecho en Streamlabs, comprobado");
        // True while the status is still where it began. With a start, "starting" is already a
        // change, so a fulfilled promise keeps waiting instead of failing.
        const bool sin_cambio =
            sw.encender ? (estado.empty() || estado == "offline") : estado == (emision ? "live" : "recording");
        // Fulfilled with nothing changed: the dialog was answered "no" or the
        // go-live window was closed.
        if (cumplida && sin_cambio)
            co_return lib::falla(sw.encender ? "Streamlabs no empezó a emitir (¿se cerró su ventana de emisión?)"
                                             : "Streamlabs no detuvo la emisión: se canceló su confirmación");
        // Tested after the read, so the status is looked at one last time before giving up.
        if (reloj.monotono() >= limite) break;
        co_await reloj.esperar(kPausaInterruptor);
    }
    // "ending" shows that the stop is under way and merely slow, so it gets the general message
    // below; any other status is taken as an unanswered confirmation.
    if (emision && !sw.encender && estado != "ending")
        co_return lib::falla("Streamlabs pide confirmar que quieres detener la emisión: contesta en su ventana");
    if (emision && sw.encender && (estado.empty() || estado == "offline"))
        co_return lib::falla("Streamlabs no empezó a emitir a tiempo: mira si espera algo en su ventana de emisión");
    co_return lib::falla("Streamlabs no terminó el cambio a tiempo (sigue " + estado_en_texto(estado) + ")");
}

QCoro::Task<lib::Resultado<Hecho>> en_conexion(ConexionStreamlabs& c, std::string recurso, std::string metodo,
                                               std::vector<Json> args) {
    // The 7 is "Scene[" plus "]": Scene[abc] has 10 characters and leaves the 3 of "abc". What is
    // inside is resolved to an id and the resource is rebuilt with it, so the branches below work
    // with the resolved scene.
    if (recurso.starts_with("Scene[") && recurso.ends_with(']') && recurso.size() >= 7) {
        std::string dentro = recurso.substr(6, recurso.size() - 7);
        auto id = co_await resolver_escena(c, std::move(dentro));
        if (!id) co_return lib::falla(id.error());
        recurso = recurso_escena(*id);
    }

    if (metodo == "makeSceneActive") {
        // Read before the switch because the undo record needs the scene that was active; if it
        // cannot be read, nothing is changed.
        auto antes = co_await pedir(c, "ScenesService", "activeSceneId");
        if (!antes) co_return lib::falla(antes.error());
        // A missing or non-text argument becomes an empty name and is left for resolver_escena to
        // judge.
        const std::string buscada = !args.empty() && args[0].is_string() ? args[0].get<std::string>() : "";
        auto id = co_await resolver_escena(c, buscada);
        if (!id) co_return lib::falla(id.error());
        std::vector<Json> con_id{Json(*id)};
        auto cambio = co_await peticion(c, recurso, metodo, std::move(con_id));
        if (!cambio) co_return lib::falla(cambio.error());
        // The active scene is asked for again, and success is reported only if it is the one
        // requested, whatever the change itself answered.
        auto despues = co_await pedir(c, "ScenesService", "activeSceneId");
        if (!despues) co_return lib::falla(despues.error());
        if (!despues->is_string() || despues->get<std::string>() != *id)
            co_return lib::falla("Streamlabs no cambió de escena");
        co_return Hecho{"escena al aire, comprobado",
                        registro("ScenesService", "makeSceneActive", Json::array({*antes}))};
    }
    if (metodo == "createScene") {
        auto r = co_await peticion(c, recurso, metodo, args);
        if (!r) co_return lib::falla(r.error());
        Hecho h{"escena creada: " + nombre_o_hecho(*r), std::nullopt};
        // Without an id in the answer the scene still counts as created, but there is no undo for
        // it.
        if (auto id = texto_de(*r, "id")) h.inverso = registro("ScenesService", "removeScene", Json::array({*id}));
        co_return h;
    }
    if (metodo == "createAndAddSource") {
        auto r = co_await peticion(c, recurso, metodo, args);
        if (!r) co_return lib::falla(r.error());
        // The undo removes the source itself, whereas the one for addSource below removes only the
        // item placed in the scene.
        co_return Hecho{"fuente añadida: " + nombre_o_hecho(*r), inverso_fuente(texto_de(*r, "sourceId"))};
    }
    if (metodo == "addSource") {
        auto r = co_await peticion(c, recurso, metodo, args);
        if (!r) co_return lib::falla(r.error());
        co_return Hecho{"fuente puesta en la escena", inverso_elemento(texto_de(*r, "resourceId"))};
    }
    if (metodo == "setVisibility") {
        // SceneItem["s","i"] loses its word and the rest is read as a list: the scene's id first,
        // the item's second. With fewer than two parts the old visibility stays unknown.
        const auto partes = lista_o_vacia(lista_de_texto(sin_prefijos(recurso, "SceneItem")));
        std::optional<bool> antes;
        if (partes.size() >= 2) {
            std::string escena = recurso_escena(partes[0]);
            auto items = co_await pedir(c, escena.c_str(), "getItems");
            // A failed read does not stop the change; it only leaves the undo marked as unknown.
            if (items && items->is_array()) {
                for (const auto& e : *items) {
                    if (!e.is_object()) continue;
                    auto id = e.find("sceneItemId");
                    if (id == e.end() || !id->is_string() || id->get<std::string>() != partes[1]) continue;
                    if (auto v = e.find("visible"); v != e.end() && v->is_boolean()) antes = v->get<bool>();
                    // The item was found, so the search ends even if its visibility was not a
                    // boolean.
                    break;
                }
            }
        }
        auto r = co_await peticion(c, recurso, metodo, args);
        if (!r) co_return lib::falla(r.error());
        // An item whose visibility could not be read keeps an undo that says
        // so: putting it back "visible" would be a guess.
        Hecho h{"hecho en Streamlabs", antes ? registro(recurso, "setVisibility", Json::array({*antes}))
                                             : inverso_desconocido(recurso, "setVisibility")};
        co_return h;
    }
    if (metodo == "setMuted" || metodo == "setDeflection") {
        // Reduces AudioSource["mic"] to mic, the bare id that getSource takes. `fuente` is a view
        // into `recurso`, which must stay unchanged while it is in use.
        std::string_view fuente = quitar_cierres(sin_prefijos(recurso, "AudioSource["));
        while (fuente.starts_with('"')) fuente.remove_prefix(1);
        while (fuente.ends_with('"')) fuente.remove_suffix(1);
        std::vector<Json> con_fuente{Json(std::string(fuente))};
        const std::string nombre_fuente(fuente);
        auto antes = co_await peticion(c, "AudioService", "getSource", std::move(con_fuente));
        // Unlike with visibility, a failed read stops here, before the change is sent.
        if (!antes) co_return lib::falla(antes.error());
        // Streamlabs answers null for a source it does not know (or without
        // audio); the change itself would fail with an internal error.
        if (!antes->is_object())
            co_return lib::falla("no hay ninguna fuente de audio «" + nombre_fuente + "» en Streamlabs");
        auto r = co_await peticion(c, recurso, metodo, args);
        if (!r) co_return lib::falla(r.error());
        // The value before, only as Streamlabs said it: a missing mute state
        // or fader is not taken for "not muted" or "full volume".
        std::optional<Json> valor;
        if (metodo == "setMuted") {
            if (auto m = antes->find("muted"); m != antes->end() && m->is_boolean()) valor = Json(m->get<bool>());
        } else if (auto f = antes->find("fader"); f != antes->end() && f->is_object()) {
            if (auto x = f->find("deflection"); x != f->end() && x->is_number())
                valor = Json(static_cast<double>(x->get<double>()));  // always a float: 1 is written 1.0
        }
        co_return Hecho{"hecho en Streamlabs", valor ? registro(recurso, metodo, Json::array({*valor}))
                                                     : inverso_desconocido(recurso, metodo)};
    }
    if (auto sw = interruptor(metodo)) {
        auto modelo = co_await pedir(c, "StreamingService", "getModel");
        if (!modelo) co_return lib::falla(modelo.error());
        bool encendido = false;
        // Every status except a missing, empty or "offline" one counts as on. A start asked for
        // during "starting" therefore sends nothing, where a second toggle could stop it.
        if (auto e = texto_de(*modelo, sw->estado)) encendido = !e->empty() && *e != "offline";
        // Nothing was changed, so there is nothing to undo.
        if (encendido == sw->encender) co_return Hecho{"ya estaba así", std::nullopt};
        auto r = co_await pedir(c, "StreamingService", sw->alternar);
        if (!r) co_return lib::falla(r.error());
        // If the toggle answered without a promise, the status alone decides the outcome.
        auto fin = co_await esperar_interruptor(c, *sw, promesa_de(*r));
        if (!fin) co_return lib::falla(fin.error());
        Hecho h{*fin, std::nullopt};
        // Only starting a recording can be undone. The record names the switch and not the raw
        // toggle, so undoing it after the recording has already ended finds it off and does not
        // start a new one.
        if (metodo == "iniciarGrabacion")
            h.inverso = registro("StreamingService", "detenerGrabacion", Json::array());
        co_return h;
    }
    auto r = co_await peticion(c, recurso, metodo, args);
    if (!r) co_return lib::falla(r.error());
    // A plain false is a refusal; null and every other answer count as success.
    if (r->is_boolean() && !r->get<bool>()) co_return lib::falla("Streamlabs dijo que no");
    Hecho h{"hecho en Streamlabs", std::nullopt};
    // Each replay buffer call is the other's undo.
    if (metodo == "startReplayBuffer") h.inverso = registro("StreamingService", "stopReplayBuffer", Json::array());
    if (metodo == "stopReplayBuffer") h.inverso = registro("StreamingService", "startReplayBuffer", Json::array());
    co_return h;
}

}  // namespace

// Method and resource must match in the same entry: a method listed for one resource is not
// thereby allowed on another.
bool accion_permitida(std::string_view recurso, std::string_view metodo) {
    for (const auto& [r, m] : ACCIONES)
        if (m == metodo && coincide(r, recurso)) return true;
    return false;
}

bool deshacer_permitido(std::string_view recurso, std::string_view metodo) {
    if (accion_permitida(recurso, metodo)) return true;
    // Besides the listed actions, this admits the removals that the undo records of createScene,
    // createAndAddSource and addSource ask for.
    return (recurso == "ScenesService" && metodo == "removeScene") ||
           (recurso == "SourcesService" && metodo == "removeSource") ||
           (metodo == "remove" && recurso.starts_with("SceneItem["));
}

std::string recurso_escena(std::string_view id) {
    std::string s = "Scene[";
    json::anexar_texto(s, id);
    return s + "]";
}

// The argument list is empty because the old value was never learned. Whoever replays a record
// must look at `desconocido` first, since this call is incomplete as it stands.
nlohmann::json inverso_desconocido(std::string recurso, std::string metodo) {
    Json r = registro(std::move(recurso), std::move(metodo), Json::array());
    r["desconocido"] = true;
    return r;
}

std::optional<nlohmann::json> inverso_fuente(std::optional<std::string> id_fuente) {
    // Without an id there is no record at all, not one marked as unknown: nothing would say which
    // source to remove.
    if (!id_fuente) return std::nullopt;
    return registro("SourcesService", "removeSource", Json::array({*id_fuente}));
}

std::optional<nlohmann::json> inverso_elemento(std::optional<std::string> recurso_elemento) {
    if (!recurso_elemento) return std::nullopt;
    return registro(*recurso_elemento, "remove", Json::array());
}

QCoro::Task<lib::Resultado<Hecho>> ejecutar(std::string recurso, std::string metodo, nlohmann::json args) {
    if (!accion_permitida(recurso, metodo)) co_return lib::falla(std::string(NO_PERMITIDA));
    std::vector<Json> lista;
    // Arguments that are not an array are treated as none, and revisar_llamada judges the
    // resulting empty list.
    if (args.is_array()) lista.assign(args.begin(), args.end());
    // Refused before the pipe is even opened (the client's own look comes
    // again before each request).
    if (auto e = revisar_llamada(metodo, lista)) co_return lib::falla(std::string(NO_LO_MANDO) + *e);
    auto c = co_await conectar(6);
    if (!c) co_return lib::falla(c.error());
    // en_conexion works on a reference to this object, so it has to live here until the awaited
    // call has finished.
    auto conexion = std::move(c).valor();
    auto r = co_await en_conexion(conexion, std::move(recurso), std::move(metodo), std::move(lista));
    // The retry note is added only to a success; a failure keeps its own text.
    if (r && conexion.reintentos > 0) r->detalle += " (Streamlabs estaba ocupado y lo intenté otra vez)";
    co_return r;
}

}  // namespace streamlabs
