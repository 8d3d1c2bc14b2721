#pragma once
// A five-scene set-up with the shape of the stock one (2, 5, 3, 2 and 1 items,
// one input shown in four scenes and one in two, a transform on some items)
// made of colour sources, which the test OBS has and renders cheaply. Scene
// and input names start with `prefijo`.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "obs/montaje/plan.hpp"

namespace prueba {

inline obs::montaje::PlanMontaje cinco_escenas_de_color(const std::string& prefijo) {
    using obs::montaje::ElementoPlan;
    using obs::montaje::transformacion;
    using Json = nlohmann::json;
    auto color = [&](const std::string& nombre, std::optional<Json> donde = std::nullopt) {
        return ElementoPlan{prefijo + " · " + nombre, Json{{"color", 4278255360u}, {"width", 64}, {"height", 36}},
                            std::move(donde), "color_source_v3"};
    };
    const Json esquina = transformacion(1400, 770, 480, 270);
    obs::montaje::PlanMontaje p;
    p.kit = "directo";
    p.escenas = {
        {prefijo + " Empezamos", {color("Empezamos"), color("Alertas")}},
        {prefijo + " Juego",
         {color("Juego"), color("Cámara", esquina), color("Marco", esquina), color("Banner"), color("Alertas")}},
        {prefijo + " Charla", {color("Charla"), color("Cámara", transformacion(72, 209.25, 1176, 661.5)), color("Alertas")}},
        {prefijo + " Vuelvo", {color("Vuelvo"), color("Alertas")}},
        {prefijo + " Gracias", {color("Gracias")}},
    };
    return p;
}

}  // namespace prueba
