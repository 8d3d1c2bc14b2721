#include "obs/montaje/quitar.hpp"

#include <algorithm>
#include <chrono>
#include <set>
#include <utility>

#include "obs/leer.hpp"

namespace obs::montaje {

namespace {

using Json = nlohmann::json;

// The pause between two reads while a scene leaves program and preview.
constexpr std::chrono::milliseconds kPausaEspera{100};
// The reads while a scene of the record leaves program and preview (a
// transition takes its time), asking again every so many of them.
constexpr int kLecturasCambio = 50;
constexpr int kCadaCuantasPedir = 5;

// Why an input of the record was left while OBS still held a scene of it.
constexpr std::string_view kEscenaSinSoltar =
    "no la quito mientras OBS no suelte las escenas del montaje; vuelve a deshacerlo en un momento";
// Why a scene of the record was left in OBS (after its name).
constexpr std::string_view kEnPantalla =
    "sigue en el programa o en la vista previa de OBS y no hay otra escena a la que cambiar; quítala a mano";

const std::string& uuid_en(const std::vector<std::string>& uuids, std::size_t i) {
    static const std::string vacio;
    return i < uuids.size() ? uuids[i] : vacio;
}

struct EntradaObs {
    std::string nombre;
    std::string uuid;
};

std::vector<EntradaObs> leer_entradas(const Json& respuesta) {
    std::vector<EntradaObs> entradas;
    for (const auto& e : leer::lista(respuesta, "inputs"))
        entradas.push_back({leer::texto(e, "inputName").value_or(""), leer::texto(e, "inputUuid").value_or("")});
    return entradas;
}

// Whether the record's scene i is the scene named (or with the uuid) given.
bool es_escena(const Montaje& m, std::size_t i, const std::string& nombre, const std::string& uuid_leido) {
    if (nombre.empty() && uuid_leido.empty()) return false;
    const std::string& uuid = uuid_en(m.uuidEscenas, i);
    return !uuid.empty() && !uuid_leido.empty() ? uuid == uuid_leido : m.escenasCreadas[i] == nombre;
}

bool es_del_montaje(const Montaje& m, const std::string& nombre, const std::string& uuid) {
    for (std::size_t i = 0; i < m.escenasCreadas.size(); ++i)
        if (es_escena(m, i, nombre, uuid)) return true;
    return false;
}

// Whether a scene of the record is on program or on preview.
bool en_pantalla(const Montaje& m, const EscenasObs& lista) {
    return es_del_montaje(m, lista.actual, lista.uuid_actual) || es_del_montaje(m, lista.vista, lista.uuid_vista);
}

// The first scene OBS lists that the record did not make; "" when every
// scene is the montage's.
std::string escena_ajena(const Montaje& m, const EscenasObs& lista) {
    for (const auto& e : lista.escenas)
        if (!e.nombre.empty() && !es_del_montaje(m, e.nombre, e.uuid)) return e.nombre;
    return "";
}

// What OBS had not let go after the wait is not removed yet: it moves from
// the removed to the failed, saying so.
void sin_soltar_aun(Quitado& q, const std::vector<Ida>& quedan) {
    for (const auto& i : quedan) {
        std::erase(q.quitadas, i.nombre);
        q.fallidas.push_back(i.nombre + ": " + sin_soltar({i}));
    }
}

// One step's outcome into the two lists.
void anotar(Quitado& q, const Contestado& r, const std::string& que) {
    if (r.ok() || ya_no_esta(r.error()))
        q.quitadas.push_back(que);
    else
        q.fallidas.push_back(que + ": " + r.error().mensaje);
}

}  // namespace

EscenasObs leer_escenas(const Json& respuesta) {
    EscenasObs lista;
    for (const auto& e : leer::lista(respuesta, "scenes"))
        lista.escenas.push_back({leer::texto(e, "sceneName").value_or(""), leer::texto(e, "sceneUuid").value_or("")});
    lista.actual = leer::texto(respuesta, "currentProgramSceneName").value_or("");
    lista.uuid_actual = leer::texto(respuesta, "currentProgramSceneUuid").value_or("");
    lista.vista = leer::texto(respuesta, "currentPreviewSceneName").value_or("");
    lista.uuid_vista = leer::texto(respuesta, "currentPreviewSceneUuid").value_or("");
    return lista;
}

QCoro::Task<ResultadoObs<EscenasObs>> leer_escenas(Canal& canal) {
    auto r = co_await canal.una(pedido("GetSceneList"));
    if (!r.ok()) co_return lib::falla(r.error());
    co_return leer_escenas(*r);
}

QCoro::Task<Quitado> quitar_montaje(Canal& canal, Montaje m) {
    Quitado q;

    // OBS 29 falls over when a scene goes while it is on program or preview
    // (studio mode above all): such a scene is first replaced there by one of
    // the streamer's own, and only removed once OBS says it was replaced.
    std::vector<bool> retenida(m.escenasCreadas.size(), false);
    if (!m.escenasCreadas.empty()) {
        auto lista = co_await leer_escenas(canal);
        const std::string refugio = lista.ok() ? escena_ajena(m, *lista) : "";
        // In studio mode OBS may swap the old program scene back onto preview
        // once its transition ends: what is still on screen is asked again
        // every few reads.
        for (int lectura = 0; lista.ok() && en_pantalla(m, *lista) && !refugio.empty() && lectura < kLecturasCambio;
             ++lectura) {
            if (lectura % kCadaCuantasPedir == 0) {
                std::vector<Pedido> cambiar;
                if (es_del_montaje(m, lista->vista, lista->uuid_vista))
                    cambiar.push_back(pedido("SetCurrentPreviewScene", {{"sceneName", refugio}}));
                if (es_del_montaje(m, lista->actual, lista->uuid_actual))
                    cambiar.push_back(pedido("SetCurrentProgramScene", {{"sceneName", refugio}}));
                (void)co_await lote_por_pedido(canal, std::move(cambiar));
            }
            co_await canal.pausa(kPausaEspera);
            lista = co_await leer_escenas(canal);
        }
        if (lista.ok())
            for (std::size_t i = 0; i < m.escenasCreadas.size(); ++i)
                retenida[i] = es_escena(m, i, lista->actual, lista->uuid_actual) ||
                              es_escena(m, i, lista->vista, lista->uuid_vista);
    }

    // Scene items, then scenes: each batch runs in order on OBS's side and
    // every request has its own outcome.
    std::vector<Pedido> elementos;
    for (const auto& [escena, id] : m.elementosCreados)
        elementos.push_back(pedido("RemoveSceneItem", {{"sceneName", escena}, {"sceneItemId", id}}));
    if (!elementos.empty()) {
        auto r = co_await lote_por_pedido(canal, std::move(elementos));
        for (std::size_t i = 0; i < r.size(); ++i)
            anotar(q, r[i], m.elementosCreados[i].first + " #" + std::to_string(m.elementosCreados[i].second));
    }
    std::vector<Pedido> escenas;
    std::vector<std::size_t> cuales;
    for (std::size_t i = 0; i < m.escenasCreadas.size(); ++i) {
        if (retenida[i]) {
            q.fallidas.push_back(m.escenasCreadas[i] + ": " + std::string(kEnPantalla));
            continue;
        }
        const std::string& uuid = uuid_en(m.uuidEscenas, i);
        escenas.push_back(uuid.empty() ? pedido("RemoveScene", {{"sceneName", m.escenasCreadas[i]}})
                                       : pedido("RemoveScene", {{"sceneUuid", uuid}}));
        cuales.push_back(i);
    }
    std::vector<Ida> idas;  // what was removed now, to wait until OBS has let it go
    if (!escenas.empty()) {
        const auto desde = canal.marca_eventos();
        auto r = co_await lote_por_pedido(canal, std::move(escenas));
        std::vector<std::string> quitadas;
        for (std::size_t k = 0; k < r.size(); ++k) {
            const std::size_t i = cuales[k];
            anotar(q, r[k], m.escenasCreadas[i]);
            if (!r[k].ok()) continue;
            const std::string& uuid = uuid_en(m.uuidEscenas, i);
            idas.push_back({m.escenasCreadas[i], uuid});
            quitadas.push_back(uuid.empty() ? m.escenasCreadas[i] : uuid);
        }
        // The list of scenes is read further down: not while OBS's window
        // is still removing them.
        if (!quitadas.empty()) (void)co_await esperar_lista_de_escenas(canal, desde, std::move(quitadas));
    }

    // OBS lets a removed scene go a moment later, and its sources stay
    // referenced until then; removing them meanwhile is what it does not
    // survive: while it holds one, the inputs stay.
    const std::vector<Ida> escenas_sin_soltar = co_await esperar_que_suelte(canal, std::move(idas));
    sin_soltar_aun(q, escenas_sin_soltar);

    // The inputs left and, when the montage made any, the scenes left, to
    // know which of its inputs a scene it did not make still shows: two
    // independent reads, one round trip.
    std::optional<EscenasObs> quedan;
    std::optional<std::vector<EntradaObs>> entradas;
    {
        std::vector<Pedido> lecturas;
        if (!m.fuentesCreadas.empty()) lecturas.push_back(pedido("GetSceneList"));
        lecturas.push_back(pedido("GetInputList"));
        auto leidas = co_await lote_por_pedido(canal, std::move(lecturas));
        if (leidas.size() == 2 && leidas.front().ok()) quedan = leer_escenas(*leidas.front());
        if (leidas.back().ok()) entradas = leer_entradas(*leidas.back());
    }

    // What the scenes the montage did not make show, by source name (its own
    // items are gone by now).
    std::set<std::string> a_la_vista;
    if (quedan && !m.fuentesCreadas.empty()) {
        std::vector<Pedido> listas;
        for (const auto& e : quedan->escenas) {
            // A scene of the record that is still there (its removal failed)
            // is the montage's own.
            if (!es_del_montaje(m, e.nombre, e.uuid))
                listas.push_back(pedido("GetSceneItemList", {{"sceneName", e.nombre}}));
        }
        if (!listas.empty()) {
            auto leidas = co_await lote_por_pedido(canal, std::move(listas));
            for (const auto& r : leidas) {
                if (!r.ok()) continue;
                for (const auto& item : leer::lista(*r, "sceneItems"))
                    if (auto nombre = leer::texto(item, "sourceName")) a_la_vista.insert(*nombre);
            }
        }
    }

    // Inputs: what the list shows gone needs no request.
    std::vector<Pedido> quitar;
    std::vector<std::size_t> cual;
    std::vector<bool> ido(m.fuentesCreadas.size(), false);
    std::vector<bool> conservada(m.fuentesCreadas.size(), false);
    std::vector<bool> retenida_entrada(m.fuentesCreadas.size(), false);
    for (std::size_t i = 0; i < m.fuentesCreadas.size(); ++i) {
        const std::string& nombre = m.fuentesCreadas[i];
        const std::string& uuid = uuid_en(m.uuidFuentes, i);
        if (entradas) {
            const auto esta = std::find_if(entradas->begin(), entradas->end(), [&](const EntradaObs& e) {
                return uuid.empty() ? e.nombre == nombre : e.uuid == uuid;
            });
            if (esta == entradas->end()) {
                ido[i] = true;
                continue;
            }
            if (a_la_vista.count(esta->nombre)) {
                conservada[i] = true;
                continue;
            }
        }
        if (!escenas_sin_soltar.empty()) {
            retenida_entrada[i] = true;
            continue;
        }
        quitar.push_back(uuid.empty() ? pedido("RemoveInput", {{"inputName", nombre}})
                                      : pedido("RemoveInput", {{"inputUuid", uuid}}));
        cual.push_back(i);
    }
    std::vector<Contestado> quitadas;
    if (!quitar.empty()) quitadas = co_await lote_por_pedido(canal, std::move(quitar));
    idas.clear();
    for (std::size_t i = 0, k = 0; i < m.fuentesCreadas.size(); ++i) {
        if (ido[i]) {
            q.quitadas.push_back(m.fuentesCreadas[i]);
            continue;
        }
        if (conservada[i]) {
            q.conservadas.push_back(m.fuentesCreadas[i]);
            continue;
        }
        if (retenida_entrada[i]) {
            q.fallidas.push_back(m.fuentesCreadas[i] + ": " + std::string(kEscenaSinSoltar));
            continue;
        }
        const Contestado& r = quitadas[k++];
        anotar(q, r, m.fuentesCreadas[i]);
        if (r.ok()) idas.push_back({m.fuentesCreadas[i], uuid_en(m.uuidFuentes, i)});
    }
    // The next mount may use the same names, and OBS must be done with these.
    sin_soltar_aun(q, co_await esperar_que_suelte(canal, std::move(idas)));
    co_return q;
}

QCoro::Task<ResultadoObs<Quitado>> deshacer_montaje(Canal& canal, Montaje m) {
    // Two independent reads, one round trip; the first failure in this order
    // is the one told.
    std::vector<Pedido> lecturas;
    lecturas.push_back(pedido("GetStreamStatus"));
    lecturas.push_back(pedido("GetSceneList"));
    auto leidas = co_await lote_por_pedido(canal, std::move(lecturas));
    if (!leidas[0].ok()) co_return lib::falla(leidas[0].error());
    if (!leidas[1].ok()) co_return lib::falla(leidas[1].error());
    const Json* activo = leer::miembro(*leidas[0], "outputActive");
    const bool en_directo = activo && activo->is_boolean() && activo->get<bool>();
    const EscenasObs lista = leer_escenas(*leidas[1]);
    bool al_aire = false;
    for (std::size_t i = 0; i < m.escenasCreadas.size() && !al_aire; ++i) {
        const std::string& uuid = uuid_en(m.uuidEscenas, i);
        al_aire = uuid.empty() ? m.escenasCreadas[i] == lista.actual : uuid == lista.uuid_actual;
    }
    if (al_aire && en_directo)
        co_return error_obs(TipoErrorObs::Rechazada,
                            "La escena «" + lista.actual +
                                "» es del montaje y está al aire. Cambia a otra escena y vuelve a pedirlo.");
    Quitado q = co_await quitar_montaje(canal, std::move(m));
    // OBS picks another scene for the air by itself: the streamer is told
    // which, as OBS says it now.
    if (al_aire) {
        q.estabaAlAire = lista.actual;
        if (auto ahora = co_await leer_escenas(canal); ahora.ok()) q.ahoraAlAire = ahora->actual;
    }
    co_return q;
}

std::string cambio_al_aire(const Quitado& q) {
    if (q.estabaAlAire.empty()) return "";
    if (q.ahoraAlAire.empty() || q.ahoraAlAire == q.estabaAlAire)
        return ". «" + q.estabaAlAire + "» estaba al aire; mira qué escena tiene OBS al aire ahora";
    return ". «" + q.estabaAlAire + "» estaba al aire; ahora OBS tiene «" + q.ahoraAlAire + "»";
}

nlohmann::ordered_json quitado_en_json(const Quitado& q) {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["quitadas"] = q.quitadas;
    o["fallidas"] = q.fallidas;
    o["conservadas"] = q.conservadas;
    if (!q.estabaAlAire.empty()) {
        nlohmann::ordered_json a = nlohmann::ordered_json::object();
        a["antes"] = q.estabaAlAire;
        a["ahora"] = q.ahoraAlAire;
        o["alAire"] = std::move(a);
    }
    return o;
}

}  // namespace obs::montaje
