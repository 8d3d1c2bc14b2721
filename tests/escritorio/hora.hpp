#pragma once
// What the streamer's hours on the real OBS (primera_hora_test.cpp,
// segunda_hora_test.cpp) ask of OBS itself and of the page's text, shared.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "soporte/obs_directo.hpp"

namespace prueba::hora {

// The matches of `patrones` (regular expressions) in `texto`: the internal
// names a view shows.
template <class Patrones>
std::vector<std::string> internos(const std::string& texto, const Patrones& patrones) {
    std::vector<std::string> vistos;
    for (const char* patron : patrones) {
        std::smatch m;
        if (std::regex_search(texto, m, std::regex(patron))) vistos.push_back(m.str());
    }
    return vistos;
}

// The scene OBS has on air now.
inline std::string al_aire(ObsDirecto& obs) {
    const nlohmann::json r = obs.exigir("GetCurrentProgramScene");
    return r.is_object() ? r.value("currentProgramSceneName", "") : "";
}

// Whether the source `fuente` shows in `escena`, read in OBS itself (null
// when OBS does not have it there).
inline nlohmann::json se_ve(ObsDirecto& obs, const std::string& escena, const std::string& fuente) {
    const nlohmann::json id = obs.exigir("GetSceneItemId", {{"sceneName", escena}, {"sourceName", fuente}});
    if (!id.is_object()) return nullptr;
    const nlohmann::json r =
        obs.exigir("GetSceneItemEnabled", {{"sceneName", escena}, {"sceneItemId", id.at("sceneItemId")}});
    return r.is_object() ? r.value("sceneItemEnabled", nlohmann::json()) : nlohmann::json();
}

// OBS's scene names, sorted.
inline std::vector<std::string> escenas(ObsDirecto& obs) {
    std::vector<std::string> n;
    const nlohmann::json r = obs.exigir("GetSceneList");
    if (r.is_object())
        for (const auto& e : r.value("scenes", nlohmann::json::array())) n.push_back(e.value("sceneName", ""));
    std::sort(n.begin(), n.end());
    return n;
}

}  // namespace prueba::hora
