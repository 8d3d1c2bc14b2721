/*
 * Writes a text picture of the current OBS state from three batches of reads, each built from what
 * the one before it answered: status and scenes, then scene items and input lists, then level,
 * mute and filters per input. Answers are matched to requests by position, so the order in which
 * requests are pushed and the indexes used afterwards have to change together. A failed request
 * does not stop the picture; the text goes on with what did arrive. The finished text passes
 * through path masking and redaction before it is returned.
 */
#include "agente/obs_puerta/foto.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "agente/obs_puerta/tachar.hpp"
#include "lib/redactor.hpp"
#include "obs/canal.hpp"
#include "obs/leer.hpp"
#include "lib/base/numeros.hpp"

namespace agente::obs_puerta {

namespace {

using Json = nlohmann::json;

// Elements without that text are skipped, so the result can be shorter than the list.
std::vector<std::string> textos_de(const Json& lista, const char* clave) {
    std::vector<std::string> out;
    if (!lista.is_array()) return out;
    for (const auto& e : lista)
        if (auto t = obs::leer::texto(e, clave)) out.push_back(std::move(*t));
    return out;
}

const Json& miembro_o_nulo(const Json& objeto, const char* clave) {
    // Static, so that the reference returned for a missing member stays valid. In the other case
    // the reference points into `objeto`, which has to outlive it.
    static const Json nulo;
    const Json* m = obs::leer::miembro(objeto, clave);
    return m ? *m : nulo;
}

// The answer of one request, or none when it failed.
const Json* contestado(const std::vector<obs::Contestado>& r, std::size_t i) {
    // The bounds test also covers a batch that came back short or was never sent. The pointer goes
    // into `r`, so the vector has to stay alive and unchanged while it is used.
    if (i >= r.size() || !r[i].ok()) return nullptr;
    return &*r[i];
}

// A failed status read counts as inactive here; a caller that has to tell the two apart checks the
// pointer itself.
bool activa(const Json* respuesta) {
    return respuesta && obs::leer::booleano(*respuesta, "outputActive").value_or(false);
}

// A size as its JSON value: digits for a whole number, null when missing.
std::string tamano(const Json& video, const char* clave) { return miembro_o_nulo(video, clave).dump(); }

std::string sin_decimales(double x) { return lib::con_decimales(x, 0); }

std::string nombre_o_interrogacion(const Json& objeto, const char* clave) {
    return obs::leer::texto(objeto, clave).value_or("?");
}

bool es_audio(const std::string& tipo) {
    // Matches part of the name, so versioned and platform kinds are caught: "wasapi_input_capture"
    // contains "wasapi". "dshow" also takes in video capture devices, which can carry sound.
    for (const char* marca : {"wasapi", "pulse", "coreaudio", "dshow"})
        if (tipo.find(marca) != std::string::npos) return true;
    return false;
}

// The level text of a GetInputVolume answer, or none when it says nothing
// usable. A fader at the bottom is minus infinity dB, which OBS's JSON writes
// as null (and its multiplier as 0): that is silence, not "0,0 dB" (full
// level), which is what reading the missing number as 0 would tell the model.
std::optional<std::string> nivel(const Json& volumen) {
    const Json& db = miembro_o_nulo(volumen, "inputVolumeDb");
    const auto mul = obs::leer::numero(volumen, "inputVolumeMul");
    // The multiplier is tested first, so a 0 means silence whatever the dB field says. A
    // multiplier of 0.5 with -6.0 dB goes on to en_db.
    if (mul && *mul <= 0) return std::string(SILENCIO);
    if (db.is_number()) {
        const double v = db.get<double>();
        if (std::isfinite(v)) return lib::en_db(v, 1);
        return std::string(SILENCIO);
    }
    // Only a field that is present and null means silence. If it is missing, the level is unknown
    // and the caller prints none.
    if (volumen.is_object() && volumen.contains("inputVolumeDb") && db.is_null()) return std::string(SILENCIO);
    return std::nullopt;
}

obs::Pedido vacio(const char* tipo) { return obs::pedido(tipo, Json::object()); }

}  // namespace

std::vector<std::string> nombres_escenas(const Json& escenas) { return textos_de(escenas, "sceneName"); }
std::vector<std::string> nombres_entradas(const Json& entradas) { return textos_de(entradas, "inputName"); }

std::map<std::string, std::string> tipos_entradas(const Json& entradas) {
    std::map<std::string, std::string> r;
    if (!entradas.is_array()) return r;
    for (const auto& e : entradas) {
        auto nombre = obs::leer::texto(e, "inputName");
        auto tipo = obs::leer::texto(e, "inputKind");
        // If a name appears twice, the last kind wins.
        if (nombre && tipo) r[*nombre] = *tipo;
    }
    return r;
}

std::vector<std::string> resumen_filtros(const Json& filtros) {
    std::vector<std::string> out;
    if (!filtros.is_array()) return out;
    for (const auto& f : filtros) {
        std::string t = nombre_o_interrogacion(f, "filterName");
        // Compares an optional with false: a missing flag is not equal to false, so only a filter
        // reported as off is marked.
        if (obs::leer::booleano(f, "filterEnabled") == false) t += " (apagado)";
        out.push_back(std::move(t));
    }
    return out;
}

QCoro::Task<std::string> foto_obs(obs::ClienteObs& cliente, FiltrosObs* filtros) {
    auto canal = obs::canal_de(cliente);
    // Awaited here instead of handing on the inner task, because `canal` lives in this coroutine's
    // frame and has to last until the reads are done.
    co_return co_await foto_obs(*canal, filtros);
}

QCoro::Task<std::string> foto_obs(obs::Canal& canal, FiltrosObs* filtros) {
    std::string t;

    // First batch: the four status reads and the scene list.
    std::vector<obs::Pedido> p1;
    // The order fixes the indexes used below: 0 video, 1 stream, 2 recording, 3 virtual camera, 4
    // scenes.
    for (const char* tipo :
         {"GetVideoSettings", "GetStreamStatus", "GetRecordStatus", "GetVirtualCamStatus", "GetSceneList"})
        p1.push_back(vacio(tipo));
    auto r1 = co_await obs::lote_por_pedido(canal, std::move(p1));
    t += "OBS " + canal.version_obs();
    // Says nothing about the stream when its status could not be read, instead of claiming that it
    // is off.
    if (const Json* emision = contestado(r1, 1)) t += activa(emision) ? " · EMITIENDO EN DIRECTO" : " · sin emitir";
    if (activa(contestado(r1, 2))) t += " · grabando";
    if (activa(contestado(r1, 3))) t += " · cámara virtual encendida";
    if (const Json* video = contestado(r1, 0)) {
        const double num = obs::leer::numero(*video, "fpsNumerator").value_or(0);
        // At least 1, so the division cannot be by zero: 60/1 gives 60, and a missing denominator
        // counts as 1.
        const double den = std::max(obs::leer::numero(*video, "fpsDenominator").value_or(1), 1.0);
        t += " · lienzo " + tamano(*video, "baseWidth") + "x" + tamano(*video, "baseHeight") + " → salida " +
             tamano(*video, "outputWidth") + "x" + tamano(*video, "outputHeight") + " a " + sin_decimales(num / den) +
             " fps";
    }
    t += "\n";

    const Json* lista_escenas = contestado(r1, 4);
    const Json sin_respuesta;
    const Json& escenas_resp = lista_escenas ? *lista_escenas : sin_respuesta;
    auto escenas = nombres_escenas(miembro_o_nulo(escenas_resp, "scenes"));
    t += "Escena al aire: «" + obs::leer::texto(escenas_resp, "currentProgramSceneName").value_or("") + "»\n";
    // Counted before the cut below, so the text gives the real total even when fewer scenes are
    // listed.
    t += "Escenas (" + std::to_string(escenas.size()) + "):\n";
    // OBS sends its scenes from the bottom of its list up. Reversing before the cut keeps the
    // scenes at the top.
    std::reverse(escenas.begin(), escenas.end());
    if (escenas.size() > MAXIMO_ESCENAS) escenas.resize(MAXIMO_ESCENAS);

    // Second batch: what depends on the scene list, then the input lists.
    std::vector<obs::Pedido> p2;
    // One request per kept scene, so scene i is answered at index i and the three requests after
    // them at n, n + 1 and n + 2.
    for (const auto& e : escenas) p2.push_back(obs::pedido("GetSceneItemList", Json{{"sceneName", e}}));
    p2.push_back(obs::pedido("GetInputKindList", Json{{"unversioned", false}}));
    p2.push_back(vacio("GetSpecialInputs"));
    p2.push_back(vacio("GetInputList"));
    auto r2 = co_await obs::lote_por_pedido(canal, std::move(p2));

    for (std::size_t i = 0; i < escenas.size(); ++i) {
        std::vector<std::string> elementos;
        if (const Json* items = contestado(r2, i)) {
            auto lista = obs::leer::lista(*items, "sceneItems");
            // Items arrive from the bottom layer up; walking backwards lists the top layer first,
            // and the limit drops the lowest ones.
            for (auto it = lista.rbegin(); it != lista.rend() && elementos.size() < MAXIMO_ELEMENTOS; ++it) {
                std::string e = nombre_o_interrogacion(*it, "sourceName");
                if (obs::leer::booleano(*it, "sceneItemEnabled") == false) e += " (oculta)";
                elementos.push_back(std::move(e));
            }
        }
        std::string unidos;
        for (const auto& e : elementos) unidos += (unidos.empty() ? "" : ", ") + e;
        t += "- «" + escenas[i] + "»: " + (elementos.empty() ? std::string("vacía") : unidos) + "\n";
    }

    // Taken from the shortened list, the same one that filled p2.
    const std::size_t n = escenas.size();
    if (const Json* tipos = contestado(r2, n)) {
        std::string unidos;
        for (const auto& k : obs::leer::lista(*tipos, "inputKinds"))
            if (k.is_string()) unidos += (unidos.empty() ? "" : ", ") + k.get<std::string>();
        if (!unidos.empty()) t += "Tipos de fuente que este OBS sabe crear: " + unidos + "\n";
    }
    if (const Json* especiales = contestado(r2, n + 1)) {
        auto cual = [&](const char* clave) {
            auto v = obs::leer::texto(*especiales, clave);
            return v ? "«" + *v + "»" : std::string("no hay");
        };
        t += "Audio del PC (escritorio): " + cual("desktop1") + " · Micro global: " + cual("mic1") + "\n";
    }
    // A view into r2, not a copy: r2 has to live as long as it is used, and the cut below only
    // narrows the view.
    std::span<const Json> entradas;
    if (const Json* lista = contestado(r2, n + 2)) entradas = obs::leer::lista(*lista, "inputs");
    t += "Fuentes (" + std::to_string(entradas.size()) + "):\n";
    if (entradas.size() > MAXIMO_ENTRADAS) entradas = entradas.first(MAXIMO_ENTRADAS);

    // Third batch: each input's level and mute (audio inputs only) and filters.
    struct Linea {
        std::string nombre, tipo;
        // Positions in the third batch. They are stored because inputs take different numbers of
        // requests: an audio input that comes first gets 0, 1 and 2, and an image after it has
        // only its filters, at 3.
        std::optional<std::size_t> volumen, mudo;
        std::size_t filtros = 0;
    };
    std::vector<Linea> lineas;
    std::vector<obs::Pedido> p3;
    for (const auto& e : entradas) {
        Linea l{nombre_o_interrogacion(e, "inputName"), nombre_o_interrogacion(e, "inputKind"), {}, {}, 0};
        if (es_audio(l.tipo)) {
            // The size before the push is the index the new request will have.
            l.volumen = p3.size();
            p3.push_back(obs::pedido("GetInputVolume", Json{{"inputName", l.nombre}}));
            l.mudo = p3.size();
            p3.push_back(obs::pedido("GetInputMute", Json{{"inputName", l.nombre}}));
        }
        l.filtros = p3.size();
        p3.push_back(obs::pedido("GetSourceFilterList", Json{{"sourceName", l.nombre}}));
        lineas.push_back(std::move(l));
    }
    std::vector<obs::Contestado> r3;
    if (!p3.empty()) r3 = co_await obs::lote_por_pedido(canal, std::move(p3));

    for (const auto& l : lineas) {
        t += "- «" + l.nombre + "» [" + l.tipo + "]";
        if (l.volumen) {
            if (const Json* v = contestado(r3, *l.volumen))
                if (auto nv = nivel(*v)) t += " " + *nv;
            // mudo is set whenever volumen is, so the outer test covers both.
            if (const Json* m = contestado(r3, *l.mudo))
                if (obs::leer::booleano(*m, "inputMuted") == true) t += " SILENCIADA";
        }
        if (const Json* f = contestado(r3, l.filtros)) {
            if (filtros) {
                // Creates the entry even when the source has no filters: an empty map means the
                // list was read, and no entry means it was not.
                auto& suyos = (*filtros)[l.nombre];
                for (const auto& x : obs::leer::lista(*f, "filters")) {
                    auto nombre = obs::leer::texto(x, "filterName");
                    auto tipo = obs::leer::texto(x, "filterKind");
                    if (nombre && tipo) suyos[*nombre] = *tipo;
                }
            }
            auto resumen = resumen_filtros(miembro_o_nulo(*f, "filters"));
            if (!resumen.empty()) {
                std::string unidos;
                for (const auto& x : resumen) unidos += (unidos.empty() ? "" : ", ") + x;
                t += " · filtros: " + unidos;
            }
        }
        t += "\n";
    }

    // Runs over the whole text at once, so whatever is added to the picture has to be appended
    // before this point.
    co_return lib::redactar_propio(tapar_rutas_json(t));
}

}  // namespace agente::obs_puerta
