// OBS's answers with members nulled, retyped or removed, played through the
// reads that take them apart: the scene list, items and health figures, the
// snapshot capture, the audio list, the microphone search, the assistant's
// look at OBS, the look at the design pages and their refresh. Whatever OBS answers, no read may throw:
// an odd member is left out or fails that read, never the program.
//
// The input is a list of edits, three bytes each: which answer, which node
// of it (in document order), and what it becomes. No input at all plays
// OBS 29's own answers.

#include "comun.hpp"

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agente/obs_puerta/foto.hpp"
#include "chat/refrescar_disenos.hpp"
#include "json/escritor.hpp"
#include "obs/acciones/audio.hpp"
#include "obs/canal.hpp"
#include "obs/lectura.hpp"
#include "obs/respaldo/captura.hpp"
#include "obs/respaldo/completo.hpp"
#include "obs/vigia.hpp"

namespace {

using Json = nlohmann::json;

// The canned browser source's page path is built from this folder, and the two design reads at the
// end are given the same folder plus "lima". Keep them on this one constant: with a different
// folder, the unedited page would no longer lie under the one those reads are asked about.
const char* const kDisenos = "/fuzz/david/disenos";

// OBS 29's answers to the reads, one per request type.
std::map<std::string, Json> respuestas_validas() {
    // Both scene items take this object by value, so each has its own copy and an edit to one
    // item's transform leaves the other's alone.
    const Json transformacion = {{"positionX", 0.0},   {"positionY", 0.0},   {"rotation", 0.0},
                                 {"scaleX", 1.0},      {"scaleY", 1.0},      {"width", 320.0},
                                 {"height", 180.0},    {"sourceWidth", 320}, {"sourceHeight", 180},
                                 {"alignment", 5},     {"boundsType", "OBS_BOUNDS_NONE"},
                                 {"boundsAlignment", 0}, {"boundsWidth", 0.0}, {"boundsHeight", 0.0},
                                 {"cropLeft", 0},      {"cropRight", 0},     {"cropTop", 0},
                                 {"cropBottom", 0}};
    // The index is derived from the id, so ids 1 and 2 give indexes 0 and 1. Capturing by
    // reference is fine because the lambda is used only while this function runs.
    auto item = [&](int id, const char* fuente, const char* tipo) {
        return Json{{"sceneItemId", id},         {"sourceName", fuente},      {"inputKind", tipo},
                    {"sceneItemEnabled", true},  {"sceneItemLocked", false},  {"sceneItemIndex", id - 1},
                    {"sceneItemBlendMode", "OBS_BLEND_NORMAL"}, {"sourceType", "OBS_SOURCE_TYPE_INPUT"},
                    {"isGroup", nullptr},        {"sceneItemTransform", transformacion}};
    };
    // The versioned and unversioned kinds start out equal; only an edit makes them disagree.
    auto entrada = [](const char* nombre, const char* tipo) {
        return Json{{"inputName", nombre}, {"inputKind", tipo}, {"unversionedInputKind", tipo}};
    };
    const std::string pagina = std::string(kDisenos) + "/lima/banner.html";
    // The keys' sorted order is part of the input format, because an edit's first byte is an index
    // into it. Index 0 is GetCurrentPreviewScene and index 1 GetCurrentProgramScene, whatever the
    // order written here. Adding or removing a type shifts the indexes after it and changes the
    // modulus, so saved inputs then play different edits.
    return {
        {"GetVersion", {{"obsVersion", "29.0.2"}, {"obsWebSocketVersion", "5.1.0"}, {"rpcVersion", 1},
                        {"availableRequests", Json::array()}, {"supportedImageFormats", {"png", "jpg"}},
                        {"platform", "ubuntu"}, {"platformDescription", "Debian"}}},
        {"GetSceneList", {{"currentProgramSceneName", "Directo"}, {"currentPreviewSceneName", nullptr},
                          {"scenes", {{{"sceneIndex", 1}, {"sceneName", "Directo"}},
                                      {{"sceneIndex", 0}, {"sceneName", "Pausa"}}}}}},
        {"GetSceneItemList", {{"sceneItems", {item(1, "Micro", "pulse_input_capture"),
                                              item(2, "Banner", "browser_source")}}}},
        {"GetInputList", {{"inputs", {entrada("Micro", "pulse_input_capture"), entrada("Banner", "browser_source"),
                                      entrada("Escritorio", "pulse_output_capture")}}}},
        {"GetInputKindList", {{"inputKinds", {"browser_source", "pulse_input_capture", "color_source_v3"}}}},
        {"GetInputSettings", {{"inputKind", "browser_source"},
                              {"inputSettings", {{"local_file", pagina}, {"is_local_file", true}}}}},
        {"GetInputDefaultSettings", {{"defaultInputSettings", {{"width", 800}, {"height", 600}}}}},
        {"GetInputVolume", {{"inputVolumeMul", 0.5}, {"inputVolumeDb", -6.0}}},
        {"GetInputMute", {{"inputMuted", false}}},
        {"GetInputAudioBalance", {{"inputAudioBalance", 0.5}}},
        {"GetInputAudioSyncOffset", {{"inputAudioSyncOffset", 0}}},
        {"GetInputAudioMonitorType", {{"monitorType", "OBS_MONITORING_TYPE_NONE"}}},
        {"GetInputAudioTracks", {{"inputAudioTracks", {{"1", true}, {"2", false}, {"3", false}}}}},
        {"GetSourceFilterList", {{"filters", {{{"filterEnabled", true}, {"filterIndex", 0},
                                               {"filterKind", "noise_suppress_filter_v2"}, {"filterName", "Ruido"},
                                               {"filterSettings", {{"method", "rnnoise"}}}}}}}},
        {"GetSourceFilterKindList", {{"sourceFilterKinds", {"noise_suppress_filter_v2", "compressor_filter"}}}},
        {"GetVideoSettings", {{"baseWidth", 1920}, {"baseHeight", 1080}, {"outputWidth", 1280},
                              {"outputHeight", 720}, {"fpsNumerator", 30}, {"fpsDenominator", 1}}},
        {"GetStats", {{"cpuUsage", 3.5}, {"memoryUsage", 210.25}, {"availableDiskSpace", 50000.0},
                      {"activeFps", 30.0}, {"averageFrameRenderTime", 1.2}, {"renderSkippedFrames", 2},
                      {"renderTotalFrames", 900}, {"outputSkippedFrames", 0}, {"outputTotalFrames", 900},
                      {"webSocketSessionIncomingMessages", 4}, {"webSocketSessionOutgoingMessages", 4}}},
        {"GetStreamStatus", {{"outputActive", true}, {"outputReconnecting", false},
                             {"outputTimecode", "00:01:00.000"}, {"outputDuration", 60000},
                             {"outputCongestion", 0.1}, {"outputBytes", 1000000}, {"outputSkippedFrames", 3},
                             {"outputTotalFrames", 1800}}},
        {"GetRecordStatus", {{"outputActive", false}, {"outputPaused", false}, {"outputTimecode", "00:00:00.000"},
                             {"outputDuration", 0}, {"outputBytes", 0}}},
        {"GetVirtualCamStatus", {{"outputActive", false}}},
        {"GetReplayBufferStatus", {{"outputActive", false}}},
        {"GetStudioModeEnabled", {{"studioModeEnabled", false}}},
        {"GetCurrentProgramScene", {{"currentProgramSceneName", "Directo"}, {"sceneName", "Directo"}}},
        {"GetCurrentPreviewScene", {{"currentPreviewSceneName", "Pausa"}}},
        {"GetProfileList", {{"currentProfileName", "Sin título"}, {"profiles", {"Sin título"}}}},
        {"GetProfileParameter", {{"parameterValue", "2500"}, {"defaultParameterValue", nullptr}}},
        {"GetSceneCollectionList", {{"currentSceneCollectionName", "Sin título"}, {"sceneCollections", {"Sin título"}}}},
        {"GetSpecialInputs", {{"desktop1", "Escritorio"}, {"desktop2", nullptr}, {"mic1", "Micro"},
                              {"mic2", nullptr}, {"mic3", nullptr}, {"mic4", nullptr}}},
        {"GetSceneTransitionList", {{"currentSceneTransitionName", "Fundido"}, {"currentSceneTransitionKind", "fade_transition"},
                                    {"transitions", {{{"transitionName", "Fundido"}, {"transitionKind", "fade_transition"},
                                                      {"transitionFixed", false}, {"transitionConfigurable", true}}}}}},
        {"GetCurrentSceneTransition", {{"transitionName", "Fundido"}, {"transitionKind", "fade_transition"},
                                       {"transitionDuration", 300}, {"transitionFixed", false},
                                       {"transitionConfigurable", true}, {"transitionSettings", Json::object()}}},
        {"GetSceneSceneTransitionOverride", {{"transitionName", nullptr}, {"transitionDuration", nullptr}}},
        {"GetOutputList", {{"outputs", Json::array()}}},
        {"GetSourceActive", {{"videoActive", true}, {"videoShowing", true}}},
        {"GetSceneItemId", {{"sceneItemId", 1}}},
    };
}

// What each node of a value may become.
Json reemplazo(std::uint8_t que) {
    // The modulus gives every byte a meaning, so no input is rejected: 14 picks the same value as
    // 2, which is -1.
    switch (que % 12) {
        case 0: return nullptr;
        case 1: return 7;
        case 2: return -1;
        case 3: return 2.5;
        case 4: return "texto";
        case 5: return true;
        case 6: return Json::array();
        case 7: return Json::object();
        // An array holding one null gets past a check for an array or for emptiness and reaches
        // the code that reads each element.
        case 8: return Json::array({nullptr});
        // The largest unsigned 64-bit value. The library keeps it as unsigned, and it does not fit
        // a signed 64-bit integer.
        case 9: return 18446744073709551615u;
        // A finite double far beyond the range of every integer type and of float.
        case 10: return 1e300;
        default: return "";
    }
}

// The nodes of `v` in document order, each with its parent, so one can be
// replaced or removed.
struct Nodo {
    // Points into the tree being edited, so it holds only until that tree changes. One list of
    // nodes therefore serves one edit.
    Json* valor;
    // Null only for the root, which has nothing to be removed from.
    Json* padre;
    std::string clave;   // in an object
    std::size_t indice;  // in an array
};

// Pre-order walk: a value is pushed before its children, so index 0 is always the root. The
// library's default object keeps its keys sorted, so members come in that order and not as written
// above. In GetInputVolume, node 1 is inputVolumeDb and node 2 is inputVolumeMul.
void nodos(Json& v, Json* padre, std::string clave, std::size_t indice, std::vector<Nodo>& salida) {
    salida.push_back({&v, padre, clave, indice});
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) nodos(it.value(), &v, it.key(), 0, salida);
    } else if (v.is_array()) {
        for (std::size_t i = 0; i < v.size(); ++i) nodos(v[i], &v, {}, i, salida);
    }
}

// Applies one edit to one answer. The nodes are listed afresh on each call because an earlier edit
// may have added, removed or retyped some.
void editar(Json& raiz, std::uint8_t donde, std::uint8_t que) {
    std::vector<Nodo> todos;
    nodos(raiz, nullptr, {}, 0, todos);
    // The list always holds at least the root, so the modulus never divides by zero. One byte
    // reaches the first 256 nodes at most; the largest answer, GetSceneItemList, starts with 60.
    // With those 60, a byte of 61 picks node 1.
    const Nodo& n = todos[donde % todos.size()];
    // A third of the edits remove the member or element; the rest replace it.
    if (que >= 0xAA && n.padre != nullptr) {
        // The root never gets here, since its parent is null. A removal byte aimed at it replaces
        // it instead: 0xAA is 170, and 170 % 12 is 2, so the whole answer becomes -1.
        if (n.padre->is_object()) n.padre->erase(n.clave);
        else n.padre->erase(n.indice);
        // Erasing can leave other pointers in the list dangling, so nothing may use the list after
        // this.
        return;
    }
    *n.valor = reemplazo(que);
}

// OBS in memory, answering each request with its type's answer. Types it
// does not know are refused as OBS refuses an unknown request. Its answers
// never suspend, so every read runs to its end inside the call.
class ObsEditado final : public obs::Canal {
public:
    // Keyed by request type alone. Every scene asked about gets the same items and every input the
    // same settings, whatever else the request carries.
    std::map<std::string, Json> respuestas;
    // Types refused although they have an answer, so a read can meet a refusal of a request that
    // normally works.
    std::map<std::string, bool> rechazadas;
    // Makes both batch calls fail as a whole. Single requests are still answered, so a read can
    // lose its batches and keep the rest.
    bool lote_roto = false;

    // Fixed, and not taken from the GetVersion answer, so edits to that answer do not change it.
    std::string version_obs() const override { return "5.1.0"; }

    // The one place where an answer is chosen, shared by the batch calls and the single one, so
    // all three agree on what is refused.
    obs::Contestado contestar(const obs::Pedido& p) {
        auto it = respuestas.find(p.tipo);
        // The lookup comes first, so the second test runs only for types with an answer. There the
        // map's operator[] adds false for a type not yet marked, which means not refused.
        if (it == respuestas.end() || rechazadas[p.tipo])
            return obs::error_obs(obs::TipoErrorObs::Rechazada, "OBS dijo que no (204): request type unknown");
        return it->second;
    }
    // Gives one result per request, in the same order. A refused request takes its own place as an
    // error and does not stop those after it; only a broken batch fails the call itself.
    QCoro::Task<obs::ResultadoObs<std::vector<obs::Contestado>>> lote(std::vector<obs::Pedido> pedidos) override {
        if (lote_roto) co_return obs::error_obs(obs::TipoErrorObs::Conexion, "OBS cerró la conexión");
        std::vector<obs::Contestado> r;
        for (const auto& p : pedidos) r.push_back(contestar(p));
        co_return r;
    }
    // Also gives one result per request, but the first refusal ends the real answers. With three
    // requests and the second refused, the results are an answer, the 204 refusal and "no se
    // envió".
    QCoro::Task<obs::ResultadoObs<std::vector<obs::Contestado>>> lote_hasta_fallo(
        std::vector<obs::Pedido> pedidos) override {
        if (lote_roto) co_return obs::error_obs(obs::TipoErrorObs::Conexion, "OBS cerró la conexión");
        std::vector<obs::Contestado> r;
        bool fallo = false;
        for (const auto& p : pedidos) {
            if (fallo) {
                // The unsent requests still get an entry, so result i keeps matching request i.
                r.push_back(obs::error_obs(obs::TipoErrorObs::Rechazada, "no se envió"));
                continue;
            }
            r.push_back(contestar(p));
            // Set after the push, so the failing request keeps its own error and only the later
            // ones are marked as unsent.
            fallo = !r.back().ok();
        }
        co_return r;
    }
    QCoro::Task<obs::Contestado> una(obs::Pedido pedido) override { co_return contestar(pedido); }
    // Returns at once whatever the time asked for. A read that waits between tries costs no time
    // here and, above all, does not suspend.
    QCoro::Task<void> pausa(std::chrono::milliseconds) override { co_return; }
};

// Runs one read to its end; an exception that leaves it stops the run.
template <class T>
QCoro::Task<void> recoger(QCoro::Task<T> tarea, bool* acabada, std::string* error) {
    // Awaiting the task rethrows what the read threw. It is kept as text for the caller to report,
    // and both outcomes go on to mark the read as ended.
    try {
        (void)co_await std::move(tarea);
    } catch (const std::exception& e) {
        *error = e.what();
    } catch (...) {
        *error = "?";
    }
    *acabada = true;
}

// Drives a read with no event loop: the task starts when it is called, and since no answer
// suspends, it has finished by the time the inner block closes.
template <class T>
void correr(const char* que, QCoro::Task<T> tarea) {
    bool acabada = false;
    std::string error;
    { [[maybe_unused]] auto t = recoger(std::move(tarea), &acabada, &error); }
    // Checked before the end flag, because a read that threw also counts as ended.
    if (!error.empty()) {
        std::fprintf(stderr, "%s: %s\n", que, error.c_str());
        fuzz::fallo("a read of OBS's answers threw");
    }
    // Reached with the flag unset only if the read suspended, waiting on something other than this
    // channel's immediate answers.
    if (!acabada) fuzz::fallo("a read on answers that never suspend did not end");
}

// The counterpart of the coroutine runner for plain calls. The JSON library's exceptions derive
// from std::exception, so a wrong type or a missing key is caught here and its text printed with
// the name of the step.
template <class F>
void sin_excepcion(const char* que, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", que, e.what());
        fuzz::fallo("a read of OBS's answers threw");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t n) {
    // Built once and never changed. Each run edits its own copy, so a run depends on its input
    // alone and a failing input can be replayed.
    static const std::map<std::string, Json> validas = respuestas_validas();
    // The map has no access by index, so its keys are copied to a vector in the same sorted order.
    static const std::vector<std::string> tipos = [] {
        std::vector<std::string> t;
        for (const auto& [tipo, _] : validas) t.push_back(tipo);
        return t;
    }();

    ObsEditado obs;
    obs.respuestas = validas;
    // Only whole groups of three are edits. With 7 bytes the groups start at 0 and 3, and the last
    // byte is left over. Edits to the same type build on each other.
    for (std::size_t i = 0; i + 3 <= n; i += 3) {
        const std::string& tipo = tipos[datos[i] % tipos.size()];
        // This pair is taken out of the edits to mean a refusal of the type. The answer itself
        // stays as it is, so the plain reads below still see it.
        if (datos[i + 1] == 0xFF && datos[i + 2] == 0xFF) {
            obs.rechazadas[tipo] = true;
            continue;
        }
        editar(obs.respuestas[tipo], datos[i + 1], datos[i + 2]);
    }
    // A single leftover byte of 0xFF breaks the batches, so the one-byte input FF does that with
    // no edits at all. For empty input the remainder is 0, and the byte before the start is never
    // read.
    if (n % 3 == 1 && datos[n - 1] == 0xFF) obs.lote_roto = true;

    // These readers take the JSON directly, so refusals and broken batches do not affect them.
    // What they read is also written out again, so a value that reads well but cannot be written
    // shows up too.
    sin_excepcion("lectura", [&] {
        const auto escenas = obs::lectura::leer_escenas(obs.respuestas["GetSceneList"]);
        const auto fuentes = obs::lectura::leer_fuentes(obs.respuestas["GetSceneItemList"]);
        const auto salud = obs::lectura::leer_salud(obs.respuestas["GetStats"], obs.respuestas["GetStreamStatus"],
                                                    obs.respuestas["GetRecordStatus"]);
        (void)json::compacto(obs::lectura::escribir_escenas(escenas));
        (void)json::compacto(obs::lectura::escribir_fuentes(fuentes));
        (void)json::compacto(obs::lectura::escribir_salud(salud));
        (void)obs::respaldo::leer_video(obs.respuestas["GetVideoSettings"]);
        // The free-name search of the sources david adds takes the list as is.
        const Json& lista = obs.respuestas["GetInputList"];
        (void)agente::obs_puerta::nombres_entradas(lista.is_object() && lista.contains("inputs") ? lista.at("inputs")
                                                                                                 : Json());
    });

    // Handed to the capture to fill and then used by the second mixer search, so the capture must
    // run before that search.
    obs::respaldo::Leido leido;
    // The number is a constant and not the current time, so the same input gives the same run.
    correr("capturar", obs::respaldo::capturar(obs, 1700000000, &leido));
    correr("capturar_completo", obs::completo::capturar_completo(obs));
    correr("listar_audio", obs::acciones::listar_audio(obs));
    correr("fuente_del_mezclador", obs::acciones::fuente_del_mezclador(obs, "Micro"));
    // The same search as the line above, but through the overload that takes what the capture
    // left, which may be incomplete when the edits made the capture fail.
    correr("fuente_del_mezclador leido", obs::acciones::fuente_del_mezclador(obs, leido, "Micro"));
    correr("buscar_micro", obs::vigia::buscar_micro(obs));
    correr("foto_obs", agente::obs_puerta::foto_obs(obs));
    correr("disenos_en_obs", chat::disenos_en_obs(obs, kDisenos, "lima"));
    // Runs on the same answers as the look before it: the channel stores nothing from the requests
    // it receives, and refuses any type it has no answer for.
    correr("refrescar_disenos_en_obs", chat::refrescar_disenos_en_obs(obs, kDisenos, "lima"));
    return 0;
}
