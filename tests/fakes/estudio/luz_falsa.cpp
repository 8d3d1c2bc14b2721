#include "fakes/estudio/luz_falsa.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace prueba {

LuzFalsa::LuzFalsa() : http_([this](const PedidoSimple& p) { return atender(p); }) {}

std::string LuzFalsa::cuerpo() const {
    nlohmann::ordered_json j;
    j["numberOfLights"] = luces.size();
    j["lights"] = nlohmann::ordered_json::array();
    for (const auto& l : luces)
        j["lights"].push_back({{"on", l.on}, {"brightness", l.brightness}, {"temperature", l.temperature}, {"hue", 12}});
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
        default: break;
    }
    if (p.ruta != "/elgato/lights") {
        r.estado = 404;
        r.cuerpo = "{}";
        return r;
    }
    if (p.metodo == "PUT") {
        auto j = nlohmann::json::parse(p.cuerpo, nullptr, false);
        if (j.is_object() && j.contains("lights") && j["lights"].is_array()) {
            for (std::size_t i = 0; i < j["lights"].size() && i < luces.size(); ++i) {
                const auto& n = j["lights"][i];
                if (n.contains("on")) luces[i].on = n["on"].get<int>();
                if (n.contains("brightness")) luces[i].brightness = std::clamp(n["brightness"].get<int>(), 0, 100);
                if (n.contains("temperature")) luces[i].temperature = std::clamp(n["temperature"].get<int>(), 143, 344);
            }
        }
    }
    r.estado = estado_http;
    r.cuerpo = cuerpo();
    if (humor == Humor::Estancada) r.modo = RespuestaSimple::Modo::CabezaYSilencio;
    return r;
}

}  // namespace prueba
