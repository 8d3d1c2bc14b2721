#include "agente/obs_puerta/clases.hpp"

namespace agente::obs_puerta {

const std::array<Prohibida, 20> PROHIBIDAS = {{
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

const std::array<std::string_view, 49> LECTURAS = {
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

const std::array<std::pair<std::string_view, Riesgo>, 7> CON_RIESGO = {{
    {"RemoveScene", Riesgo::borra},
    {"RemoveInput", Riesgo::borra},
    {"RemoveSceneItem", Riesgo::borra},
    {"RemoveSourceFilter", Riesgo::borra},
    {"StopStream", Riesgo::corta},
    {"StartStream", Riesgo::emite},
    {"ToggleStream", Riesgo::corta},
}};

const std::array<std::string_view, 49> CAMBIOS = {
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

ClasePeticion clasificar_peticion(std::string_view peticion) {
    using T = ClasePeticion::Tipo;
    for (const auto& p : PROHIBIDAS)
        if (p.peticion == peticion) return {T::prohibida, Riesgo::cambia, p.motivo};
    for (const auto& l : LECTURAS)
        if (l == peticion) return {T::lectura};
    for (const auto& [nombre, riesgo] : CON_RIESGO)
        if (nombre == peticion) return {T::escritura, riesgo};
    for (const auto& c : CAMBIOS)
        if (c == peticion) return {T::escritura, Riesgo::cambia};
    return {T::desconocida};
}

}  // namespace agente::obs_puerta
