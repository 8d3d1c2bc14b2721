#include "fakes/estudio/goxlr_falso.hpp"

namespace prueba {

using Json = nlohmann::json;

GoxlrFalso::GoxlrFalso() : http_([this](const PedidoSimple& p) { return atender(p); }) {}

Json GoxlrFalso::estado() const {
    Json mixers = Json::object();
    for (const auto& [serie, m] : mezcladores) {
        Json x;
        x["hardware"] = {{"device_type", m.tipo}, {"serial", serie}};
        x["profile_name"] = m.perfil;
        x["levels"]["volumes"] = Json::object();
        for (const auto& [c, v] : m.volumenes) x["levels"]["volumes"][c] = v;
        for (const auto& [l, f] : m.faders) x["fader_status"][l] = {{"channel", f.first}, {"mute_state", f.second}};
        mixers[serie] = x;
    }
    return {{"Status", {{"config", {{"daemon_version", "1.0"}}}, {"mixers", mixers}, {"files", {{"profiles", perfiles}}}}}};
}

RespuestaSimple GoxlrFalso::atender(const PedidoSimple& p) {
    RespuestaSimple r;
    if (humor == Humor::Silencio) {
        r.modo = RespuestaSimple::Modo::Silencio;
        return r;
    }
    if (humor == Humor::Basura) {
        r.cuerpo = "<html>no</html>";
        return r;
    }
    if (p.metodo == "GET" && p.ruta == "/api/get-devices") {
        if (humor == Humor::LecturaTrasOrdenFalla && ordeno_) {
            r.modo = RespuestaSimple::Modo::Cerrar;
            return r;
        }
        r.cuerpo = estado().dump();
        return r;
    }
    if (p.metodo == "POST" && p.ruta == "/api/command") {
        Json orden = Json::parse(p.cuerpo, nullptr, false);
        ordenes.push_back(orden);
        ordeno_ = true;
        if (humor == Humor::Rechaza) {
            r.cuerpo = R"({"Error":"Fader no disponible"})";
            return r;
        }
        const std::string serie = orden["Command"][0];
        const Json& que = orden["Command"][1];
        auto& m = mezcladores.at(serie);
        if (humor != Humor::NoAplica) {
            if (que.contains("SetVolume")) m.volumenes[que["SetVolume"][0]] = que["SetVolume"][1].get<int>();
            if (que.contains("SetFaderMuteState"))
                m.faders[que["SetFaderMuteState"][0]].second = que["SetFaderMuteState"][1];
            if (que.contains("LoadProfile")) m.perfil = que["LoadProfile"][0];
        }
        if (humor == Humor::CortaTrasAplicar) {
            r.modo = RespuestaSimple::Modo::MitadYCerrar;
            r.cuerpo = "\"Ok\"";
            return r;
        }
        r.cuerpo = "\"Ok\"";
        return r;
    }
    r.estado = 404;
    r.cuerpo = "{}";
    return r;
}

}  // namespace prueba
