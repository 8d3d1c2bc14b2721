/*
 * Compiles a plan's OBS steps: classifies the request, checks its data, puts OBS's own names into
 * it and gives the result a card, a risk and an undo flag. `Contexto` holds what is known of OBS,
 * and `Trabajo` what earlier steps add to it, so steps must be compiled in plan order for a later
 * one to find what an earlier one creates. Settings are checked twice, first by what the request
 * itself says and again once the names are resolved and the real kind can be looked up.
 * `revisar_datos` also serves `revisar_peticion_guardada`, which judges a request with no plan
 * around it.
 */
#include "agente/plan/pasos_obs.hpp"

#include <array>

#include "agente/obs_puerta/clases.hpp"
#include "agente/obs_puerta/tachar.hpp"
#include "decisor/texto.hpp"
#include "obs/rangos.hpp"
#include "obs/puerta_unica.hpp"
#include "obs/reglas_ajustes.hpp"
#include "obs/reglas_efectivas.hpp"
#include "obs/tipos_en_palabras.hpp"

namespace agente::plan {

using nlohmann::json;
namespace puerta = agente::obs_puerta;

namespace {

// Measured in bytes of the data written as compact JSON, so an accented letter counts as two.
constexpr std::size_t MAXIMO_DATOS = 24000;

// Requests that act on one item of a scene and so need a `sourceName` or a `sceneItemId` to find
// it. The reads among them are refused as plan steps before compilar_obs asks this list.
constexpr std::array<std::string_view, 13> DE_ELEMENTO = {
    "RemoveSceneItem",     "SetSceneItemIndex",     "GetSceneItemIndex",    "SetSceneItemLocked",
    "DuplicateSceneItem",  "GetSceneItemLocked",    "GetSceneItemSource",   "SetSceneItemEnabled",
    "GetSceneItemEnabled", "SetSceneItemTransform", "SetSceneItemBlendMode", "GetSceneItemTransform",
    "GetSceneItemBlendMode",
};

// The measures that compilar_obs gathers into `sceneItemTransform` when the model leaves them
// loose among the data; one not listed here stays where it was.
constexpr std::array<const char*, 15> CAMPOS_TRANSFORMACION = {
    "positionX",  "positionY",     "scaleX",         "scaleY",      "rotation",
    "alignment",  "boundsType",    "boundsAlignment", "boundsWidth", "boundsHeight",
    "cropLeft",   "cropRight",     "cropTop",        "cropBottom",  "cropToBounds",
};

// Blanks inside the text stay: "  Mi escena " gives "Mi escena", and a text of nothing but blanks
// gives an empty one.
std::string recortar(std::string_view t) {
    const auto a = t.find_first_not_of(" \t\r\n\f\v");
    if (a == std::string_view::npos) return {};
    const auto b = t.find_last_not_of(" \t\r\n\f\v");
    return std::string(t.substr(a, b - a + 1));
}

// Missing, of another type and empty all come out as "", so callers that need a value test for
// emptiness.
std::string texto_de(const json& datos, const char* clave) {
    if (!datos.is_object()) return {};
    auto it = datos.find(clave);
    return it != datos.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Returns a reference, to a null that lives as long as the program when there is no such member,
// so callers need no pointer test. Otherwise it points into `datos` and must not be kept across a
// change to it.
const json& miembro(const json& datos, const char* clave) {
    static const json nulo;
    if (!datos.is_object()) return nulo;
    auto it = datos.find(clave);
    return it == datos.end() ? nulo : *it;
}

// The kind OBS says the source or filter a settings step names is, or the
// one an earlier step of the plan gives it; nothing when neither knows.
std::optional<std::string> tipo_conocido(std::string_view peticion, const json& datos, const Trabajo& t,
                                         const Contexto& c) {
    // The plan's own map is asked before OBS's, so a source that an earlier step creates has a
    // kind here although OBS does not have it yet. The names must already be resolved, because the
    // lookup is exact.
    if (peticion == "SetInputSettings") {
        const std::string n = texto_de(datos, "inputName");
        if (auto it = t.tipos_entradas.find(n); it != t.tipos_entradas.end()) return it->second;
        if (auto it = c.tipos_entradas.find(n); it != c.tipos_entradas.end()) return it->second;
    }
    if (peticion == "SetSourceFilterSettings") {
        const std::string s = texto_de(datos, "sourceName");
        const std::string f = texto_de(datos, "filterName");
        // The same order for filters, the plan's first. A source found in one map without this
        // filter does not end the search: the other map may have it.
        for (const auto* mapa : {&t.filtros, &c.filtros}) {
            auto fuente = mapa->find(s);
            if (fuente == mapa->end()) continue;
            if (auto it = fuente->second.find(f); it != fuente->second.end()) return it->second;
        }
    }
    return std::nullopt;
}

// The four requests that put another profile or scene collection in use.
struct DePerfil {
    bool coleccion;  // a scene collection, else a profile
    bool crea;       // a new one, else one that exists
    const char* campo;
};
// The gate's own classification decides whether this is a profile or a collection, and the
// «Create» prefix whether it is a new one. A request that changes neither gives nothing.
std::optional<DePerfil> de_perfil(std::string_view peticion) {
    const auto cambio = obs::puerta_unica::cambio_de(peticion);
    if (cambio == obs::puerta_unica::Cambio::ninguno) return std::nullopt;
    const bool coleccion = cambio == obs::puerta_unica::Cambio::coleccion;
    return DePerfil{coleccion, peticion.starts_with("Create"), coleccion ? "sceneCollectionName" : "profileName"};
}

// Each card names what changes along with the switch, because the request itself carries only a
// name.
std::string tarjeta_de(const DePerfil& d, std::string_view nombre, bool ingles) {
    const std::string n(nombre);
    if (ingles) {
        if (d.coleccion)
            return std::string(d.crea ? "Create the OBS scene collection «" : "Switch OBS to the scene collection «") +
                   n + "»: every scene and source changes with it";
        return std::string(d.crea ? "Create the OBS profile «" : "Switch OBS to the profile «") + n +
               "»: the server you stream to (and its key) and the recording folder change with it";
    }
    if (d.coleccion)
        return std::string(d.crea ? "Crear en OBS la colección de escenas «" : "Cambiar OBS a la colección de escenas «") +
               n + "»: con ella cambian todas las escenas y fuentes";
    return std::string(d.crea ? "Crear en OBS el perfil «" : "Cambiar OBS al perfil «") + n +
           "»: con él cambian el servidor al que se emite (y su clave) y la carpeta donde se graba";
}

// The name OBS gives the profile or collection, written into the step, and
// the card: what is switched to, by that name, and what comes with it.
lib::Resultado<std::string> perfil_de_obs(const DePerfil& d, json& datos, Trabajo& t) {
    // A reference into the plan's state, so that a name added below is there for the steps that
    // follow.
    std::vector<std::string>& lista = d.coleccion ? t.colecciones : t.perfiles;
    const std::string un = d.coleccion ? "una colección de escenas" : "un perfil";
    const std::string dicho = recortar(texto_de(datos, d.campo));
    if (dicho.empty()) return lib::falla(std::string(d.campo) + ": falta el nombre");
    // Without OBS's list there is nothing to name it by.
    if (lista.empty())
        return lib::falla("no pude leer la lista de " + std::string(d.coleccion ? "colecciones de escenas" : "perfiles") +
                          " de OBS, y no cambio a " + un + " a ciegas");
    std::string nombre;
    // A new name is refused only when it is exactly one in the list, whereas a switch goes through
    // the name resolver and may end on a name written differently from what the model said.
    if (d.crea) {
        for (const auto& e : lista)
            if (e == dicho) return lib::falla("ya hay " + un + " «" + dicho + "» en OBS; usa otro nombre");
        nombre = dicho;
        // Lets a later step of the same plan switch to what this one creates.
        lista.push_back(nombre);
    } else if (auto r = decisor::resolver_nombre(dicho, lista)) {
        nombre = *r;
    } else {
        // At most 30 names are listed, which keeps the refusal short however many OBS has.
        std::string hay;
        for (std::size_t i = 0; i < lista.size() && i < 30; ++i) hay += (i ? ", «" : "«") + lista[i] + "»";
        return lib::falla("en OBS no hay " + un + " «" + dicho + "». Los que hay: " + hay);
    }
    // The request carries the same name as the card, so what the streamer reads is what gets sent.
    datos[d.campo] = nombre;
    return tarjeta_de(d, nombre, false);
}

}  // namespace

// Gives the card for a request and a name already known, with no list to check them against;
// nothing for requests that change neither profile nor collection.
std::optional<std::string> tarjeta_perfil(std::string_view peticion, std::string_view nombre, bool ingles) {
    const auto d = de_perfil(peticion);
    if (!d) return std::nullopt;
    return tarjeta_de(*d, nombre, ingles);
}

bool es_peticion_de_elemento(std::string_view peticion) {
    for (auto p : DE_ELEMENTO)
        if (p == peticion) return true;
    return false;
}

// Returns the first reason to refuse the data, or nothing. It needs no plan and no names from OBS,
// so it can run before names are resolved. Null data pass the first test, as some requests take
// none, and count as having no members further down.
std::optional<std::string> revisar_datos(std::string_view peticion, const json& datos) {
    if (!datos.is_object() && !datos.is_null()) return "`datos` tiene que ser un objeto JSON";
    // A text with broken UTF-8 would make a plain `dump` throw; with `replace` it is written with
    // a substitute character and the checks go on.
    const std::string texto = datos.dump(-1, ' ', false, json::error_handler_t::replace);
    if (texto.size() > MAXIMO_DATOS) return "los datos son demasiado grandes";
    // Searching the written JSON finds a redaction mark at any depth, in a nested setting as well
    // as at the top. Sent on, the mark would overwrite the real value it stands for.
    if (texto.find("[oculto]") != std::string::npos || texto.find("[sin parámetros]") != std::string::npos) {
        return "llevas un valor tachado: lo que ves tachado no se puede reescribir; deja ese campo fuera";
    }
    if (peticion == "SetInputSettings") {
        const json& a = miembro(datos, "inputSettings");
        // `contains` has to come first: on a const object `[]` requires the key to exist.
        if (a.is_object() && a.contains("active") && a["active"] == json(true)) {
            return "«active: true» no enciende la cámara aunque OBS lo acepte: se enciende con "
                   "PressInputPropertiesButton «activate» (mira antes que esté apagada)";
        }
    }
    if (peticion == "CreateSourceFilter" && texto_de(datos, "filterKind").empty()) {
        return "CreateSourceFilter necesita filterKind";
    }
    // The settings by the kind the request names; where only OBS knows it
    // (a source or filter that exists), every kind's lists for now, the real
    // kind's when the step runs. Their numbers are the settings' own words,
    // so they come before the wire's plainer check.
    if (auto e = obs::reglas_ajustes::revisar_peticion(peticion, datos)) return e;
    if (auto e = obs::rangos::revisar(peticion, datos)) return e;
    // Only parameters in the program's own table go through. The read request is held to the same
    // table as the write, and a category and name it lacks give a null pointer.
    if (peticion == "GetProfileParameter" || peticion == "SetProfileParameter") {
        if (!obs::rangos::parametro_perfil(texto_de(datos, "parameterCategory"), texto_de(datos, "parameterName"))) {
            return "ese parámetro de perfil no lo toco; los que sí: " + obs::rangos::parametros_perfil_en_texto();
        }
        return std::nullopt;
    }
    // Buttons are an allowed list of two, and a missing `propertyName` is refused along with the
    // unknown ones.
    if (peticion == "PressInputPropertiesButton") {
        const std::string b = texto_de(datos, "propertyName");
        if (b != "activate" && b != "refreshnocache") {
            return "de los botones de una fuente sólo pulso «refreshnocache» (recargar un navegador) y «activate» "
                   "(encender una cámara desactivada; alterna: mira antes si está apagada)";
        }
    }
    return std::nullopt;
}

// Gives the known name that the resolver matches, or an error that lists up to 30 of them, so that
// the model can choose a real one on its next try.
lib::Resultado<std::string> resolver_nombre_obs(std::string_view nombre, const std::vector<std::string>& conocidos,
                                                std::string_view clase) {
    if (auto r = decisor::resolver_nombre(nombre, conocidos)) return *r;
    std::string lista;
    for (std::size_t i = 0; i < conocidos.size() && i < 30; ++i) lista += (i ? ", «" : "«") + conocidos[i] + "»";
    return lib::falla("no hay ninguna " + std::string(clase) + " «" + std::string(nombre) + "». Las que hay: " + lista);
}

// Stricter than `revisar_datos` alone: the request must be a write, and null data are refused too.
// Forbidden requests are told apart first because they carry a reason of their own. Names are not
// resolved here, nor is a plan's budget counted.
std::optional<std::string> revisar_peticion_guardada(std::string_view peticion, const json& datos) {
    const auto clase = puerta::clasificar_peticion(peticion);
    using T = puerta::ClasePeticion::Tipo;
    if (clase.tipo == T::prohibida) return "«" + std::string(peticion) + "» no se puede: " + std::string(clase.motivo);
    if (clase.tipo != T::escritura) return "«" + std::string(peticion) + "» no es un cambio que yo haga";
    if (!datos.is_object()) return std::string("`datos` tiene que ser un objeto JSON");
    return revisar_datos(peticion, datos);
}

namespace {

// What a step without settings changes, in words of its own: the model's
// word for it («Orden», «Escuchar») says too little.
std::optional<std::string> cambio_en_palabras(std::string_view peticion, const json& datos) {
    // The index counts from 0 and the card from 1, so a `filterIndex` of 0 reads «puesto 1». An
    // index that is no whole number gives nothing, and the card keeps the words it had.
    if (peticion == "SetSourceFilterIndex") {
        const json& i = miembro(datos, "filterIndex");
        if (!i.is_number_integer() && !i.is_number_unsigned()) return std::nullopt;
        return "Orden de los filtros de «" + texto_de(datos, "sourceName") + "»: «" + texto_de(datos, "filterName") +
               "» pasa al puesto " + std::to_string(i.get<std::int64_t>() + 1) + " (los de arriba se aplican antes)";
    }
    // Each type says who still hears the source, which is what sets the three apart. A type
    // outside them gives no words.
    if (peticion == "SetInputAudioMonitorType") {
        const std::string tipo = texto_de(datos, "monitorType");
        const std::string quien = "«" + texto_de(datos, "inputName") + "»";
        if (tipo == "OBS_MONITORING_TYPE_NONE") return "Dejar de escuchar " + quien + " en tus auriculares (el directo lo sigue oyendo)";
        if (tipo == "OBS_MONITORING_TYPE_MONITOR_ONLY")
            return "Escuchar " + quien + " sólo en tus auriculares: el directo y la grabación dejan de oírlo";
        if (tipo == "OBS_MONITORING_TYPE_MONITOR_AND_OUTPUT")
            return "Escuchar " + quien + " en tus auriculares, y que el directo lo siga oyendo";
    }
    return std::nullopt;
}

}  // namespace

// Returns the compiled step or the reason it cannot be one, and records in `t` what the step would
// create or rename. `datos` is a working copy: names and measures are rewritten in it, and that
// copy is what the step will send.
lib::Resultado<Paso> compilar_obs(const PasoCrudo& crudo, std::size_t n, Trabajo& t, const Contexto& c) {
    const std::string pre = prefijo_paso(n);
    // Carries no step number, since it is true of every OBS step in the plan.
    if (!c.obs_conectado) {
        return lib::falla("OBS no está conectado: no puedo planear cambios en OBS. Dile al usuario que lo abra o que lo "
                          "conecte");
    }
    const std::string peticion = recortar(crudo.peticion);
    json datos = datos_de_texto(crudo.datos);

    // Accepts the measures in three shapes and leaves one. An object in `sceneItemTransform` is
    // kept as it is; otherwise an object in `transform` and loose fields are merged, with loose
    // ones winning. {"sourceName": "A", "positionX": 100} becomes {"sourceName": "A",
    // "sceneItemTransform": {"positionX": 100}}.
    if (peticion == "SetSceneItemTransform") {
        auto st = datos.find("sceneItemTransform");
        if (st == datos.end() || !st->is_object()) {
            json nueva = json::object();
            if (auto tr = datos.find("transform"); tr != datos.end()) {
                if (tr->is_object()) nueva = *tr;
                datos.erase(tr);
            }
            for (const char* campo : CAMPOS_TRANSFORMACION) {
                auto it = datos.find(campo);
                if (it == datos.end()) continue;
                // Copied before the erase, which ends the iterator's life.
                nueva[campo] = *it;
                datos.erase(it);
            }
            if (!nueva.empty()) datos["sceneItemTransform"] = std::move(nueva);
        }
        // Looked up again to see the object just written. With no measures in any shape there is
        // still none, and the step is refused.
        st = datos.find("sceneItemTransform");
        if (st == datos.end() || !st->is_object()) {
            return lib::falla(pre + "SetSceneItemTransform necesita sceneItemTransform con las medidas (positionX, "
                                    "scaleX, boundsWidth…)");
        }
    }

    const auto clase = puerta::clasificar_peticion(peticion);
    using T = puerta::ClasePeticion::Tipo;
    // Refused by class before the data are looked at, so a read or a forbidden request gets the
    // reason that matters and not a complaint about its fields.
    switch (clase.tipo) {
        case T::lectura:
            return lib::falla(pre + "«" + peticion + "» sólo mira; eso hazlo con mirar_obs, no en el plan");
        case T::prohibida: return lib::falla(pre + "«" + peticion + "» no se puede: " + std::string(clase.motivo));
        case T::desconocida:
            return lib::falla(pre + "«" + peticion + "» no es una petición de obs-websocket 5 que yo use");
        case T::escritura: break;
    }
    if (auto e = revisar_datos(peticion, datos)) return lib::falla(pre + *e);

    // Scene names are matched against the plan's list, which holds the scenes earlier steps create
    // or rename, and the match is written back into the data.
    for (const char* campo : {"sceneName", "destinationSceneName"}) {
        auto it = datos.find(campo);
        if (it == datos.end() || !it->is_string()) continue;
        const std::string dicho = it->get<std::string>();
        // Here the name is a new one, so it must be absent from the list instead of found in it;
        // only an exact match counts as taken.
        if (peticion == "CreateScene" && std::string_view(campo) == "sceneName") {
            for (const auto& e : t.escenas)
                if (e == dicho) return lib::falla(pre + "ya existe una escena «" + dicho + "»; usa otro nombre o trabaja sobre esa");
            continue;
        }
        auto r = resolver_nombre_obs(dicho, t.escenas, "escena");
        if (!r) return lib::falla(pre + r.error());
        *it = *r;
    }
    for (const char* campo : {"inputName", "sourceName"}) {
        auto it = datos.find(campo);
        if (it == datos.end() || !it->is_string()) continue;
        const std::string dicho = it->get<std::string>();
        if (peticion == "CreateInput" && std::string_view(campo) == "inputName") {
            for (const auto& e : t.entradas)
                if (e == dicho) {
                    return lib::falla(pre + "ya existe una fuente «" + dicho +
                                      "»; para ponerla en otra escena usa CreateSceneItem");
                }
            continue;
        }
        // A scene can itself be a source inside another scene, or carry filters, so scene names
        // are accepted wherever a source is named.
        std::vector<std::string> todas = t.entradas;
        todas.insert(todas.end(), t.escenas.begin(), t.escenas.end());
        auto r = resolver_nombre_obs(dicho, todas, "fuente");
        if (!r) return lib::falla(pre + r.error());
        *it = *r;
    }
    // Either one is enough: a numeric id, or the name of the source. With neither there would be
    // no telling which item is meant.
    if (es_peticion_de_elemento(peticion)) {
        const json& id = miembro(datos, "sceneItemId");
        const json& fuente = miembro(datos, "sourceName");
        if (!id.is_number() && !fuente.is_string()) {
            return lib::falla(pre + "«" + peticion + "» necesita sceneName y sourceName (o sceneItemId)");
        }
    }

    // The settings once more by the real kind, now that the names are OBS's
    // own: the card below shows that kind's words and what its click sends.
    const std::optional<std::string> tipo_real = tipo_conocido(peticion, datos, t, c);
    // Without a known kind the step is not refused here: it has only passed the broader check made
    // before the names were resolved.
    if (tipo_real) {
        if (auto e = obs::reglas_ajustes::revisar_peticion(peticion, datos, *tipo_real)) return lib::falla(pre + *e);
    }

    // A profile or scene collection is named as OBS names it, never by the
    // model's words, and its card says what goes with it.
    std::optional<std::string> tarjeta_perfil;
    // Runs after the general checks because it writes to the plan's lists; its card replaces the
    // model's words further down.
    if (const auto perfil = de_perfil(peticion)) {
        auto r = perfil_de_obs(*perfil, datos, t);
        if (!r) return lib::falla(pre + r.error());
        tarjeta_perfil = std::move(r).valor();
    }

    if (peticion == "RemoveSourceFilter") {
        // Its undo creates the filter again: a kind no plan may create could
        // never come back, so it is not taken off.
        const auto fuente = c.filtros.find(texto_de(datos, "sourceName"));
        if (fuente != c.filtros.end()) {
            const auto filtro = fuente->second.find(texto_de(datos, "filterName"));
            if (filtro != fuente->second.end()) {
                // No settings are passed, so it is the filter's kind that is judged.
                if (auto e = obs::reglas_ajustes::revisar(obs::reglas_ajustes::Clase::filtro, filtro->second, json())) {
                    return lib::falla(pre + "no quito «" + filtro->first + "»: si lo quito no lo puedo volver a poner (" +
                                      *e + ")");
                }
            }
        }
    }

    // From here the chain notes what this step changes for those after it. ToggleStream raises the
    // flag like StopStream because it stops a stream that is running.
    if (peticion == "StopStream" || peticion == "ToggleStream") t.palabra = true;
    else if (peticion == "SetSceneName") t.escenas.push_back(texto_de(datos, "newSceneName"));
    else if (peticion == "CreateScene") t.escenas.push_back(texto_de(datos, "sceneName"));
    else if (peticion == "SetInputName") t.entradas.push_back(texto_de(datos, "newInputName"));
    else if (peticion == "CreateSourceFilter") {
        const std::string fuente = texto_de(datos, "sourceName");
        // Recorded first, so that the count below includes this filter and a later settings step
        // finds its kind.
        t.filtros[fuente][texto_de(datos, "filterName")] = texto_de(datos, "filterKind");
        if (obs::reglas_ajustes::filtro_de_imagen(texto_de(datos, "filterKind"))) ++t.creaciones;
        // The filters the source would carry: those OBS said it has, and
        // those earlier steps put on it (the last gate counts OBS's own).
        std::map<std::string, std::string> todos = t.filtros[fuente];
        // `insert` keeps the plan's entry where both maps have a name, so a name is counted once.
        // Two filters known from OBS, one from an earlier step and this one, all named
        // differently, make 4.
        if (auto ya = c.filtros.find(fuente); ya != c.filtros.end()) todos.insert(ya->second.begin(), ya->second.end());
        std::size_t de_imagen = 0;
        for (const auto& [nombre, tipo] : todos) de_imagen += obs::reglas_ajustes::filtro_de_imagen(tipo) ? 1 : 0;
        if (auto e = obs::reglas_ajustes::revisar_filtros(fuente, de_imagen, todos.size())) return lib::falla(pre + *e);
    } else if (peticion == "CreateInput") {
        t.entradas.push_back(texto_de(datos, "inputName"));
        // Lets a later SetInputSettings in the plan be checked by this kind before OBS has the
        // source.
        t.tipos_entradas[texto_de(datos, "inputName")] = texto_de(datos, "inputKind");
        if (texto_de(datos, "inputKind").empty()) return lib::falla(pre + "CreateInput necesita inputKind");
        ++t.creaciones;
    }
    // The plan's total so far, Streamlabs sources included, since those steps raise the same
    // counter.
    if (auto e = obs::reglas_ajustes::revisar_creaciones(t.creaciones)) return lib::falla(pre + *e); else if (peticion == "RemoveScene" && t.escenas.size() < 2) {
        return lib::falla(pre + "no se borra la única escena");
    }

    // A profile parameter is named in words, with what it held and what it takes.
    if (peticion == "SetProfileParameter")
        if (const auto* par = obs::rangos::parametro_perfil(texto_de(datos, "parameterCategory"),
                                                             texto_de(datos, "parameterName"))) {
            const auto v = datos.find("parameterValue");
            if (v != datos.end() && v->is_string()) {
                // Stays empty when the context does not hold the parameter under its
                // «category/name» key, and the card is then made without a former value.
                std::optional<std::string> antes;
                const std::string clave = std::string(par->categoria) + "/" + std::string(par->nombre);
                if (auto it = c.parametros_perfil.find(clave); it != c.parametros_perfil.end()) antes = it->second;
                tarjeta_perfil = obs::rangos::tarjeta_parametro(*par, antes, v->get<std::string>());
            }
        }

    Paso p;
    // A card built from the request wins over the model's words, and the reworded changes on the
    // next line win over both.
    p.que = tarjeta_perfil ? *tarjeta_perfil : limpiar_texto(crudo.que, "Cambio en OBS (" + peticion + ")");
    if (auto palabras = cambio_en_palabras(peticion, datos)) p.que = std::move(*palabras);
    // The card says what the settings step will send, not only the model's
    // words for it: the kind in words when there are some, and each value.
    if (const auto forma = obs::reglas_ajustes::forma_de(peticion)) {
        std::vector<std::string> partes;
        // A request that creates something names its kind, and that is shown. One that changes
        // settings does not, so the kind looked up earlier only serves to word the values and is
        // not named itself.
        const std::string dicho = forma->tipo.empty() ? std::string() : texto_de(datos, std::string(forma->tipo).c_str());
        const std::string tipo = dicho.empty() ? tipo_real.value_or(std::string()) : dicho;
        if (!dicho.empty()) {
            const std::string palabras = obs::tipo_en_palabras(dicho);
            if (!palabras.starts_with("un tipo de")) partes.push_back(palabras);
        }
        const std::string valores =
            obs::reglas_ajustes::en_palabras(forma->clase, tipo, miembro(datos, std::string(forma->ajustes).c_str()));
        if (!valores.empty()) partes.push_back(valores);
        if (!partes.empty()) {
            p.que += " (";
            // The parts are joined with «; » inside one pair of brackets, so a kind and its values
            // read « (kind; values)».
            for (std::size_t i = 0; i < partes.size(); ++i) p.que += (i ? "; " : "") + partes[i];
            p.que += ")";
        }
    }
    p.riesgo = clase.riesgo;
    // Matches by part of the name, so «InputAudio» also covers requests such as
    // SetInputAudioMonitorType. Everything else belongs to the other agent.
    const bool eco = peticion.find("InputVolume") != std::string::npos ||
                     peticion.find("InputMute") != std::string::npos || peticion.find("InputAudio") != std::string::npos;
    p.agente = eco ? "eco" : "cuadro";
    p.admin = false;
    // Changes whose undo would put nothing back are not offered as reversible.
    const bool sin_vuelta = peticion == "StopRecord" || peticion == "SetSceneSceneTransitionOverride" ||
                            peticion == "PressInputPropertiesButton" || peticion == "SaveReplayBuffer" ||
                            peticion == "TriggerMediaInputAction";
    // Both conditions count: a risk other than changing or deleting is never offered for undo,
    // whatever the request's name.
    p.reversible = (clase.riesgo == Riesgo::cambia || clase.riesgo == Riesgo::borra) && !sin_vuelta;
    // `datos` is moved out, so everything that reads it for the card has to stand above this line.
    p.accion.que = accion::Obs{peticion, std::move(datos)};
    return p;
}

}  // namespace agente::plan
