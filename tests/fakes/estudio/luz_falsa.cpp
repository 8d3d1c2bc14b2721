/*
 * Plays a light over HTTP whose state lives in luces. atender deals with the modes that replace
 * the answer, applies a PUT to the lights and then answers GET and PUT alike with the state that
 * cuerpo writes out, so the reply to a PUT shows the values after clamping.
 */
#include "fakes/estudio/luz_falsa.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace prueba {

LuzFalsa::LuzFalsa() : http_([this](const PedidoSimple& p) { return atender(p); }) {}

std::string LuzFalsa::cuerpo() const {
    // The ordered type keeps the members in the order they are added here.
    nlohmann::ordered_json j;
    j["numberOfLights"] = luces.size();
    j["lights"] = nlohmann::ordered_json::array();
    for (const auto& l : luces) {
        nlohmann::ordered_json n;
        n["on"] = l.on;
        if (l.tira && l.hue) {
            n["hue"] = *l.hue;
            n["saturation"] = l.saturation.value_or(0.0);
            n["brightness"] = l.brightness;
            if (!l.sin_temperatura) n["temperature"] = 0;
        } else {
            // A strip keeps its decimals, while other lights cut them off: 40.7 is answered as 40.
            if (l.tira) n["brightness"] = l.brightness;
            else n["brightness"] = static_cast<int>(l.brightness);
            n["temperature"] = l.temperature;
        }
        j["lights"].push_back(n);
    }
    return j.dump();
}

RespuestaSimple LuzFalsa::atender(const PedidoSimple& p) {
    RespuestaSimple r;
    switch (humor) {
        case Humor::Silencio: r.modo = RespuestaSimple::Modo::Silencio; return r;
        case Humor::Html:
            r.estado = 404;
            r.tipo = "text/html";
            r.cuerpo = "<html><body>Not Found</body></html>";
            return r;
        case Humor::Basura: r.cuerpo = basura; return r;
        // Estancada goes on from here, because it needs the real body before it can stall halfway
        // through it.
        default: break;
    }
    if (p.ruta != "/elgato/lights") {
        r.estado = 404;
        r.cuerpo = "{}";
        return r;
    }
    if (p.metodo == "PUT") {
        auto j = nlohmann::json::parse(p.cuerpo, nullptr, false);
        if (j.is_discarded()) {
            r.estado = 400;
            r.cuerpo.clear();
            return r;
        }
        if (j.is_object() && j.contains("lights") && j["lights"].is_array()) {
            // Lights are matched by position; entries beyond the shorter of the two lists are
            // ignored.
            for (std::size_t i = 0; i < j["lights"].size() && i < luces.size(); ++i) {
                const auto& n = j["lights"][i];
                if (n.contains("on")) luces[i].on = n["on"].get<int>();
                auto& l = luces[i];
                if (n.contains("brightness"))
                    l.brightness = std::clamp(n["brightness"].get<double>(), static_cast<double>(piso), 100.0);
                // Temperature comes before hue: it clears the colour, so a PUT with both leaves a
                // strip in colour mode.
                if (n.contains("temperature")) {
                    l.temperature = std::clamp(n["temperature"].get<int>(), 143, 344);
                    l.hue.reset();
                    l.saturation.reset();
                }
                if (l.tira && n.contains("hue")) l.hue = std::clamp(n["hue"].get<double>(), 0.0, 360.0);
                if (l.tira && n.contains("saturation")) l.saturation = std::clamp(n["saturation"].get<double>(), 0.0, 100.0);
            }
        }
    }
    // The status is set after the PUT took effect, so an error code here does not mean the light
    // stayed as it was.
    r.estado = estado_http;
    r.cuerpo = cuerpo();
    if (calla_tras_poner && p.metodo == "PUT") r.modo = RespuestaSimple::Modo::Silencio;
    if (humor == Humor::Estancada) r.modo = RespuestaSimple::Modo::CabezaYSilencio;
    return r;
}

}  // namespace prueba
