/*
 * Turns autoclip events into what the outside sees: JSON for the page and Telegram texts for three
 * warnings. publicar is the path an event takes: a saved clip's receipt goes to the history,
 * aviso_telegram may yield a message, and emitir sends the JSON built by evento_en_json. That JSON
 * comes from the visitor AJson, which passes its floats through numero_corto. No state is kept
 * here; the history folder and the Telegram sender are reached through the functions in
 * Publicador.
 */
#include "obs/vigia/evento.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

#include "lib/base/numeros.hpp"
#include "lib/eventos.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/respaldo/carpeta.hpp"

namespace obs::vigia {

using nlohmann::ordered_json;

// An absent, infinite or NaN value returns nullptr, which becomes JSON null, as JSON cannot write
// the last two. 0.1f cast straight to double would print as 0.10000000149011612; going through the
// text "0.1" it prints as 0.1.
ordered_json numero_corto(std::optional<float> valor) {
    if (!valor || !std::isfinite(*valor)) return nullptr;
    // The float's own shortest form, carried as the double that reads the
    // same: the JSON writer then prints exactly those digits.
    char buf[64];
    auto [fin, ec] = std::to_chars(buf, buf + sizeof buf, *valor);
    if (ec != std::errc()) return nullptr;
    double d = 0;
    auto leido = std::from_chars(buf, fin, d);
    if (leido.ec != std::errc()) return nullptr;
    return d;
}

namespace {

// ordered_json keeps insertion order, so setting the tag before the other fields is what puts it
// first.
ordered_json con_tipo(const char* tipo) {
    ordered_json j = ordered_json::object();
    j["tipo"] = tipo;
    return j;
}

// Visitor for std::visit with one overload per alternative of EventoAutoclip; an alternative added
// to the variant without an overload here does not compile. The order of the assignments is the
// order of the fields in the JSON.
struct AJson {
    ordered_json operator()(const Escuchando& e) const {
        auto j = con_tipo("escuchando");
        j["entrada"] = e.entrada;
        return j;
    }
    ordered_json operator()(const Clip& e) const {
        auto j = con_tipo("clip");
        j["sobreBaseDb"] = numero_corto(e.sobreBaseDb);
        j["chatX"] = numero_corto(e.chatX);
        j["recibo"] = acciones::recibo_en_json(e.recibo);
        return j;
    }
    ordered_json operator()(const ClipFallido& e) const {
        auto j = con_tipo("clipFallido");
        j["motivo"] = e.motivo;
        return j;
    }
    ordered_json operator()(const Reforzado& e) const {
        auto j = con_tipo("reforzado");
        j["chatX"] = numero_corto(e.chatX);
        return j;
    }
    ordered_json operator()(const ChatConectado& e) const {
        auto j = con_tipo("chatConectado");
        j["canal"] = e.canal;
        return j;
    }
    ordered_json operator()(const ChatCaido& e) const {
        auto j = con_tipo("chatCaido");
        j["motivo"] = e.motivo;
        return j;
    }
    ordered_json operator()(const MicroMudo& e) const {
        auto j = con_tipo("microMudo");
        j["segundos"] = e.segundos;
        return j;
    }
    ordered_json operator()(const MicroSatura& e) const {
        auto j = con_tipo("microSatura");
        j["db"] = numero_corto(e.db);
        j["entrada"] = e.entrada;
        return j;
    }
    ordered_json operator()(const FramesPerdidos& e) const {
        auto j = con_tipo("framesPerdidos");
        j["porcentaje"] = numero_corto(e.porcentaje);
        return j;
    }
    ordered_json operator()(const ObsCaido& e) const {
        auto j = con_tipo("obsCaido");
        j["motivo"] = e.motivo;
        return j;
    }
    ordered_json operator()(const ObsVuelto&) const { return con_tipo("obsVuelto"); }
    ordered_json operator()(const DirectoTerminado& e) const {
        auto j = con_tipo("directoTerminado");
        ordered_json mejores = ordered_json::array();
        // The clips stay in the order received. A clip with only one of its two values still gets
        // both keys, the other being null.
        for (const auto& m : e.mejores) {
            ordered_json x = ordered_json::object();
            x["segundo"] = m.segundo;
            x["ruta"] = m.ruta;
            x["sobreBaseDb"] = numero_corto(m.sobreBaseDb);
            x["chatX"] = numero_corto(m.chatX);
            mejores.push_back(std::move(x));
        }
        j["mejores"] = std::move(mejores);
        j["total"] = e.total;
        return j;
    }
};

// Whole units with no decimals, never "-0".
std::string sin_decimales(float x) {
    std::string t = lib::con_decimales(static_cast<double>(x), 0);
    // A value just under zero, such as -0.3, can round to a zero that keeps its minus sign.
    if (t == "-0") t = "0";
    return t;
}

}  // namespace

ordered_json evento_en_json(const EventoAutoclip& evento) { return std::visit(AJson{}, evento); }

// The ordered document is written out and parsed again to get the plain nlohmann::json that is
// handed on.
void emitir(const EventoAutoclip& evento) {
    lib::emitir(EVENTO, nlohmann::json::parse(evento_en_json(evento).dump()));
}

std::optional<AvisoTelegram> aviso_telegram(const EventoAutoclip& evento) {
    if (const auto* m = std::get_if<MicroMudo>(&evento)) {
        return AvisoTelegram{"\U0001F507 Llevas " + std::to_string(m->segundos / 60) +
                                 " min en directo sin que tu micro suene.\n"
                                 "Si está silenciado en OBS, responde «sí» y le quito el silencio.",
                             "micro_mudo"};
    }
    if (const auto* s = std::get_if<MicroSatura>(&evento)) {
        return AvisoTelegram{"\U0001F399\uFE0F Tu micro «" + s->entrada + "» está saturando (" + sin_decimales(s->db) +
                                 " dB): en el directo se oye roto.\n"
                                 "Responde «sí» y lo bajo 3 dB. Se puede deshacer.",
                             "micro_satura"};
    }
    if (const auto* f = std::get_if<FramesPerdidos>(&evento)) {
        return AvisoTelegram{"\U0001F4C9 Se están perdiendo frames (" +
                                 lib::con_decimales(static_cast<double>(f->porcentaje), 1) +
                                 " %): el directo va a tirones.\n"
                                 "Responde «sí» y bajo el bitrate un 20 %. Se puede deshacer.",
                             "frames"};
    }
    return std::nullopt;
}

// avisar_telegram is left an empty function, which publicar tests for. The folder is looked up at
// each call, not once here.
Publicador publicador_real() {
    Publicador p;
    p.carpeta_historial = []() -> std::optional<std::filesystem::path> {
        auto c = respaldo::carpeta_respaldos();
        if (!c) return std::nullopt;
        return *c;
    };
    return p;
}

// The result of anotar is dropped, so a receipt that could not be noted holds back neither the
// warning nor the page. Both functions are tested first because calling an empty std::function
// throws std::bad_function_call.
void publicar(const Publicador& publicador, EventoAutoclip evento) {
    if (const auto* clip = std::get_if<Clip>(&evento)) {
        if (publicador.carpeta_historial) {
            if (auto carpeta = publicador.carpeta_historial()) (void)acciones::historial::anotar(*carpeta, clip->recibo);
        }
    }
    if (publicador.avisar_telegram) {
        if (auto aviso = aviso_telegram(evento)) publicador.avisar_telegram(std::move(*aviso));
    }
    emitir(evento);
}

}  // namespace obs::vigia
