/*
 * Judges a journal's stored undo against the step that left it, then derives the risk of sending
 * it. inverso_posible picks one of three comparisons: a table of request shapes for steps whose
 * undo needed a reading from OBS, a check for newly made scene items, or equality with the undo
 * computed from the step alone. revisar_vuelta adds a verdict per request, and riesgo_de_deshacer
 * takes the highest risk among those that pass, which the undo uses to decide whether to ask for
 * the typed word.
 */
#include "agente/plan/cotejo.hpp"

#include <algorithm>
#include <string_view>

#include "agente/obs_puerta/clases.hpp"
#include "agente/obs_puerta/deshacer_obs.hpp"
#include "agente/plan/pasos_estudio.hpp"
#include "agente/plan/pasos_obs.hpp"

namespace agente::plan {

using nlohmann::json;

namespace {

// Worded as the tail of a sentence: the undo's report puts it after "no lo mando: ".
constexpr std::string_view NO_ES_SUYO = "no es lo que ese paso cambió";

// One request an undo may hold: its type, the keys it copies from the step
// (they must say what the step said), and the keys whose values it read
// from OBS before the step (any value; the fresh checks judge them).
struct Forma {
    std::string_view tipo;
    std::vector<std::string_view> direccion;
    std::vector<std::string_view> valores;
    bool opcional = false;  // may be missing at the end of the list
};

// The step requests that share one kind of undo, and the shapes of that undo in sending order.
// Shapes are paired with stored requests by position, so optional ones have to come last.
struct Esperado {
    std::vector<std::string_view> pasos;
    std::vector<Forma> formas;
};

// Built once and kept for the whole run, so the pointers esperado_de hands out into it stay valid.
// A step that is absent here is judged by the other two comparisons of inverso_posible.
const std::vector<Esperado>& leidos() {
    static const std::vector<std::string_view> entrada = {"inputName"};
    static const std::vector<std::string_view> item = {"sceneName", "sceneItemId"};
    static const std::vector<std::string_view> filtro = {"sourceName", "filterName"};
    // The order inside a row counts. Taking back RemoveSourceFilter has to create the filter
    // before it can set its index and its enabled state, and a stored list in another order does
    // not fit.
    static const std::vector<Esperado> t = {
        {{"SetCurrentProgramScene", "TriggerStudioModeTransition"}, {{"SetCurrentProgramScene", {}, {"sceneName"}}}},
        {{"SetCurrentPreviewScene"}, {{"SetCurrentPreviewScene", {}, {"sceneName"}}}},
        {{"SetInputSettings"}, {{"SetInputSettings", entrada, {"inputSettings", "overlay"}}}},
        {{"SetInputMute", "ToggleInputMute"}, {{"SetInputMute", entrada, {"inputMuted"}}}},
        {{"SetInputVolume"}, {{"SetInputVolume", entrada, {"inputVolumeDb", "inputVolumeMul"}}}},
        {{"SetInputAudioBalance"}, {{"SetInputAudioBalance", entrada, {"inputAudioBalance"}}}},
        {{"SetInputAudioSyncOffset"}, {{"SetInputAudioSyncOffset", entrada, {"inputAudioSyncOffset"}}}},
        {{"SetInputAudioMonitorType"}, {{"SetInputAudioMonitorType", entrada, {"monitorType"}}}},
        {{"SetInputAudioTracks"}, {{"SetInputAudioTracks", entrada, {"inputAudioTracks"}}}},
        {{"SetSceneItemTransform"}, {{"SetSceneItemTransform", item, {"sceneItemTransform"}}}},
        {{"SetSceneItemEnabled"}, {{"SetSceneItemEnabled", item, {"sceneItemEnabled"}}}},
        {{"SetSceneItemLocked"}, {{"SetSceneItemLocked", item, {"sceneItemLocked"}}}},
        {{"SetSceneItemIndex"}, {{"SetSceneItemIndex", item, {"sceneItemIndex"}}}},
        {{"SetSceneItemBlendMode"}, {{"SetSceneItemBlendMode", item, {"sceneItemBlendMode"}}}},
        {{"SetSourceFilterSettings"}, {{"SetSourceFilterSettings", filtro, {"filterSettings", "overlay"}}}},
        {{"SetSourceFilterIndex"}, {{"SetSourceFilterIndex", filtro, {"filterIndex"}}}},
        {{"SetSourceFilterEnabled"}, {{"SetSourceFilterEnabled", filtro, {"filterEnabled"}}}},
        {{"RemoveSourceFilter"},
         {{"CreateSourceFilter", filtro, {"filterKind", "filterSettings"}},
          {"SetSourceFilterIndex", filtro, {"filterIndex"}},
          {"SetSourceFilterEnabled", filtro, {"filterEnabled"}}}},
        {{"SetVideoSettings"},
         {{"SetVideoSettings",
           {},
           {"baseWidth", "baseHeight", "outputWidth", "outputHeight", "fpsNumerator", "fpsDenominator"}}}},
        {{"SetCurrentSceneTransition", "SetCurrentSceneTransitionDuration", "SetCurrentSceneTransitionSettings"},
         {{"SetCurrentSceneTransition", {}, {"transitionName"}},
          {"SetCurrentSceneTransitionDuration", {}, {"transitionDuration"}, true}}},
        {{"SetStudioModeEnabled"}, {{"SetStudioModeEnabled", {}, {"studioModeEnabled"}}}},
        {{"SetProfileParameter"}, {{"SetProfileParameter", {"parameterCategory", "parameterName"}, {"parameterValue"}}}},
        {{"SetCurrentProfile", "CreateProfile"}, {{"SetCurrentProfile", {}, {"profileName"}}}},
        {{"SetCurrentSceneCollection", "CreateSceneCollection"},
         {{"SetCurrentSceneCollection", {}, {"sceneCollectionName"}}}},
    };
    return t;
}

const Esperado* esperado_de(std::string_view peticion) {
    for (const auto& e : leidos())
        if (std::find(e.pasos.begin(), e.pasos.end(), peticion) != e.pasos.end()) return &e;
    return nullptr;
}

// Gives null for a missing key and for data that is not an object, so a caller that must tell
// "absent" from "null" has to ask contains itself.
json de(const json& datos, std::string_view clave) {
    if (!datos.is_object()) return nullptr;
    auto it = datos.find(std::string(clave));
    return it == datos.end() ? json(nullptr) : *it;
}

bool contiene(const std::vector<std::string_view>& v, std::string_view x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

// A settings undo writes back only keys the step itself wrote.
bool solo_claves_del_paso(const json& guardados, const json& del_paso) {
    // A request without the settings key arrives here as null and has no keys to compare.
    // Otherwise, if the step wrote {"text": …}, an undo with only "text" passes, whatever its
    // value, and one that also holds "file" fails.
    if (guardados.is_null()) return true;
    if (!guardados.is_object()) return false;
    for (auto it = guardados.begin(); it != guardados.end(); ++it)
        if (!del_paso.is_object() || !del_paso.contains(it.key())) return false;
    return true;
}

// Checks one stored request in two directions: each key it holds must be known to the shape, and
// each address key of the shape must be there. A value key may be missing. For a step on inputName
// "Micro", an undo naming "Juego" fails on the address, while either value of inputMuted passes.
bool encaja(const Forma& f, const PeticionGuardada& g, const json& paso) {
    if (g.first != f.tipo || !g.second.is_object()) return false;
    for (auto it = g.second.begin(); it != g.second.end(); ++it) {
        const std::string& k = it.key();
        if (contiene(f.direccion, k)) {
            // The item a step named by source is resolved to its id when it
            // runs: any id then, the step's own when it gave one.
            if (k == "sceneItemId" && !de(paso, k).is_number()) {
                if (!it->is_number_integer()) return false;
            } else if (!valores_iguales(*it, de(paso, k))) {
                return false;
            }
        } else if (!contiene(f.valores, k)) {
            // One key outside both lists is enough to refuse the request, so nothing the shape
            // does not foresee travels along with it.
            return false;
        }
    }
    // The loop above sees only keys that are present; without this one, a request lacking its
    // inputName would pass.
    for (auto k : f.direccion)
        if (!g.second.contains(std::string(k))) return false;
    if (g.second.contains("overlay") && !g.second["overlay"].is_boolean()) return false;
    if (f.tipo == "SetInputSettings") return solo_claves_del_paso(de(g.second, "inputSettings"), de(paso, "inputSettings"));
    if (f.tipo == "SetSourceFilterSettings") {
        return solo_claves_del_paso(de(g.second, "filterSettings"), de(paso, "filterSettings"));
    }
    return true;
}

// The count must lie between the required shapes and all of them. SetCurrentSceneTransition has
// one required and one optional, so one or two requests fit; RemoveSourceFilter has three
// required, so exactly three do.
bool con_lectura(const Esperado& e, const std::vector<PeticionGuardada>& guardadas, const json& paso) {
    std::size_t minimo = 0;
    for (const auto& f : e.formas) minimo += f.opcional ? 0 : 1;
    if (guardadas.size() < minimo || guardadas.size() > e.formas.size()) return false;
    for (std::size_t i = 0; i < guardadas.size(); ++i)
        if (!encaja(e.formas[i], guardadas[i], paso)) return false;
    return true;
}

// A new scene item is removed by the id OBS gave it, in the scene it went to.
bool quita_el_nuevo(std::string_view peticion, const std::vector<PeticionGuardada>& guardadas, const json& paso) {
    if (guardadas.size() != 1 || guardadas[0].first != "RemoveSceneItem" || !guardadas[0].second.is_object()) {
        return false;
    }
    const json& d = guardadas[0].second;
    // A duplicate lands in destinationSceneName when the step gave one as text; otherwise it stays
    // in the step's own scene.
    json escena = de(paso, "sceneName");
    if (peticion == "DuplicateSceneItem" && de(paso, "destinationSceneName").is_string()) {
        escena = de(paso, "destinationSceneName");
    }
    // Exactly the two keys and no others. The id is checked only for being an integer, because OBS
    // chose it when the step ran and the step cannot hold it. contains is needed because a missing
    // name would otherwise be compared as null.
    return d.size() == 2 && de(d, "sceneItemId").is_number_integer() && d.contains("sceneName") &&
           valores_iguales(de(d, "sceneName"), escena);
}

bool crea_elemento(std::string_view p) { return p == "CreateSceneItem" || p == "DuplicateSceneItem"; }

}  // namespace

std::optional<std::string> inverso_posible(const Paso* paso, const Inverso& inverso) {
    // These two kinds send no requests, so they pass before the step is looked at, even when there
    // is none.
    if (inverso.tipo == Inverso::Tipo::nada || inverso.tipo == Inverso::Tipo::imposible) return std::nullopt;
    if (!paso) return std::string("el plan no tiene ese paso");
    const auto* obs = std::get_if<accion::Obs>(&paso->accion.que);
    if (!obs) return std::string("ese paso no era de OBS");
    // The undo computed from the request alone, with no reading of the earlier state; it serves
    // both the whole-snapshot check and the final equality check.
    const Inverso sin_lectura = obs_puerta::inverso_de(obs->peticion, obs->datos, std::nullopt);
    if (inverso.tipo == Inverso::Tipo::completo) {
        // A snapshot restore fits when the step alone already calls for one. Steps that make a
        // scene item are accepted as well, whatever that computation gave.
        if (sin_lectura.tipo == Inverso::Tipo::completo || crea_elemento(obs->peticion)) return std::nullopt;
        return std::string(NO_ES_SUYO);
    }
    const auto& guardadas = inverso.peticiones;
    if (guardadas.empty()) return std::nullopt;
    bool vale = false;
    // The table comes first, then new items. What remains must match the computed undo in number,
    // order, type and data, as nothing in it depended on a reading.
    if (const Esperado* e = esperado_de(obs->peticion)) vale = con_lectura(*e, guardadas, obs->datos);
    else if (crea_elemento(obs->peticion)) vale = quita_el_nuevo(obs->peticion, guardadas, obs->datos);
    else vale = sin_lectura.tipo == Inverso::Tipo::peticiones && sin_lectura.peticiones.size() == guardadas.size() &&
                std::equal(guardadas.begin(), guardadas.end(), sin_lectura.peticiones.begin(),
                           [](const PeticionGuardada& a, const PeticionGuardada& b) {
                               return a.first == b.first && valores_iguales(a.second, b.second);
                           });
    if (!vale) return std::string(NO_ES_SUYO);
    return std::nullopt;
}

VueltaObs revisar_vuelta(const Paso* paso, const Inverso& inverso) {
    VueltaObs v;
    v.rechazo = inverso_posible(paso, inverso);
    // The verdict list stays empty for a refused undo and for the other kinds, so an empty list
    // does not mean that requests were approved.
    if (v.rechazo || inverso.tipo != Inverso::Tipo::peticiones) return v;
    // One verdict per request in the same order, so index k here is request k of the stored undo.
    for (const auto& [tipo, datos] : inverso.peticiones) v.por_peticion.push_back(revisar_peticion_guardada(tipo, datos));
    return v;
}

// The pointer reaches into `diario` and lives no longer than it. A journal with more entries than
// steps gets null for the surplus, which inverso_posible refuses when there is something to send.
const Paso* paso_de_entrada(const Diario& diario, std::size_t i) {
    // Steps run in order and each leaves one entry, so entry i is step i.
    return i < diario.plan.pasos.size() ? &diario.plan.pasos[i] : nullptr;
}

Riesgo mas_alto(Riesgo a, Riesgo b) {
    auto rango = [](Riesgo r) {
        switch (r) {
            case Riesgo::cambia: return 0;
            case Riesgo::emite: return 1;
            case Riesgo::borra: return 2;
            case Riesgo::corta: return 3;
        }
        // Reached only by a value outside the enum, which ranks as high as corta.
        return 3;
    };
    return rango(a) >= rango(b) ? a : b;
}

bool pide_palabra(Riesgo r) { return r == Riesgo::borra || r == Riesgo::corta; }

namespace {

// The highest risk among the requests of one stored undo that may go.
Riesgo riesgo_de_vuelta(const Paso* paso, const Inverso& inverso) {
    Riesgo r = Riesgo::cambia;
    const VueltaObs v = revisar_vuelta(paso, inverso);
    // A refused undo is not sent, so it adds nothing above the lowest risk; the same goes for
    // single refused requests below.
    if (v.rechazo) return r;
    for (std::size_t k = 0; k < v.por_peticion.size(); ++k) {
        if (v.por_peticion[k]) continue;
        const auto clase = obs_puerta::clasificar_peticion(inverso.peticiones[k].first);
        if (clase.tipo == obs_puerta::ClasePeticion::Tipo::escritura) r = mas_alto(r, clase.riesgo);
    }
    return r;
}

}  // namespace

// Starts from the lowest risk and only raises it. Entries in `hechas` are skipped, so a later try
// is judged by what is left: with three entries and `hechas` {2}, only 0 and 1 count.
Riesgo riesgo_de_deshacer(const Diario& diario, const std::vector<std::size_t>& hechas) {
    Riesgo r = Riesgo::cambia;
    for (std::size_t i = 0; i < diario.entradas.size(); ++i) {
        const Entrada& e = diario.entradas[i];
        if (std::find(hechas.begin(), hechas.end(), i) != hechas.end()) continue;
        // Taking back a scene, source or item made in Streamlabs Desktop removes it.
        if (e.ok && e.inversoAparato && e.inversoAparato->first == "streamlabs" &&
            !inverso_aparato_posible(paso_de_entrada(diario, i), *e.inversoAparato)) {
            // The method name is read only if the stored value is an object with a text "metodo";
            // anything else becomes an empty name and raises nothing.
            const auto* m = e.inversoAparato->second.is_object() ? &e.inversoAparato->second : nullptr;
            const auto metodo = m && m->contains("metodo") && (*m)["metodo"].is_string() ? (*m)["metodo"].get<std::string>()
                                                                                        : std::string();
            if (metodo.starts_with("remove")) r = mas_alto(r, Riesgo::borra);
        }
        if (!e.ok || !e.inversoObs) continue;
        r = mas_alto(r, riesgo_de_vuelta(paso_de_entrada(diario, i), *e.inversoObs));
    }
    // The step on its way may have been done: its undo counts too, and a
    // new item it may have left is removed.
    if (const auto& v = diario.enVuelo; v && v->paso == diario.entradas.size() && v->paso < diario.plan.pasos.size()) {
        // Counts only when the step on its way directly follows the last entry: with three entries
        // it must be step 3, and the plan must have it.
        if (v->inversoObs) r = mas_alto(r, riesgo_de_vuelta(&diario.plan.pasos[v->paso], *v->inversoObs));
        // The risk is looked up by request name, so it follows the classification used for
        // ordinary requests.
        if (v->elementosAntes) r = mas_alto(r, obs_puerta::clasificar_peticion("RemoveSceneItem").riesgo);
    }
    return r;
}

}  // namespace agente::plan
