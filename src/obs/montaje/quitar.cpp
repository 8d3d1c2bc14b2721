#include "obs/montaje/quitar.hpp"

#include <algorithm>
#include <chrono>
#include <utility>

#include "obs/leer.hpp"

namespace obs::montaje {

namespace {

using Json = nlohmann::json;

// The scene-list reads while removed scenes disappear: at most this many,
// each followed by this pause while one of them is still listed.
constexpr int kLecturasEspera = 30;
constexpr std::chrono::milliseconds kPausaEspera{100};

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

// Whether a scene of the record is still among OBS's scenes.
bool queda_alguna(const Montaje& m, const EscenasObs& lista) {
    for (std::size_t i = 0; i < m.escenasCreadas.size(); ++i) {
        const std::string& uuid = uuid_en(m.uuidEscenas, i);
        for (const auto& e : lista.escenas)
            if (uuid.empty() ? e.nombre == m.escenasCreadas[i] : e.uuid == uuid) return true;
    }
    return false;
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
    return lista;
}

QCoro::Task<ResultadoObs<EscenasObs>> leer_escenas(Canal& canal) {
    auto r = co_await canal.una(pedido("GetSceneList"));
    if (!r.ok()) co_return lib::falla(r.error());
    co_return leer_escenas(*r);
}

bool ya_no_esta(const ErrorObs& error) {
    if (error.tipo != TipoErrorObs::Rechazada) return false;
    // obs-websocket's ResourceNotFound: an item, scene or input that the
    // streamer already deleted is as gone as one this removal deleted.
    static const std::string no_encontrado = textos::rechazada(600, "");
    return error.mensaje.starts_with(no_encontrado) || error.mensaje.find("No source was found") != std::string::npos;
}

QCoro::Task<Quitado> quitar_montaje(Canal& canal, Montaje m) {
    Quitado q;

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
    for (std::size_t i = 0; i < m.escenasCreadas.size(); ++i) {
        const std::string& uuid = uuid_en(m.uuidEscenas, i);
        escenas.push_back(uuid.empty() ? pedido("RemoveScene", {{"sceneName", m.escenasCreadas[i]}})
                                       : pedido("RemoveScene", {{"sceneUuid", uuid}}));
    }
    if (!escenas.empty()) {
        auto r = co_await lote_por_pedido(canal, std::move(escenas));
        for (std::size_t i = 0; i < r.size(); ++i) anotar(q, r[i], m.escenasCreadas[i]);
    }

    // OBS lets a removed scene go a moment later; its sources stay referenced
    // until then.
    for (int lectura = 1; lectura <= kLecturasEspera; ++lectura) {
        auto lista = co_await leer_escenas(canal);
        if (!lista.ok() || !queda_alguna(m, *lista)) break;
        co_await canal.pausa(kPausaEspera);
    }

    std::optional<std::vector<EntradaObs>> entradas;
    if (auto r = co_await canal.una(pedido("GetInputList")); r.ok()) entradas = leer_entradas(*r);

    // Inputs: what the list shows gone needs no request.
    std::vector<Pedido> quitar;
    std::vector<std::size_t> cual;
    std::vector<bool> ido(m.fuentesCreadas.size(), false);
    for (std::size_t i = 0; i < m.fuentesCreadas.size(); ++i) {
        const std::string& nombre = m.fuentesCreadas[i];
        const std::string& uuid = uuid_en(m.uuidFuentes, i);
        if (entradas) {
            const bool esta = std::any_of(entradas->begin(), entradas->end(), [&](const EntradaObs& e) {
                return uuid.empty() ? e.nombre == nombre : e.uuid == uuid;
            });
            if (!esta) {
                ido[i] = true;
                continue;
            }
        }
        quitar.push_back(uuid.empty() ? pedido("RemoveInput", {{"inputName", nombre}})
                                      : pedido("RemoveInput", {{"inputUuid", uuid}}));
        cual.push_back(i);
    }
    std::vector<Contestado> quitadas;
    if (!quitar.empty()) quitadas = co_await lote_por_pedido(canal, std::move(quitar));
    for (std::size_t i = 0, k = 0; i < m.fuentesCreadas.size(); ++i) {
        if (ido[i]) {
            q.quitadas.push_back(m.fuentesCreadas[i]);
            continue;
        }
        anotar(q, quitadas[k++], m.fuentesCreadas[i]);
    }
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
    if (!q.estabaAlAire.empty()) {
        nlohmann::ordered_json a = nlohmann::ordered_json::object();
        a["antes"] = q.estabaAlAire;
        a["ahora"] = q.ahoraAlAire;
        o["alAire"] = std::move(a);
    }
    return o;
}

}  // namespace obs::montaje
