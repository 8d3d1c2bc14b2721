#pragma once
// How hard a change is to take back. Plans carry it on every step and the OBS
// gate gives it to every changing request, so it lives in a folder of its own
// below both (and below the agent conversation, which uses plans and the
// gate): the layer check refuses a folder cycle. The types stay in `agente`.

#include <array>
#include <string_view>
#include <utility>

namespace agente {

enum class Riesgo { cambia, borra, emite, corta };

constexpr std::array<std::pair<Riesgo, std::string_view>, 4> variantes_json(Riesgo) {
    return {{{Riesgo::cambia, "cambia"}, {Riesgo::borra, "borra"}, {Riesgo::emite, "emite"}, {Riesgo::corta, "corta"}}};
}

}  // namespace agente
