#include "agente/plan/visto_en_obs.hpp"

#include <array>
#include <string_view>

namespace agente::plan {

std::optional<obs::Pedido> lectura_de_existencia(const PeticionGuardada& vuelta) {
    const auto& [tipo, d] = vuelta;
    auto campo = [&d](const char* c) { return d.is_object() && d.contains(c) ? d[c] : nlohmann::json(nullptr); };
    if (tipo == "RemoveScene") return obs::pedido("GetSceneItemList", {{"sceneName", campo("sceneName")}});
    if (tipo == "SetSceneName") return obs::pedido("GetSceneItemList", {{"sceneName", campo("sceneName")}});
    if (tipo == "RemoveSceneItem") {
        return obs::pedido("GetSceneItemEnabled", {{"sceneName", campo("sceneName")}, {"sceneItemId", campo("sceneItemId")}});
    }
    if (tipo == "RemoveInput" || tipo == "SetInputName") {
        return obs::pedido("GetInputSettings", {{"inputName", campo("inputName")}});
    }
    if (tipo == "RemoveSourceFilter" || tipo == "SetSourceFilterName") {
        return obs::pedido("GetSourceFilter", {{"sourceName", campo("sourceName")}, {"filterName", campo("filterName")}});
    }
    return std::nullopt;
}

QCoro::Task<std::optional<bool>> ya_en_obs(obs::Canal& canal, const PeticionGuardada& g, bool& leido) {
    leido = true;
    const auto& [tipo, d] = g;
    // An output started, stopped, paused or resumed: its status says it.
    struct Salida {
        std::string_view peticion, lectura, clave;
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
        const nlohmann::json* v = r.ok() && r->is_object() && r->contains(s.clave) ? &(*r)[std::string(s.clave)] : nullptr;
        if (!v || !v->is_boolean()) {
            leido = false;
            co_return std::nullopt;
        }
        co_return v->get<bool>() == s.queda;
    }
    const bool crea = tipo == "CreateSourceFilter";
    std::optional<obs::Pedido> lectura =
        crea ? std::optional<obs::Pedido>(obs::pedido(
                   "GetSourceFilter", {{"sourceName", d.is_object() && d.contains("sourceName") ? d["sourceName"] : nullptr},
                                       {"filterName", d.is_object() && d.contains("filterName") ? d["filterName"] : nullptr}}))
             : lectura_de_existencia(g);
    if (!lectura) co_return std::nullopt;
    auto r = co_await canal.una(std::move(*lectura));
    if (!r.ok() && r.error().tipo != obs::TipoErrorObs::Rechazada) {
        leido = false;
        co_return std::nullopt;
    }
    // There for a creation, gone for a removal or a rename: it got done.
    co_return crea == r.ok();
}

}  // namespace agente::plan
