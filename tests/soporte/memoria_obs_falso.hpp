#pragma once
// The reads the last gate makes before a step that may make OBS hold more
// memory (a picture filter, the frame rate, the replay buffer): answered for
// a fake OBS that holds nothing there, at 30 frames a second, with its
// profile at OBS's defaults and no filters. `salvo`: the types the test
// answers itself.

#include <initializer_list>
#include <string_view>

#include "fakes/obs_falso.hpp"

namespace prueba {

inline void responder_memoria(ObsFalso& f, std::initializer_list<std::string_view> salvo = {}) {
    using nlohmann::json;
    const std::pair<const char*, json> lecturas[] = {
        {"GetVideoSettings", {{"baseWidth", 1920}, {"baseHeight", 1080}, {"outputWidth", 1920}, {"outputHeight", 1080},
                              {"fpsNumerator", 30}, {"fpsDenominator", 1}}},
        {"GetInputList", {{"inputs", json::array()}}},
        {"GetSceneList", {{"scenes", json::array()}}},
        {"GetReplayBufferStatus", {{"outputActive", false}}},
        {"GetProfileParameter", {{"parameterValue", nullptr}, {"defaultParameterValue", nullptr}}},
        {"GetSourceFilterDefaultSettings", {{"defaultFilterSettings", json::object()}}},
        {"GetSourceFilterList", {{"filters", json::array()}}},
    };
    for (const auto& [tipo, datos] : lecturas) {
        bool propio = false;
        for (auto s : salvo) propio = propio || s == tipo;
        if (!propio) f.responder(tipo, datos);
    }
}

}  // namespace prueba
