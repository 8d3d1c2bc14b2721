/*
 * Plays a mixer daemon over HTTP from state held in memory. Each request goes to atender, which
 * lets the failure modes act first and then either serves a status built by estado or passes a
 * command to ejecutar. Commands change the same mezcladores map that estado serialises, so a
 * change can be checked by reading it back. Commands are logged before they are judged, so refused
 * ones are in the log too.
 */
#include "fakes/estudio/goxlr_falso.hpp"

#include <algorithm>

namespace prueba {

using Json = nlohmann::json;

namespace {

Json error(const std::string& texto) { return {{"Error", texto}}; }

}  // namespace

// http_ is the last member declared, so the state that atender touches is built before the server
// starts and outlives it.
GoxlrFalso::GoxlrFalso() : http_([this](const PedidoSimple& p) { return atender(p); }) {}

// Only the active profile goes back; volumes, mutes, the command log and ordeno_ stay. After a
// LoadProfile of "Charla" without persisting, perfil is "Charla" and perfil_guardado still
// "Directo", so this returns to "Directo".
void GoxlrFalso::reiniciar() {
    for (auto& [serie, m] : mezcladores) m.perfil = m.perfil_guardado;
}

Json GoxlrFalso::estado() const {
    // Made an object explicitly, so that an empty map of mixers is sent as {} and not as null.
    Json mixers = Json::object();
    for (const auto& [serie, m] : mezcladores) {
        Json x;
        x["hardware"] = {{"serial_number", serie}, {"device_type", m.tipo}, {"colour_way", "Black"}};
        for (const auto& [l, f] : m.faders)
            x["fader_status"][l] = {{"channel", f.canal}, {"mute_type", f.tipo}, {"scribble", nullptr}, {"mute_state", f.silencio}};
        x["levels"] = {{"submix_supported", true}, {"output_monitor", "Headphones"}, {"volumes", Json::object()},
                       {"submix", nullptr}, {"bleep", -20}, {"deess", 0}};
        for (const auto& [c, v] : m.volumenes) x["levels"]["volumes"][c] = v;
        x["profile_name"] = m.perfil;
        x["mic_profile_name"] = "Micro";
        mixers[serie] = x;
    }
    return {{"config", {{"daemon_version", "1.2.4"}, {"platform", "windows"}}},
            {"firmware", Json::object()},
            {"mixers", mixers},
            {"paths", Json::object()},
            {"files", {{"profiles", perfiles}, {"mic_profiles", Json::array()}}}};
}

// One GoXLR command on one device, as the Utility carries it out; an error
// text when it refuses.
std::optional<std::string> GoxlrFalso::ejecutar(MezcladorFalso& m, const Json& que) {
    if (que.contains("SetVolume")) {
        m.volumenes[que["SetVolume"][0]] = que["SetVolume"][1].get<int>();
        return std::nullopt;
    }
    if (que.contains("SetFaderMuteState")) {
        // The fader must be one the device has: at throws on an unknown name instead of adding it.
        auto& f = m.faders.at(que["SetFaderMuteState"][0]);
        const std::string nuevo = que["SetFaderMuteState"][1];
        // MutedToX counts as a mute to all only on a fader whose type is "All": by default that
        // holds for A, but not for B, which is "ToStream".
        const bool a_todo = nuevo == "MutedToAll" || (nuevo == "MutedToX" && f.tipo == "All");
        const bool estaba_a_todo = f.silencio == "MutedToAll" || (f.silencio == "MutedToX" && f.tipo == "All");
        if (f.silencio == "MutedToAll" && nuevo == "MutedToX") return "Unable to Transition from MutedToAll to MutedToX";
        if (m.tipo == "Full") {
            // The volume is kept only on entering the mute. Mic at 128 goes to MutedToX (128 kept,
            // volume 0), then to MutedToAll, where a second save would replace the 128 with 0;
            // Unmuted then brings back 128.
            if (a_todo && !estaba_a_todo) {
                m.previos[f.canal] = m.volumenes[f.canal];
                m.volumenes[f.canal] = 0;
            } else if (nuevo == "Unmuted" && estaba_a_todo && m.previos.count(f.canal)) {
                m.volumenes[f.canal] = m.previos[f.canal];
                m.previos.erase(f.canal);
            }
        }
        f.silencio = nuevo;
        return std::nullopt;
    }
    if (que.contains("LoadProfile")) {
        const std::string nombre = que["LoadProfile"][0];
        if (std::find(perfiles.begin(), perfiles.end(), Json(nombre)) == perfiles.end())
            return "Profile " + nombre + " does not exist inside \"C:\\Users\\d\\Documents\\GoXLR\\Profiles\"";
        m.perfil = nombre;
        if (que["LoadProfile"][1] == true) m.perfil_guardado = nombre;
        return std::nullopt;
    }
    return "Unknown command";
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
        // Only this route fails after a command; a GetStatus sent by POST is still answered.
        if (humor == Humor::LecturaTrasOrdenFalla && ordeno_) {
            r.estado = 500;
            return r;
        }
        r.cuerpo = estado().dump();
        return r;
    }
    if (p.metodo == "POST" && p.ruta == "/api/command") {
        Json orden = Json::parse(p.cuerpo, nullptr, false);
        if (orden.is_discarded()) {
            r.estado = 400;
            r.tipo = "text/plain";
            r.cuerpo = "Json deserialize error";
            return r;
        }
        // Answered before the log, so a status read sent as a POST neither enters ordenes nor sets
        // ordeno_.
        if (orden == "GetStatus") {
            r.cuerpo = Json{{"Status", estado()}}.dump();
            return r;
        }
        ordenes.push_back(orden);
        ordeno_ = true;
        if (humor == Humor::Rechaza) {
            r.cuerpo = error("Cannot Set state when Mute button is in 'Hold' Mode").dump();
            return r;
        }
        const std::string serie = orden["Command"][0];
        auto m = mezcladores.find(serie);
        if (m == mezcladores.end()) {
            r.cuerpo = error("Device " + serie + " is not connected").dump();
            return r;
        }
        // NoAplica skips the change but still answers "Ok", so only a later read shows that
        // nothing happened.
        if (humor != Humor::NoAplica)
            if (auto e = ejecutar(m->second, orden["Command"][1])) {
                r.cuerpo = error(*e).dump();
                return r;
            }
        r.cuerpo = "\"Ok\"";
        // The command has been applied by now. The body "Ok" with its quotes is 4 bytes, so the
        // client gets 2 of them and then the close.
        if (humor == Humor::CortaTrasAplicar) r.modo = RespuestaSimple::Modo::MitadYCerrar;
        return r;
    }
    r.estado = 404;
    return r;
}

}  // namespace prueba
