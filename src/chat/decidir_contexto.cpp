// The OBS names a decision is made with, read under one time limit: scenes,
// inputs, groups and nested scenes, what shows in the scene on air, whether
// OBS streams and records; the sound of every input for a complaint that
// something is not heard, and the scene collections for a scene this one
// does not have.

#include "chat/decidir.hpp"

#include "decisor/texto.hpp"
#include "obs/estado.hpp"
#include "obs/lectura.hpp"
#include "obs/leer.hpp"
#include "obs/peticion.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>

namespace chat {

namespace {

// One scene's (or group's) items as they show, and the groups and nested
// scenes among them, each once.
std::vector<sonido::Item> anotar_items(const nlohmann::json& lista, ContextoObs& contexto) {
    const auto anotar = [](std::vector<std::string>& v, const std::string& n) {
        if (std::find(v.begin(), v.end(), n) == v.end()) v.push_back(n);
    };
    std::vector<sonido::Item> items;
    for (const auto& item : obs::leer::lista(lista, "sceneItems")) {
        const auto nombre = obs::leer::texto(item, "sourceName");
        if (!nombre) continue;
        const bool grupo = obs::leer::booleano(item, "isGroup").value_or(false);
        items.push_back({*nombre, obs::leer::booleano(item, "sceneItemEnabled").value_or(true), grupo});
        if (grupo) anotar(contexto.grupos, *nombre);
        else if (std::find(contexto.escenas.begin(), contexto.escenas.end(), *nombre) != contexto.escenas.end())
            anotar(contexto.anidadas, *nombre);
    }
    return items;
}

// The wait for the connection's lock until `limite`, on the state's clock.
// Made outside the coroutines: GCC 12 destroys a lambda temporary inside a
// co_await expression twice, and this one holds the clock.
auto esperar_conexion(obs::EstadoObs& estado, std::chrono::steady_clock::time_point limite) {
    auto reloj = estado.reloj;
    lib::CerrojoAsync::Armar armar = [reloj, limite](std::function<void()> aviso) {
        return std::shared_ptr<void>(reloj->alarma(limite, std::move(aviso)));
    };
    return estado.conexion->tomar_hasta(std::move(armar));
}

// The level OBS reads for an input: none for −∞ (its fader at the bottom,
// which OBS sends as a multiplier of 0 and no finite decibels).
std::optional<double> nivel_db(const nlohmann::json& r) {
    if (const auto mul = obs::leer::numero(r, "inputVolumeMul"); mul && *mul <= 0) return std::nullopt;
    const auto db = obs::leer::numero(r, "inputVolumeDb");
    if (!db || !std::isfinite(*db)) return std::nullopt;
    return db;
}

}  // namespace

std::vector<std::string> nombres_de_items(const ContextoObs& contexto) {
    std::vector<std::string> v = contexto.fuentes;
    for (const auto* lista : {&contexto.grupos, &contexto.anidadas})
        for (const auto& n : *lista)
            if (std::find(v.begin(), v.end(), n) == v.end()) v.push_back(n);
    return v;
}

namespace {

// The scenes the last reading on a connection listed. Their items are asked
// for in that connection's next first batch, right after the scene list, so
// that the scenes as they were then cost no round trip of their own; a
// scene added since is read in a second batch, and a read of one since
// removed is simply not used. A new connection (a new heartbeat) starts with
// nothing.
struct EscenasVistas {
    std::mutex cerrojo;
    std::weak_ptr<const std::chrono::steady_clock::time_point> conexion;
    std::vector<std::string> escenas;
};
EscenasVistas& escenas_vistas() {
    static EscenasVistas e;
    return e;
}

std::vector<std::string> escenas_de_la_ultima_lectura(const obs::ClienteObs& cliente) {
    auto& e = escenas_vistas();
    std::lock_guard g(e.cerrojo);
    const auto suya = cliente.latido();
    if (!suya || e.conexion.lock() != suya) return {};
    return e.escenas;
}

void recordar_escenas(const obs::ClienteObs& cliente, const std::vector<std::string>& escenas) {
    auto& e = escenas_vistas();
    std::lock_guard g(e.cerrojo);
    e.conexion = cliente.latido();
    e.escenas = escenas;
}

}  // namespace

QCoro::Task<ContextoObs> contexto_obs(std::shared_ptr<obs::EstadoObs> estado, bool con_sonido) {
    ContextoObs contexto;
    contexto.sin_conexion = true;
    if (!estado) co_return contexto;
    contexto.sin_conexion = false;
    auto reloj = estado->reloj;
    const auto limite = reloj->monotono() + LIMITE_CONTEXTO;
    auto espera = esperar_conexion(*estado, limite);
    auto acceso = co_await std::move(espera);
    // Busy beyond the limit, or not connected: decide without OBS's names.
    if (!acceso) co_return contexto;
    if (!(*acceso)->has_value()) {
        contexto.sin_conexion = true;
        co_return contexto;
    }
    obs::ClienteObs& cliente = ***acceso;
    // OBS closed the link (or it broke) and the page is trying again.
    if (cliente.cerrada()) {
        contexto.sin_conexion = true;
        contexto.perdida = true;
        co_return contexto;
    }
    const auto queda = std::chrono::duration_cast<std::chrono::milliseconds>(limite - reloj->monotono());
    if (queda.count() <= 0) co_return contexto;
    const std::vector<std::string> previstas = escenas_de_la_ultima_lectura(cliente);
    std::vector<obs::protocolo::PeticionLote> peticiones(4 + previstas.size());
    peticiones[0].tipo = "GetSceneList";
    peticiones[1].tipo = "GetInputList";
    peticiones[2].tipo = "GetStreamStatus";
    peticiones[3].tipo = "GetRecordStatus";
    for (std::size_t i = 0; i < previstas.size(); ++i) {
        peticiones[4 + i].tipo = "GetSceneItemList";
        peticiones[4 + i].datos = nlohmann::json{{"sceneName", previstas[i]}};
    }
    auto lote = co_await obs::protocolo::lote(cliente, std::move(peticiones), queda);
    // Out of time: whatever had been read is dropped with the rest.
    if (!lote.ok() || lote->size() != 4 + previstas.size()) co_return contexto;
    if ((*lote)[0].ok()) {
        auto leidas = obs::lectura::leer_escenas(*(*lote)[0]);
        for (auto& e : leidas.escenas) contexto.escenas.push_back(std::move(e.nombre));
        contexto.al_aire = std::move(leidas.actual);
    }
    std::vector<std::string> tipos;
    if ((*lote)[1].ok())
        for (const auto& entrada : obs::leer::lista(*(*lote)[1], "inputs"))
            if (auto nombre = obs::leer::texto(entrada, "inputName")) {
                contexto.fuentes.push_back(std::move(*nombre));
                tipos.push_back(obs::leer::texto(entrada, "inputKind").value_or(""));
            }
    if ((*lote)[2].ok()) contexto.emitiendo = obs::leer::booleano(*(*lote)[2], "outputActive");
    if ((*lote)[3].ok()) contexto.grabando = obs::leer::booleano(*(*lote)[3], "outputActive");
    // The groups and nested scenes are items of the scenes: one more batch,
    // within the same limit, and out of time it drops everything as above.
    if (!contexto.escenas.empty()) {
        // Each listed scene's items: read in the first batch when the scene
        // was foreseen, else in one more batch within the same limit (out of
        // time, everything is dropped as above).
        std::vector<std::optional<obs::ResultadoObs<nlohmann::json>>> listas(contexto.escenas.size());
        std::vector<std::size_t> faltan;
        for (std::size_t i = 0; i < contexto.escenas.size(); ++i) {
            const auto j = std::find(previstas.begin(), previstas.end(), contexto.escenas[i]) - previstas.begin();
            if (static_cast<std::size_t>(j) < previstas.size())
                listas[i] = std::move((*lote)[4 + static_cast<std::size_t>(j)]);
            else
                faltan.push_back(i);
        }
        if (!faltan.empty()) {
            const auto resto = std::chrono::duration_cast<std::chrono::milliseconds>(limite - reloj->monotono());
            if (resto.count() <= 0) co_return ContextoObs{};
            std::vector<obs::protocolo::PeticionLote> items(faltan.size());
            for (std::size_t k = 0; k < faltan.size(); ++k) {
                items[k].tipo = "GetSceneItemList";
                items[k].datos = nlohmann::json{{"sceneName", contexto.escenas[faltan[k]]}};
            }
            auto leidas = co_await obs::protocolo::lote(cliente, std::move(items), resto);
            if (!leidas.ok() || leidas->size() != faltan.size()) co_return ContextoObs{};
            for (std::size_t k = 0; k < faltan.size(); ++k) listas[faltan[k]] = std::move((*leidas)[k]);
        }
        recordar_escenas(cliente, contexto.escenas);
        sonido::ItemsPorEscena por_escena;
        for (std::size_t i = 0; i < listas.size(); ++i)
            if (listas[i] && listas[i]->ok())
                por_escena.emplace_back(contexto.escenas[i], anotar_items(**listas[i], contexto));
        // What follows only adds to the names: out of time, it is left out.
        const auto hasta = [&] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(limite - reloj->monotono());
        };
        if (!contexto.grupos.empty() && hasta().count() > 0) {
            std::vector<obs::protocolo::PeticionLote> de_grupos(contexto.grupos.size());
            for (std::size_t i = 0; i < de_grupos.size(); ++i) {
                de_grupos[i].tipo = "GetGroupSceneItemList";
                de_grupos[i].datos = nlohmann::json{{"sceneName", contexto.grupos[i]}};
            }
            auto r = co_await obs::protocolo::lote(cliente, std::move(de_grupos), hasta());
            if (r.ok() && r->size() == contexto.grupos.size())
                for (std::size_t i = 0; i < r->size(); ++i)
                    if ((*r)[i].ok()) por_escena.emplace_back(contexto.grupos[i], anotar_items(*(*r)[i], contexto));
        }
        for (const auto& [escena, lista] : por_escena) {
            auto& nombres = contexto.items[escena];
            for (const auto& i : lista) nombres.push_back(i.nombre);
        }
        for (const auto& [escena, lista] : por_escena) {
            const bool del_aire =
                escena == contexto.al_aire ||
                std::any_of(por_escena.begin(), por_escena.end(), [&](const auto& e) {
                    return e.first == contexto.al_aire &&
                           std::any_of(e.second.begin(), e.second.end(),
                                       [&](const sonido::Item& i) { return i.grupo && i.nombre == escena; });
                });
            if (del_aire)
                for (const auto& i : lista) contexto.visibles.emplace(i.nombre, i.visible);
        }
        if (con_sonido && hasta().count() > 0) {
            std::vector<obs::protocolo::PeticionLote> de_sonido(1 + 3 * contexto.fuentes.size());
            de_sonido[0].tipo = "GetSpecialInputs";
            for (std::size_t i = 0; i < contexto.fuentes.size(); ++i) {
                const nlohmann::json nombre = {{"inputName", contexto.fuentes[i]}};
                de_sonido[1 + 3 * i] = {"GetInputMute", nombre};
                de_sonido[2 + 3 * i] = {"GetInputVolume", nombre};
                de_sonido[3 + 3 * i] = {"GetInputAudioMonitorType", nombre};
            }
            auto r = co_await obs::protocolo::lote(cliente, std::move(de_sonido), hasta());
            if (r.ok() && r->size() == 1 + 3 * contexto.fuentes.size()) {
                std::vector<std::string> globales;
                if ((*r)[0].ok())
                    for (const auto& [clave, valor] : (*(*r)[0]).items())
                        if (valor.is_string()) globales.push_back(valor.get<std::string>());
                std::vector<sonido::Entrada> entradas;
                for (std::size_t i = 0; i < contexto.fuentes.size(); ++i) {
                    // An input without sound (an image, a text) has no mute.
                    const auto& mute = (*r)[1 + 3 * i];
                    if (!mute.ok()) continue;
                    sonido::Entrada e;
                    e.nombre = contexto.fuentes[i];
                    e.tipo = tipos[i];
                    e.silenciada = obs::leer::booleano(*mute, "inputMuted").value_or(false);
                    const auto& volumen = (*r)[2 + 3 * i];
                    e.db = volumen.ok() ? nivel_db(*volumen) : std::optional<double>(0.0);
                    if (const auto& m = (*r)[3 + 3 * i]; m.ok())
                        e.monitor = obs::leer::texto(*m, "monitorType").value_or("");
                    entradas.push_back(std::move(e));
                }
                contexto.sonido = sonido::situar(contexto.al_aire, por_escena, globales, std::move(entradas));
            }
        }
    }
    acceso->soltar();
    co_return contexto;
}

namespace {

// OBS's scene collection in use and its list, within the context's limit;
// left empty when the lock or OBS does not answer in time.
QCoro::Task<void> leer_colecciones(std::shared_ptr<obs::EstadoObs> estado, ContextoObs* contexto) {
    auto reloj = estado->reloj;
    const auto limite = reloj->monotono() + LIMITE_CONTEXTO;
    auto espera = esperar_conexion(*estado, limite);
    auto acceso = co_await std::move(espera);
    if (!acceso || !(*acceso)->has_value()) co_return;
    obs::ClienteObs& cliente = ***acceso;
    const auto queda = std::chrono::duration_cast<std::chrono::milliseconds>(limite - reloj->monotono());
    if (cliente.cerrada() || queda.count() <= 0) co_return;
    std::vector<obs::protocolo::PeticionLote> peticion(1);
    peticion[0].tipo = "GetSceneCollectionList";
    auto lote = co_await obs::protocolo::lote(cliente, std::move(peticion), queda);
    acceso->soltar();
    if (!lote.ok() || lote->size() != 1 || !(*lote)[0].ok()) co_return;
    const auto& r = *(*lote)[0];
    contexto->coleccion = obs::leer::texto(r, "currentSceneCollectionName").value_or("");
    for (const auto& c : obs::leer::lista(r, "sceneCollections"))
        if (c.is_string()) contexto->colecciones.push_back(c.get<std::string>());
}

}  // namespace

QCoro::Task<ContextoObs> contexto_para(std::shared_ptr<obs::EstadoObs> estado, std::string mensaje) {
    const std::string leido = decisor::verbos_corregidos(mensaje);
    ContextoObs contexto =
        co_await contexto_obs(estado, sonido::queja(leido).has_value() || decisor::simulado::habla_de_eco(leido));
    if (estado && escena_que_falta(leido, contexto)) co_await leer_colecciones(estado, &contexto);
    co_return contexto;
}

}  // namespace chat
