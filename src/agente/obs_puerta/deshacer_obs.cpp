/*
 * Builds the undo of an OBS change in two stages. lectura_previa picks the read that goes out
 * before the change, with a second read of defaults for settings that the first answer lacks;
 * inverso_de then turns the step's data and that answer into requests, or into a form without
 * requests when they cannot be built. preparar_inverso runs the stages in order over the channel
 * and has to finish before the change is sent, since afterwards the old values are gone.
 * resolver_elemento stands apart: it completes the step's own data with the sceneItemId that the
 * item requests are addressed by.
 */
#include "agente/obs_puerta/deshacer_obs.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "obs/respaldo/completo.hpp"
#include "obs/puerta_unica.hpp"

namespace agente::obs_puerta {

using nlohmann::json;

namespace {

using Tipo = Inverso::Tipo;

// The value of `clave` in `datos`, or null when it is missing or `datos` is
// not an object.
json de(const json& datos, const char* clave) {
    if (!datos.is_object()) return nullptr;
    auto it = datos.find(clave);
    return it == datos.end() ? json(nullptr) : *it;
}

// An undo that carries no requests, only its type.
Inverso forma(Tipo t) { return Inverso{t, {}}; }

Inverso peticiones(std::vector<PeticionGuardada> p) { return Inverso{Tipo::peticiones, std::move(p)}; }

json objeto() { return json::object(); }

// The old values of exactly the settings the step writes, from what the read
// found: the undo writes those back over the rest (overlay) and touches no
// other setting, so it passes the same lists as the step itself. Nothing when
// a key's old value is unknown (the read's defaults were not filled in).
std::optional<json> ajustes_previos(const json& nuevos, const json& antes) {
    // With new settings {"a":1,"b":2} and read settings {"a":5,"b":6,"c":7} the result is
    // {"a":5,"b":6}; "c" is left out because the step does not write it.
    json solo = objeto();
    // Settings that are not an object name no key, so there is nothing to look up and the result
    // is an empty object, not a missing one.
    if (!nuevos.is_object()) return solo;
    for (auto it = nuevos.begin(); it != nuevos.end(); ++it) {
        // One unknown key gives up the whole set: an undo with the remaining keys would put back
        // only part of the change.
        if (!antes.is_object() || !antes.contains(it.key())) return std::nullopt;
        solo[it.key()] = antes[it.key()];
    }
    return solo;
}

// The read and the fallback of a change that reads first.
struct ConLectura {
    std::string_view peticion;
    std::string_view lectura;
    // Entries left out of a row are null pointers, which lectura_previa skips.
    std::array<const char*, 2> campos;  // copied from the step into the read
    // Used only when the read itself failed; an answer that came back goes through desde_lectura,
    // which picks its own form.
    Tipo si_falla;
};

// Each row needs a branch in desde_lectura too: for a name that no branch takes, the read still
// goes out but the undo ends as Tipo::nada. The scene-collection changes have no row; es_coleccion
// catches them before the table is searched.
constexpr std::array<ConLectura, 28> CON_LECTURA = {{
    {"SetCurrentProgramScene", "GetSceneList", {}, Tipo::nada},
    {"TriggerStudioModeTransition", "GetSceneList", {}, Tipo::nada},
    {"SetCurrentPreviewScene", "GetCurrentPreviewScene", {}, Tipo::nada},
    {"SetInputSettings", "GetInputSettings", {"inputName"}, Tipo::completo},
    {"SetInputMute", "GetInputMute", {"inputName"}, Tipo::completo},
    {"ToggleInputMute", "GetInputMute", {"inputName"}, Tipo::completo},
    {"SetInputVolume", "GetInputVolume", {"inputName"}, Tipo::completo},
    {"SetInputAudioBalance", "GetInputAudioBalance", {"inputName"}, Tipo::completo},
    {"SetInputAudioSyncOffset", "GetInputAudioSyncOffset", {"inputName"}, Tipo::completo},
    {"SetInputAudioMonitorType", "GetInputAudioMonitorType", {"inputName"}, Tipo::completo},
    {"SetInputAudioTracks", "GetInputAudioTracks", {"inputName"}, Tipo::completo},
    {"SetSceneItemTransform", "GetSceneItemTransform", {"sceneName", "sceneItemId"}, Tipo::completo},
    {"SetSceneItemEnabled", "GetSceneItemEnabled", {"sceneName", "sceneItemId"}, Tipo::completo},
    {"SetSceneItemLocked", "GetSceneItemLocked", {"sceneName", "sceneItemId"}, Tipo::completo},
    {"SetSceneItemIndex", "GetSceneItemIndex", {"sceneName", "sceneItemId"}, Tipo::completo},
    {"SetSceneItemBlendMode", "GetSceneItemBlendMode", {"sceneName", "sceneItemId"}, Tipo::completo},
    {"SetSourceFilterSettings", "GetSourceFilter", {"sourceName", "filterName"}, Tipo::completo},
    {"SetSourceFilterIndex", "GetSourceFilter", {"sourceName", "filterName"}, Tipo::completo},
    {"SetSourceFilterEnabled", "GetSourceFilter", {"sourceName", "filterName"}, Tipo::completo},
    {"RemoveSourceFilter", "GetSourceFilter", {"sourceName", "filterName"}, Tipo::completo},
    {"SetVideoSettings", "GetVideoSettings", {}, Tipo::completo},
    {"SetCurrentSceneTransition", "GetCurrentSceneTransition", {}, Tipo::nada},
    {"SetCurrentSceneTransitionDuration", "GetCurrentSceneTransition", {}, Tipo::nada},
    {"SetCurrentSceneTransitionSettings", "GetCurrentSceneTransition", {}, Tipo::nada},
    {"SetStudioModeEnabled", "GetStudioModeEnabled", {}, Tipo::nada},
    {"SetProfileParameter", "GetProfileParameter", {"parameterCategory", "parameterName"}, Tipo::nada},
    {"SetCurrentProfile", "GetProfileList", {}, Tipo::nada},
    {"CreateProfile", "GetProfileList", {}, Tipo::nada},
}};

// Null when the change has no row, so callers test the pointer before they use it.
const ConLectura* fila(std::string_view peticion) {
    for (const auto& f : CON_LECTURA)
        if (f.peticion == peticion) return &f;
    return nullptr;
}

// The scene-collection changes read like the profile ones.
bool es_coleccion(std::string_view p) { return obs::puerta_unica::cambio_de(p) == obs::puerta_unica::Cambio::coleccion; }

// Undo from the answer of the read. `r` is an object (the caller checks).
Inverso desde_lectura(std::string_view p, const json& d, const json& r) {
    // The two fields that address an item, filter or parameter come from the step's data `d`; the
    // old value comes from the answer `r`. Mixing them up would write the new value back.
    auto par = [&](const char* a, const char* b) {
        json o = objeto();
        o[a] = de(d, a);
        o[b] = de(d, b);
        return o;
    };
    auto uno = [](std::string t, json datos) { return peticiones({{std::move(t), std::move(datos)}}); };

    // Both requests change the scene on air, so both go back by naming the scene that was on air
    // at the time of the read. Without a name there is no request to build.
    if (p == "SetCurrentProgramScene" || p == "TriggerStudioModeTransition") {
        json actual = de(r, "currentProgramSceneName");
        if (!actual.is_string()) return forma(Tipo::nada);
        return uno("SetCurrentProgramScene", {{"sceneName", actual}});
    }
    if (p == "SetCurrentPreviewScene") return uno("SetCurrentPreviewScene", {{"sceneName", de(r, "currentPreviewSceneName")}});
    if (p == "SetInputSettings") {
        // By now the defaults have been merged into `r`. A key that is still missing has no known
        // old value, and the change falls back to the whole snapshot.
        auto previos = ajustes_previos(de(d, "inputSettings"), de(r, "inputSettings"));
        if (!previos) return forma(Tipo::completo);
        return uno("SetInputSettings",
                   {{"inputName", de(d, "inputName")}, {"inputSettings", std::move(*previos)}, {"overlay", true}});
    }
    // A toggle is undone by setting the state that was read, not by toggling again: a second
    // toggle would give the wrong result if the mute had changed in between.
    if (p == "SetInputMute" || p == "ToggleInputMute") {
        return uno("SetInputMute", {{"inputName", de(d, "inputName")}, {"inputMuted", de(r, "inputMuted")}});
    }
    if (p == "SetInputVolume") {
        json db = de(r, "inputVolumeDb");
        // A level of -6.5 goes back in dB. A null, which is how silence arrives, or anything at
        // -100 or below goes back as the multiplier instead, so a silent input with multiplier 0
        // returns to 0. The is_number test has to come first because get<double> throws on null.
        if (db.is_number() && std::isfinite(db.get<double>()) && db.get<double>() > -100) {
            return uno("SetInputVolume", {{"inputName", de(d, "inputName")}, {"inputVolumeDb", db}});
        }
        return uno("SetInputVolume", {{"inputName", de(d, "inputName")}, {"inputVolumeMul", de(r, "inputVolumeMul")}});
    }
    // Serves the requests whose field has the same name in the read's answer and in the change, so
    // one `campo` is used for both.
    auto de_entrada = [&](const char* peticion, const char* campo) {
        return uno(peticion, {{"inputName", de(d, "inputName")}, {campo, de(r, campo)}});
    };
    if (p == "SetInputAudioBalance") return de_entrada("SetInputAudioBalance", "inputAudioBalance");
    if (p == "SetInputAudioSyncOffset") return de_entrada("SetInputAudioSyncOffset", "inputAudioSyncOffset");
    if (p == "SetInputAudioMonitorType") return de_entrada("SetInputAudioMonitorType", "monitorType");
    if (p == "SetInputAudioTracks") return de_entrada("SetInputAudioTracks", "inputAudioTracks");

    // Adds the old value to the scene name and item id of the step. The id is taken from `d` as it
    // stands, so a step that names its item by source needs resolver_elemento to have run before.
    auto de_item = [&](const char* peticion, const char* campo, json valor) {
        json o = par("sceneName", "sceneItemId");
        o[campo] = std::move(valor);
        return uno(peticion, std::move(o));
    };
    if (p == "SetSceneItemTransform") {
        return de_item("SetSceneItemTransform", "sceneItemTransform",
                       obs::completo::transformacion_aplicable(de(r, "sceneItemTransform")));
    }
    if (p == "SetSceneItemEnabled") return de_item("SetSceneItemEnabled", "sceneItemEnabled", de(r, "sceneItemEnabled"));
    if (p == "SetSceneItemLocked") return de_item("SetSceneItemLocked", "sceneItemLocked", de(r, "sceneItemLocked"));
    if (p == "SetSceneItemIndex") return de_item("SetSceneItemIndex", "sceneItemIndex", de(r, "sceneItemIndex"));
    if (p == "SetSceneItemBlendMode") {
        return de_item("SetSceneItemBlendMode", "sceneItemBlendMode", de(r, "sceneItemBlendMode"));
    }

    // Returns a single request and not a finished Inverso, unlike de_item, so that the undo of a
    // removed filter can chain several.
    auto de_filtro = [&](const char* peticion, const char* campo, json valor) {
        json o = par("sourceName", "filterName");
        o[campo] = std::move(valor);
        return PeticionGuardada{peticion, std::move(o)};
    };
    if (p == "SetSourceFilterSettings") {
        auto previos = ajustes_previos(de(d, "filterSettings"), de(r, "filterSettings"));
        if (!previos) return forma(Tipo::completo);
        auto pg = de_filtro("SetSourceFilterSettings", "filterSettings", std::move(*previos));
        // overlay makes OBS merge these keys into the current settings; without it the filter's
        // other settings would be reset to their defaults.
        pg.second["overlay"] = true;
        return peticiones({std::move(pg)});
    }
    if (p == "SetSourceFilterIndex") return peticiones({de_filtro("SetSourceFilterIndex", "filterIndex", de(r, "filterIndex"))});
    if (p == "SetSourceFilterEnabled") {
        return peticiones({de_filtro("SetSourceFilterEnabled", "filterEnabled", de(r, "filterEnabled"))});
    }
    // Three requests whose order matters: the filter has to exist before its position and its
    // enabled state can be set by name. The creation carries only the kind and the settings, so
    // the other two values need requests of their own.
    if (p == "RemoveSourceFilter") {
        auto crear = de_filtro("CreateSourceFilter", "filterKind", de(r, "filterKind"));
        crear.second["filterSettings"] = de(r, "filterSettings");
        return peticiones({std::move(crear), de_filtro("SetSourceFilterIndex", "filterIndex", de(r, "filterIndex")),
                           de_filtro("SetSourceFilterEnabled", "filterEnabled", de(r, "filterEnabled"))});
    }
    // The whole answer is written back, not just the fields the step changes: the read and the
    // change use the same field names.
    if (p == "SetVideoSettings") return uno("SetVideoSettings", r);
    if (p == "SetCurrentSceneTransition" || p == "SetCurrentSceneTransitionDuration" ||
        p == "SetCurrentSceneTransitionSettings") {
        // A fixed transition (a cut) has no duration: OBS answers null and
        // would refuse it back, so only the transition is put back then.
        if (de(r, "transitionDuration").is_null()) {
            return uno("SetCurrentSceneTransition", {{"transitionName", de(r, "transitionName")}});
        }
        return peticiones({{"SetCurrentSceneTransition", {{"transitionName", de(r, "transitionName")}}},
                           {"SetCurrentSceneTransitionDuration", {{"transitionDuration", de(r, "transitionDuration")}}}});
    }
    if (p == "SetStudioModeEnabled") return uno("SetStudioModeEnabled", {{"studioModeEnabled", de(r, "studioModeEnabled")}});
    if (p == "SetProfileParameter") {
        json valor = de(r, "parameterValue");
        // A parameter that the profile does not set reads as null; its default is what was in
        // force, so the undo writes that value.
        if (valor.is_null()) valor = de(r, "defaultParameterValue");
        json o = par("parameterCategory", "parameterName");
        o["parameterValue"] = std::move(valor);
        return uno("SetProfileParameter", std::move(o));
    }
    // Goes back to the profile that was current at the read. For CreateProfile this only switches
    // back; the undo holds no request that removes the new profile.
    if (obs::puerta_unica::cambio_de(p) == obs::puerta_unica::Cambio::perfil) {
        return uno("SetCurrentProfile", {{"profileName", de(r, "currentProfileName")}});
    }
    if (es_coleccion(p)) {
        return uno("SetCurrentSceneCollection", {{"sceneCollectionName", de(r, "currentSceneCollectionName")}});
    }
    return forma(Tipo::nada);
}

}  // namespace

std::optional<obs::Pedido> lectura_previa(std::string_view peticion, const json& datos) {
    // Asked first because collection changes have no row in CON_LECTURA, and fila would report
    // them as changes without a read.
    if (es_coleccion(peticion)) return obs::pedido("GetSceneCollectionList", objeto());
    const ConLectura* f = fila(peticion);
    if (!f) return std::nullopt;
    json leer = objeto();
    // For SetSourceFilterIndex this copies sourceName and filterName into a GetSourceFilter
    // request. A field the step lacks is sent as null, which OBS refuses, and the undo then takes
    // the row's si_falla.
    for (const char* c : f->campos)
        if (c) leer[c] = de(datos, c);
    return obs::pedido(std::string(f->lectura), std::move(leer));
}

// Decides from the first answer whether the defaults are needed at all. If the step writes "a" and
// "b" and the answer holds only "a", "b" is at its default and the kind's defaults are asked for;
// if it holds both, there is no second read.
std::optional<obs::Pedido> lectura_por_defecto(std::string_view peticion, const json& datos, const json& leido) {
    const bool entrada = peticion == "SetInputSettings";
    if (!entrada && peticion != "SetSourceFilterSettings") return std::nullopt;
    const json nuevos = de(datos, entrada ? "inputSettings" : "filterSettings");
    const json antes = de(leido, entrada ? "inputSettings" : "filterSettings");
    if (!nuevos.is_object()) return std::nullopt;
    bool falta = false;
    // Settings that are missing or not an object in the answer count as lacking every key. A step
    // that writes no keys leaves `falta` false.
    for (auto it = nuevos.begin(); it != nuevos.end(); ++it)
        falta = falta || !antes.is_object() || !antes.contains(it.key());
    // The kind comes from the answer, since the step only names the source or filter. Without it
    // there is no way to ask for defaults.
    const json tipo = de(leido, entrada ? "inputKind" : "filterKind");
    if (!falta || !tipo.is_string()) return std::nullopt;
    if (entrada) return obs::pedido("GetInputDefaultSettings", {{"inputKind", tipo}});
    return obs::pedido("GetSourceFilterDefaultSettings", {{"filterKind", tipo}});
}

void completar_con_defecto(std::string_view peticion, const json& datos, json& leido, const json& defecto) {
    const bool entrada = peticion == "SetInputSettings";
    const char* clave = entrada ? "inputSettings" : "filterSettings";
    const json nuevos = de(datos, clave);
    const json valores = de(defecto, entrada ? "defaultInputSettings" : "defaultFilterSettings");
    // Checked before leido is indexed: operator[] with a key throws on a JSON value such as an
    // array or a string.
    if (!leido.is_object() || !nuevos.is_object() || !valores.is_object()) return;
    // A reference into leido, so the writes below change the caller's answer. The index creates
    // the member as null when it is missing, and the next line turns it into an object.
    json& antes = leido[clave];
    if (!antes.is_object()) antes = objeto();
    for (auto it = nuevos.begin(); it != nuevos.end(); ++it) {
        // Defaults only fill gaps; a value that was read is kept. A key found in neither place
        // stays missing, and ajustes_previos then reports it as unknown.
        if (!antes.contains(it.key()) && valores.contains(it.key())) antes[it.key()] = valores[it.key()];
    }
}

// Changes with a read go through desde_lectura; the rest get an undo from the step's data alone.
Inverso inverso_de(std::string_view p, const json& d, const std::optional<json>& leido) {
    if (es_coleccion(p) || fila(p)) {
        // The collection test has to come first: fila gives null for a collection change, and
        // reading si_falla through it would crash.
        if (!leido) return forma(es_coleccion(p) ? Tipo::nada : fila(p)->si_falla);
        // An answer without data reads as an empty one: every field null.
        const json r = leido->is_object() ? *leido : objeto();
        return desde_lectura(p, d, r);
    }
    auto uno = [](std::string t, json datos) { return peticiones({{std::move(t), std::move(datos)}}); };
    if (p == "CreateScene") return uno("RemoveScene", {{"sceneName", de(d, "sceneName")}});
    if (p == "CreateInput") return uno("RemoveInput", {{"inputName", de(d, "inputName")}});
    if (p == "CreateSourceFilter") {
        return uno("RemoveSourceFilter", {{"sourceName", de(d, "sourceName")}, {"filterName", de(d, "filterName")}});
    }
    // After renaming "A" to "B" the scene answers only to "B", so the undo addresses "B" and gives
    // it the name "A". The input and filter renames below follow the same swap.
    if (p == "SetSceneName") {
        return uno("SetSceneName", {{"sceneName", de(d, "newSceneName")}, {"newSceneName", de(d, "sceneName")}});
    }
    if (p == "SetInputName") {
        return uno("SetInputName", {{"inputName", de(d, "newInputName")}, {"newInputName", de(d, "inputName")}});
    }
    if (p == "SetSourceFilterName") {
        return uno("SetSourceFilterName", {{"sourceName", de(d, "sourceName")},
                                           {"filterName", de(d, "newFilterName")},
                                           {"newFilterName", de(d, "filterName")}});
    }
    // StopRecord appears only as an undo, not as a change with an opposite: starting again would
    // make a new recording, not continue the stopped one. It is handled below as imposible.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> CONTRARIOS = {{
        {"StartRecord", "StopRecord"},
        {"PauseRecord", "ResumeRecord"},
        {"ResumeRecord", "PauseRecord"},
        {"StartReplayBuffer", "StopReplayBuffer"},
        {"StopReplayBuffer", "StartReplayBuffer"},
        {"StartVirtualCam", "StopVirtualCam"},
        {"StopVirtualCam", "StartVirtualCam"},
    }};
    for (const auto& [a, b] : CONTRARIOS)
        if (p == a) return uno(std::string(b), objeto());
    if (p == "RemoveScene" || p == "RemoveInput" || p == "RemoveSceneItem") return forma(Tipo::completo);
    // StartStream is here although StopStream exists: stopping does not take back what viewers
    // have already seen.
    if (p == "StartStream" || p == "StopStream" || p == "ToggleStream" || p == "StopRecord") {
        return forma(Tipo::imposible);
    }
    return forma(Tipo::nada);
}

// The name and the data are taken by value so that the coroutine owns them while it waits for the
// channel; references could dangle across the co_await.
QCoro::Task<Inverso> preparar_inverso(obs::Canal& canal, std::string peticion, json datos) {
    std::optional<obs::Pedido> leer = lectura_previa(peticion, datos);
    std::optional<json> leido;
    if (leer) {
        auto r = co_await canal.una(std::move(*leer));
        if (r.ok()) leido = *r;
    }
    // If this second read fails, leido keeps its gaps and inverso_de gives completo for the
    // settings change. An answer to the first read is needed, because the kind is taken from it.
    if (leido) {
        if (auto defecto = lectura_por_defecto(peticion, datos, *leido)) {
            auto d = co_await canal.una(std::move(*defecto));
            if (d.ok()) completar_con_defecto(peticion, datos, *leido, *d);
        }
    }
    co_return inverso_de(peticion, datos, leido);
}

// `datos` is a reference used after a co_await, so the caller has to keep the object alive until
// the task ends.
QCoro::Task<lib::Resultado<void>> resolver_elemento(obs::Canal& canal, json& datos) {
    if (datos.is_object()) {
        auto id = datos.find("sceneItemId");
        if (id != datos.end() && id->is_number()) co_return lib::Resultado<void>{};
    }
    json escena = de(datos, "sceneName");
    if (!escena.is_string()) co_return lib::falla("falta sceneName");
    json fuente = de(datos, "sourceName");
    if (!fuente.is_string()) co_return lib::falla("falta sceneItemId o sourceName");
    json pedir = {{"sceneName", escena}, {"sourceName", fuente}};
    obs::Pedido p = obs::pedido("GetSceneItemId", std::move(pedir));
    auto r = co_await canal.una(std::move(p));
    // The same message serves a refused request, an answer without data and an id that cannot be
    // used.
    const std::string no_esta =
        "no encuentro «" + fuente.get<std::string>() + "» dentro de «" + escena.get<std::string>() + "»";
    if (!r.ok() || !r->is_object()) co_return lib::falla(no_esta);
    json id = de(*r, "sceneItemId");
    std::int64_t valor = 0;
    // is_number_integer is also true for unsigned numbers, so they are excluded here and checked
    // against the signed maximum below. An id of 12 parsed from JSON is unsigned and takes the
    // second branch; 9223372036854775808 is one too large and is refused, as is a fraction.
    if (id.is_number_integer() && !id.is_number_unsigned()) {
        valor = id.get<std::int64_t>();
    } else if (id.is_number_unsigned() &&
               id.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        valor = static_cast<std::int64_t>(id.get<std::uint64_t>());
    } else {
        co_return lib::falla(no_esta);
    }
    // The first write to `datos`, reached only once the id is known to be good, which is why a
    // failure leaves it unchanged. It is an object here, since sceneName was found in it.
    datos["sceneItemId"] = valor;
    datos.erase("sourceName");
    co_return lib::Resultado<void>{};
}

}  // namespace agente::obs_puerta
