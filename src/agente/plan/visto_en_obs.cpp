/*
 * Asks OBS whether a request that puts something back, or one that removes something, already has
 * its effect. Each question is a read request chosen by the kind of change, and its answer becomes
 * yes, no or unknown. For removals a missing name is not enough, since the thing may have been
 * renamed: the names OBS lists now are compared with those gathered from the earlier snapshot and
 * the plan, and an unexplained newcomer is reported instead of counting as removed.
 */
#include "agente/plan/visto_en_obs.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "obs/respaldo/instantanea.hpp"

namespace agente::plan {

namespace {

using Json = nlohmann::json;

// Gives null for a missing member or a value that is not an object, so callers can chain lookups
// without checks of their own.
Json campo(const Json& d, const char* c) { return d.is_object() && d.contains(c) ? d[c] : Json(nullptr); }

std::string texto(const Json& d, const char* c) {
    const Json v = campo(d, c);
    return v.is_string() ? v.get<std::string>() : std::string();
}

// The name a rename back gives again: what OBS shows once it went.
struct RenombreAtras {
    std::string_view peticion;
    const char* nuevo;  // the name it puts back
};
constexpr std::array<RenombreAtras, 3> RENOMBRES = {{
    {"SetSceneName", "newSceneName"},
    {"SetInputName", "newInputName"},
    {"SetSourceFilterName", "newFilterName"},
}};

}  // namespace

// Builds a read that succeeds while the thing still bears the name the rename starts from.
// Requests other than the three renames have no such read.
std::optional<obs::Pedido> lectura_de_existencia(const PeticionGuardada& vuelta) {
    const auto& [tipo, d] = vuelta;
    if (tipo == "SetSceneName") return obs::pedido("GetSceneItemList", {{"sceneName", campo(d, "sceneName")}});
    if (tipo == "SetInputName") return obs::pedido("GetInputSettings", {{"inputName", campo(d, "inputName")}});
    if (tipo == "SetSourceFilterName") {
        return obs::pedido("GetSourceFilter", {{"sourceName", campo(d, "sourceName")}, {"filterName", campo(d, "filterName")}});
    }
    return std::nullopt;
}

// True or false says whether the effect shows in OBS. An empty result has two meanings, told apart
// by `leido`: false when a read failed, true when this kind of request has no read. `leido` is
// written after the awaits, so it must outlive the task.
QCoro::Task<std::optional<bool>> ya_en_obs(obs::Canal& canal, const PeticionGuardada& g, bool& leido) {
    leido = true;
    const auto& [tipo, d] = g;
    // An output started, stopped, paused or resumed: its status says it.
    struct Salida {
        std::string_view peticion, lectura, clave;
        // The value the status flag has once the request has taken effect: StopRecord is done when
        // outputActive is false.
        bool queda;
    };
    static constexpr std::array<Salida, 8> SALIDAS = {{
        {"StartRecord", "GetRecordStatus", "outputActive", true},
        {"StopRecord", "GetRecordStatus", "outputActive", false},
        {"PauseRecord", "GetRecordStatus", "outputPaused", true},
        {"ResumeRecord", "GetRecordStatus", "outputPaused", false},
        {"StartReplayBuffer", "GetReplayBufferStatus", "outputActive", true},
        {"StopReplayBuffer", "GetReplayBufferStatus", "outputActive", false},
        {"StartVirtualCam", "GetVirtualCamStatus", "outputActive", true},
        {"StopVirtualCam", "GetVirtualCamStatus", "outputActive", false},
    }};
    for (const Salida& s : SALIDAS) {
        if (tipo != s.peticion) continue;
        auto r = co_await canal.una(obs::pedido(std::string(s.lectura)));
        // A failed call, an answer that is not an object and a missing key all end as null, and so
        // as not read.
        const Json* v = r.ok() && r->is_object() && r->contains(s.clave) ? &(*r)[std::string(s.clave)] : nullptr;
        if (!v || !v->is_boolean()) {
            leido = false;
            co_return std::nullopt;
        }
        co_return v->get<bool>() == s.queda;
    }
    // What is put back is there: a filter created again, or the name a
    // rename back gives. The old name being gone proves nothing: the
    // streamer may have renamed the thing since.
    std::optional<obs::Pedido> lectura;
    if (tipo == "CreateSourceFilter") {
        lectura = obs::pedido("GetSourceFilter", {{"sourceName", campo(d, "sourceName")}, {"filterName", campo(d, "filterName")}});
    }
    for (const RenombreAtras& r : RENOMBRES) {
        if (tipo != r.peticion) continue;
        // Puts the new name where the old one was and reuses the existence read. For sceneName "A"
        // and newSceneName "B" it asks OBS for the scene "B".
        PeticionGuardada destino{tipo, d};
        const std::string vieja = tipo == "SetSceneName" ? "sceneName" : tipo == "SetInputName" ? "inputName" : "filterName";
        destino.second[vieja] = campo(d, r.nuevo);
        lectura = lectura_de_existencia(destino);
    }
    if (!lectura) co_return std::nullopt;
    auto r = co_await canal.una(std::move(*lectura));
    // A refusal is an answer from OBS and counts as not there. Other errors tell nothing about
    // what OBS holds, so they give no verdict.
    if (!r.ok() && r.error().tipo != obs::TipoErrorObs::Rechazada) {
        leido = false;
        co_return std::nullopt;
    }
    co_return r.ok();
}

// Gathers the names that the snapshot or the plan can explain. sin_el treats a name outside these
// sets as a possible new name of the thing it looks for.
Conocidos conocidos(const obs::respaldo::Instantanea& antes, const Plan& plan) {
    Conocidos c;
    for (const auto& e : antes.escenas) {
        c.escenas.insert(e.nombre);
        for (const auto& f : e.fuentes) c.entradas.insert(f.nombre);
    }
    // Groups go in among the scenes, and their items among the inputs.
    for (const auto& g : antes.grupos) {
        c.escenas.insert(g.nombre);
        for (const auto& f : g.fuentes) c.entradas.insert(f.nombre);
    }
    // The full part of the snapshot is optional. Without it the known filters are just those the
    // plan creates or renames.
    if (antes.completo) {
        for (const auto& e : antes.completo->escenas) c.escenas.insert(e.nombre);
        for (const auto& e : antes.completo->entradas) {
            c.entradas.insert(e.nombre);
            for (const auto& f : e.filtros) c.filtros[e.nombre].insert(f.nombre);
        }
    }
    // A scene is a source too: its filters and its name as another's item.
    for (const auto& s : c.escenas) c.entradas.insert(s);
    for (const auto& p : plan.pasos) {
        const auto* o = std::get_if<accion::Obs>(&p.accion.que);
        if (!o) continue;
        const Json& d = o->datos;
        if (o->peticion == "CreateScene") c.escenas.insert(texto(d, "sceneName"));
        // The new name is added and the old one kept, so either counts as known whether or not the
        // rename took place.
        if (o->peticion == "SetSceneName") c.escenas.insert(texto(d, "newSceneName"));
        if (o->peticion == "CreateInput") c.entradas.insert(texto(d, "inputName"));
        if (o->peticion == "SetInputName") c.entradas.insert(texto(d, "newInputName"));
        if (o->peticion == "CreateSourceFilter") c.filtros[texto(d, "sourceName")].insert(texto(d, "filterName"));
        if (o->peticion == "SetSourceFilterName") c.filtros[texto(d, "sourceName")].insert(texto(d, "newFilterName"));
    }
    return c;
}

// The same four requests that mirar_quitado can look into; for others it answers that the thing is
// still there.
bool es_quitar(std::string_view p) {
    return p == "RemoveScene" || p == "RemoveInput" || p == "RemoveSourceFilter" || p == "RemoveSceneItem";
}

namespace {

using Que = Quitado::Que;

// The names of the list `lista` of an answer, each with the kind `clave_tipo`
// names (empty when it has none); nothing when it is not such a list.
std::optional<std::vector<std::pair<std::string, std::string>>> nombres(const obs::Contestado& r, const char* lista,
                                                                       const char* clave, const char* clave_tipo) {
    if (!r.ok() || !r->is_object()) return std::nullopt;
    const Json l = campo(*r, lista);
    if (!l.is_array()) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> n;
    for (const auto& e : l) {
        const Json nombre = campo(e, clave);
        // One entry without a readable name voids the whole list: skipping it could hide a renamed
        // thing and make it pass for removed.
        if (!nombre.is_string()) return std::nullopt;
        n.emplace_back(nombre.get<std::string>(), clave_tipo ? texto(e, clave_tipo) : std::string());
    }
    return n;
}

// `que` gone by its name: done when OBS holds nothing of that kind beyond
// what the plan knows, else what could be it, named for the streamer.
Quitado sin_el(std::string que, const std::string& nombre, const std::vector<std::pair<std::string, std::string>>& ahora,
               const std::set<std::string>* sabidos, const std::string& tipo) {
    // With no known names there is nothing to compare against, so a rename cannot be ruled out.
    if (!sabidos) {
        return {Que::otro_nombre, que + ", y no sé si sigue en OBS con otro nombre: no lo doy por quitado"};
    }
    std::vector<std::string> nuevos;
    for (const auto& [n, t] : ahora) {
        // If "Cam" is gone, "Mic" is known and OBS lists "Mic" and "Cam2", then only "Cam2" is
        // left as a candidate.
        if (n == nombre || sabidos->contains(n)) continue;
        // The kind rules out a candidate only when both kinds are known; a missing one leaves the
        // name in.
        if (!tipo.empty() && !t.empty() && t != tipo) continue;
        nuevos.push_back(n);
    }
    if (nuevos.empty()) return {Que::ido, {}};
    const std::size_t dichos = std::min<std::size_t>(nuevos.size(), 5);
    std::string lista = "«";
    for (std::size_t i = 0; i < dichos; ++i) {
        // The last name is joined with "o" only when the list is complete. Two names give «A» o
        // «B»; seven give five names and then "u otra".
        if (i > 0) lista += i + 1 == dichos && dichos == nuevos.size() ? "» o «" : "», «";
        lista += nuevos[i];
    }
    lista += dichos < nuevos.size() ? "» u otra" : "»";
    return {Que::otro_nombre, que + ": si ahora es " + lista +
                                  ", le cambiaste el nombre, y no lo quito sin saber que es lo que puse yo; quítalo tú si "
                                  "ya no lo quieres"};
}

}  // namespace

// Looks for the thing by its name or item id, and goes to sin_el when the name is missing. An
// answer that cannot be read gives a default Quitado. The request is taken by value because its
// fields are used after the awaits; `c` is a plain pointer and must outlive the task.
QCoro::Task<Quitado> mirar_quitado(obs::Canal& canal, PeticionGuardada g, const Conocidos* c, std::string tipo) {
    const auto& [peticion, d] = g;
    if (peticion == "RemoveSceneItem") {
        // An item keeps its id for good: gone from its scene is removed. The
        // scene gone by its name is another matter.
        const std::string escena = texto(d, "sceneName");
        obs::Pedido leer = obs::pedido("GetSceneItemList", Json{{"sceneName", campo(d, "sceneName")}});
        auto r = co_await canal.una(std::move(leer));
        // The scene itself is missing, so the item's id cannot be looked up; the question becomes
        // whether the scene was renamed.
        if (!r.ok() && obs::ya_no_esta(r.error())) {
            auto lista = co_await canal.una(obs::pedido("GetSceneList"));
            auto escenas = nombres(lista, "scenes", "sceneName", nullptr);
            if (!escenas) co_return Quitado{};
            co_return sin_el("no hay ninguna escena «" + escena + "» en OBS", escena, *escenas, c ? &c->escenas : nullptr, {});
        }
        // Other errors leave a null here, which is not an array and so ends without a verdict.
        const Json items = r.ok() ? campo(*r, "sceneItems") : Json();
        if (!items.is_array()) co_return Quitado{};
        for (const auto& i : items)
            if (campo(i, "sceneItemId") == campo(d, "sceneItemId")) co_return Quitado{Que::esta, {}};
        co_return Quitado{Que::ido, {}};
    }
    if (peticion == "RemoveScene") {
        const std::string escena = texto(d, "sceneName");
        auto escenas = nombres(co_await canal.una(obs::pedido("GetSceneList")), "scenes", "sceneName", nullptr);
        if (!escenas) co_return Quitado{};
        for (const auto& [n, t] : *escenas)
            if (n == escena) co_return Quitado{Que::esta, {}};
        co_return sin_el("no hay ninguna escena «" + escena + "» en OBS", escena, *escenas, c ? &c->escenas : nullptr, {});
    }
    if (peticion == "RemoveInput") {
        const std::string entrada = texto(d, "inputName");
        auto entradas = nombres(co_await canal.una(obs::pedido("GetInputList")), "inputs", "inputName", "inputKind");
        if (!entradas) co_return Quitado{};
        for (const auto& [n, t] : *entradas)
            if (n == entrada) co_return Quitado{Que::esta, {}};
        // Passes the kind on, so a new input of a different kind is not suspected of being this
        // one renamed.
        co_return sin_el("no hay ninguna fuente «" + entrada + "» en OBS", entrada, *entradas, c ? &c->entradas : nullptr,
                         tipo);
    }
    if (peticion == "RemoveSourceFilter") {
        const std::string fuente = texto(d, "sourceName");
        const std::string filtro = texto(d, "filterName");
        obs::Pedido leer = obs::pedido("GetSourceFilterList", Json{{"sourceName", campo(d, "sourceName")}});
        auto r = co_await canal.una(std::move(leer));
        if (!r.ok() && obs::ya_no_esta(r.error())) {
            // The source itself gone by its name: renamed, or removed with
            // its filters.
            std::vector<obs::Pedido> listas = {obs::pedido("GetInputList"), obs::pedido("GetSceneList")};
            auto l = co_await obs::lote_por_pedido(canal, std::move(listas));
            // The answers are taken by position, in the order the two requests were put in the
            // list.
            auto entradas = nombres(l[0], "inputs", "inputName", nullptr);
            auto escenas = nombres(l[1], "scenes", "sceneName", nullptr);
            // Both lists are needed, because the source may be an input or a scene and a lost list
            // could hide its new name.
            if (!entradas || !escenas) co_return Quitado{};
            entradas->insert(entradas->end(), escenas->begin(), escenas->end());
            co_return sin_el("no hay ninguna fuente «" + fuente + "» en OBS", fuente, *entradas,
                             c ? &c->entradas : nullptr, {});
        }
        auto filtros = nombres(r, "filters", "filterName", "filterKind");
        if (!filtros) co_return Quitado{};
        for (const auto& [n, t] : *filtros)
            if (n == filtro) co_return Quitado{Que::esta, {}};
        static const std::set<std::string> ninguno;
        const std::set<std::string>* sabidos = nullptr;
        // A source with no known filters gets the empty set, which makes each filter OBS lists a
        // newcomer. With no `c` at all the pointer stays null, and sin_el answers that it cannot
        // tell. The empty set is static so the pointer to it stays valid.
        if (c) {
            auto it = c->filtros.find(fuente);
            sabidos = it == c->filtros.end() ? &ninguno : &it->second;
        }
        co_return sin_el("«" + fuente + "» ya no tiene ningún filtro «" + filtro + "»", filtro, *filtros, sabidos, tipo);
    }
    co_return Quitado{Que::esta, {}};
}

}  // namespace agente::plan
