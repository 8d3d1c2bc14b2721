#pragma once
// How hard a change is to take back. Plans carry it on every step and the OBS
// gate gives it to every changing request, so it lives in a folder both include.

#include <array>
#include <string_view>
#include <utility>

namespace agente {

enum class Riesgo { cambia, borra, emite, corta };

constexpr std::array<std::pair<Riesgo, std::string_view>, 4> variantes_json(Riesgo) {
    return {{{Riesgo::cambia, "cambia"}, {Riesgo::borra, "borra"}, {Riesgo::emite, "emite"}, {Riesgo::corta, "corta"}}};
}

}  // namespace agente
