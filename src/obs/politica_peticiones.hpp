#pragma once
// Which requests the last gate before the wire lets through, by who built
// them (protocolo::Origen). A closed list for each: what reads OBS, the
// changes a plan and its undo may send, what a snapshot put back sends, and
// for the program's own writers the same as a plan. A request never sent
// (it writes a file wherever it is told, reads or writes the stream key,
// presses keys nobody knows, talks to a third party's plugin, …) is refused
// whoever built it, with the reason in the streamer's words. The three of the
// program's own writers that need one of them name themselves by an origin
// of their own, and it lets through only their one form: the alerts layer's
// event to OBS's browser plugin, the bridge profile's removal, and the read
// of the stream service that tells whether the profile can stream at all
// (its reader keeps only whether a server and a key are there).
//
// The plan's entry classes the model's request names by these same lists
// (agente/obs_puerta/clases.hpp), so a card never offers what the gate
// would keep home.

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "obs/protocolo.hpp"

namespace obs::politica_peticiones {

struct Prohibida {
    std::string_view peticion;
    std::string_view motivo;  // a short phrase in the first person
};

// Never sent, whoever built it.
inline constexpr std::array<Prohibida, 20> PROHIBIDAS = {{
    {"GetStreamServiceSettings", "la clave de emisión no la leo ni la toco"},
    {"SetStreamServiceSettings", "la clave de emisión no la leo ni la toco"},
    {"CallVendorRequest", "no hablo con plugins de terceros"},
    {"BroadcastCustomEvent", "no hablo con plugins de terceros"},
    {"TriggerHotkeyByName", "no pulso teclas rápidas: no sé qué tienen asignado"},
    {"TriggerHotkeyByKeySequence", "no pulso teclas rápidas: no sé qué tienen asignado"},
    {"GetOutputList", "cuelga OBS 32.2.2 (visto el 22-oct)"},
    {"GetOutputSettings", "no toco las salidas en crudo"},
    {"SetOutputSettings", "no toco las salidas en crudo"},
    {"StartOutput", "no toco las salidas en crudo"},
    {"StopOutput", "no toco las salidas en crudo"},
    {"ToggleOutput", "no toco las salidas en crudo"},
    {"RemoveProfile", "borrar un perfil entero no se devuelve"},
    {"RemoveSceneCollection", "borrar una colección entera no se devuelve"},
    {"SetRecordDirectory", "no cambio dónde se guardan tus archivos"},
    {"GetSourceScreenshot", "no miro imágenes de tu pantalla"},
    {"SaveSourceScreenshot", "no escribo archivos en tu disco"},
    {"SetPersistentData", "no toco datos internos de OBS"},
    {"GetPersistentData", "no toco datos internos de OBS"},
    {"Sleep", "no aplica"},
}};

// Requests that only read OBS.
inline constexpr std::array<std::string_view, 49> LECTURAS = {
    "GetVersion", "GetStats", "GetSceneList", "GetGroupList", "GetCurrentProgramScene", "GetCurrentPreviewScene",
    "GetSceneItemList", "GetGroupSceneItemList", "GetSceneItemId", "GetSceneItemSource", "GetSceneItemTransform",
    "GetSceneItemEnabled", "GetSceneItemLocked", "GetSceneItemIndex", "GetSceneItemBlendMode",
    "GetSceneSceneTransitionOverride", "GetInputList", "GetInputKindList", "GetSpecialInputs", "GetInputSettings",
    "GetInputDefaultSettings", "GetInputMute", "GetInputVolume", "GetInputAudioBalance", "GetInputAudioSyncOffset",
    "GetInputAudioMonitorType", "GetInputAudioTracks", "GetInputPropertiesListPropertyItems", "GetSourceActive",
    "GetSourceFilterList", "GetSourceFilterKindList", "GetSourceFilterDefaultSettings", "GetSourceFilter",
    "GetTransitionKindList", "GetSceneTransitionList", "GetCurrentSceneTransition", "GetVideoSettings",
    "GetStreamStatus", "GetRecordStatus", "GetReplayBufferStatus", "GetVirtualCamStatus", "GetStudioModeEnabled",
    "GetProfileList", "GetSceneCollectionList", "GetProfileParameter", "GetRecordDirectory", "GetMonitorList",
    "GetMediaInputStatus", "GetLastReplayBufferReplay",
};

// Changes hard to take back: a deletion, the stream started or cut.
inline constexpr std::array<std::string_view, 7> CON_RIESGO_PROPIO = {
    "RemoveScene", "RemoveInput", "RemoveSceneItem", "RemoveSourceFilter", "StopStream", "StartStream", "ToggleStream",
};

// The other changes a plan, its undo and the program's own writers may send.
inline constexpr std::array<std::string_view, 49> CAMBIOS = {
    "SetCurrentProgramScene", "SetCurrentPreviewScene", "CreateScene", "SetSceneName",
    "SetSceneSceneTransitionOverride", "CreateInput", "SetInputName", "SetInputSettings", "SetInputMute",
    "ToggleInputMute", "SetInputVolume", "SetInputAudioBalance", "SetInputAudioSyncOffset",
    "SetInputAudioMonitorType", "SetInputAudioTracks", "PressInputPropertiesButton", "CreateSceneItem",
    "DuplicateSceneItem", "SetSceneItemTransform", "SetSceneItemEnabled", "SetSceneItemLocked", "SetSceneItemIndex",
    "SetSceneItemBlendMode", "CreateSourceFilter", "SetSourceFilterName", "SetSourceFilterIndex",
    "SetSourceFilterSettings", "SetSourceFilterEnabled", "SetCurrentSceneTransition",
    "SetCurrentSceneTransitionDuration", "SetCurrentSceneTransitionSettings", "SetVideoSettings",
    "SetStudioModeEnabled", "TriggerStudioModeTransition", "StartVirtualCam", "StopVirtualCam", "StartReplayBuffer",
    "StopReplayBuffer", "SaveReplayBuffer", "StartRecord", "StopRecord", "PauseRecord", "ResumeRecord",
    "SetProfileParameter", "SetCurrentProfile", "SetCurrentSceneCollection", "CreateProfile", "CreateSceneCollection",
    "TriggerMediaInputAction",
};

// What putting a snapshot back writes: the scenes, sources, items and
// filters it captured, their settings, places and sound, the video and the
// stream's bitrate, and the old name of a source renamed since.
inline constexpr std::array<std::string_view, 21> DE_RESTAURACION = {
    "CreateScene", "CreateInput", "SetInputName", "CreateSceneItem", "CreateSourceFilter", "SetSceneItemTransform",
    "SetSceneItemEnabled", "SetSceneItemLocked", "SetSceneItemIndex", "SetInputSettings", "SetSourceFilterSettings",
    "SetSourceFilterEnabled", "SetSourceFilterIndex", "SetInputVolume", "SetInputMute", "SetInputAudioBalance",
    "SetInputAudioSyncOffset", "SetInputAudioMonitorType", "SetInputAudioTracks", "SetVideoSettings",
    "SetProfileParameter",
};

// The alerts layer's one form: an event to OBS's browser plugin.
inline constexpr std::string_view VENDEDOR_ALERTAS = "obs-browser";
inline constexpr std::string_view PETICION_ALERTAS = "emit_event";
inline constexpr std::string_view EVENTO_ALERTAS = "david-alerta";
// The profile the live bitrate change passes through, and takes away again.
inline constexpr std::string_view PERFIL_PUENTE = "david-puente";

// The reason a request of this type is never sent; nothing for the others.
std::optional<std::string_view> prohibida(std::string_view tipo);

// Whether the type is on one of the lists above (a read, a change, one with
// its own risk).
bool es_lectura(std::string_view tipo);
bool es_cambio(std::string_view tipo);

// Nothing when a request of type `tipo` (with `datos`) built by `origen`
// may go; the refusal in the streamer's words otherwise.
std::optional<std::string> revisar(protocolo::Origen origen, std::string_view tipo,
                                   const std::optional<nlohmann::json>& datos);

}  // namespace obs::politica_peticiones
