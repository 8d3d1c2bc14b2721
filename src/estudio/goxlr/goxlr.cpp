/*
 * Turns JSON into a typed change, sends it to the GoXLR Utility and reports what the mixer shows
 * afterwards. `leer_cambio` does the reading of the change; `aplicar_en` then reads the state,
 * checks the change against it, posts the command and reads the state again. Both state reads go
 * through `leer_estado_http`, which tolerates missing parts and fills in levels hidden by a mute
 * from `g_niveles`, the only mutable state shared between calls, guarded by its mutex. The
 * expected value and the one read back are written as the same kind of text, so the receipt is
 * verified by comparing strings.
 */
#include "estudio/goxlr/goxlr.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <mutex>

#include "estudio/red/http.hpp"
#include "json/analizador.hpp"
#include "json/escritor.hpp"
#include "json/mensajes.hpp"

namespace estudio::goxlr {

namespace {

using Json = nlohmann::json;

// Used twice: `leer_mezclador` looks up these names in the state, in this order, and `aplicar_en`
// refuses a volume change for any other channel.
constexpr std::array<std::string_view, 11> kCanales = {"Mic",    "LineIn", "Console",    "System",     "Game",   "Chat",
                                                       "Sample", "Music",  "Headphones", "MicMonitor", "LineOut"};
constexpr std::array<std::string_view, 4> kFaders = {"A", "B", "C", "D"};
constexpr std::array<std::string_view, 3> kSilencios = {"Unmuted", "MutedToX", "MutedToAll"};

// Gives null for a non-object as well as for an absent key, so lookups can be chained without
// exceptions. The pointer borrows from `v` and is good only while `v` lives unchanged.
const Json* miembro(const Json& v, const char* clave) {
    if (!v.is_object()) return nullptr;
    auto it = v.find(clave);
    return it == v.end() ? nullptr : &*it;
}

std::string texto_o_vacio(const Json* v) { return v && v->is_string() ? v->get<std::string>() : std::string(); }

bool en_lista(const std::vector<std::string>& lista, const std::string& x) {
    return std::find(lista.begin(), lista.end(), x) != lista.end();
}

template <std::size_t N>
bool en(const std::array<std::string_view, N>& lista, std::string_view x) {
    return std::find(lista.begin(), lista.end(), x) != lista.end();
}

// ---- the change's reader -------------------------------------------------

struct Variante {
    const char* texto;
    const char* nombre;
    std::vector<const char*> campos;
};
// The position in this table is the index that `variante_de` returns and `construir` switches on,
// so the order must match there. The order of `campos` is also the order of the elements when a
// change comes as an array. A new entry needs the loop bound and the name list in `variante_de`
// extended too.
const Variante kVariantes[] = {
    {"volumen", "CambioGoxlr::Volumen", {"serie", "canal", "porcentaje"}},
    {"silencio", "CambioGoxlr::Silencio", {"serie", "fader", "estado"}},
    {"perfil", "CambioGoxlr::Perfil", {"serie", "nombre"}},
};

std::optional<std::string> leer_campo(const char* campo, const Json& v, std::map<std::string, Json>& salida) {
    if (std::string_view(campo) == "porcentaje") {
        if (v.is_number_integer() && !v.is_number_unsigned() && v.get<std::int64_t>() >= 0) {
            // Values built in memory keep small integers signed.
            if (v.get<std::int64_t>() > 255) return json::error_valor(json::describir(v), "u8");
            salida[campo] = static_cast<std::uint64_t>(v.get<std::int64_t>());
            return std::nullopt;
        }
        if (v.is_number_unsigned()) {
            if (v.get<std::uint64_t>() > 255) return json::error_valor(json::describir(v), "u8");
        } else if (v.is_number_integer()) {
            // Only negative integers get this far, as signed values from 0 up were handled above.
            return json::error_valor(json::describir(v), "u8");
        } else {
            return json::error_tipo(json::describir(v), "u8");
        }
    } else if (!v.is_string()) {
        return json::error_tipo(json::describir(v), "a string");
    }
    salida[campo] = v;
    return std::nullopt;
}

// Requires every field of the variant to be in `c` already: `operator[]` would insert a null for
// an absent one and `get` would throw on it. Both paths of `leer_cambio` make sure of that first.
CambioGoxlr construir(std::size_t variante, std::map<std::string, Json>& c) {
    switch (variante) {
        case 0:
            return Volumen{c["serie"].get<std::string>(), c["canal"].get<std::string>(),
                           static_cast<std::uint8_t>(c["porcentaje"].get<std::uint64_t>())};
        case 1: return Silencio{c["serie"].get<std::string>(), c["fader"].get<std::string>(), c["estado"].get<std::string>()};
        default: return Perfil{c["serie"].get<std::string>(), c["nombre"].get<std::string>()};
    }
}

lib::Resultado<std::size_t> variante_de(const Json& v) {
    if (!v.is_string()) return lib::falla(json::error_tipo(json::describir(v), "variant identifier"));
    for (std::size_t i = 0; i < 3; ++i)
        if (v.get<std::string>() == kVariantes[i].texto) return i;
    return lib::falla(json::variante_desconocida(v.get<std::string>(), {"volumen", "silencio", "perfil"}));
}

// ---- HTTP ----------------------------------------------------------------

std::string valor_de(const std::string& pct) { return pct + " %"; }

// One request and its parsed answer. `tras_envio` marks a command: an unreadable answer then warns
// that the change may have been made, and a 500 is not cut short, so its body is still parsed for
// the Utility's own error. The client stays in this coroutine's frame, because `enviar_local`
// holds it by reference while it waits.
QCoro::Task<lib::Resultado<Json>> pedir_json(std::string metodo, std::string url, std::optional<std::string> cuerpo,
                                             bool tras_envio) {
    auto cliente = red::cliente_local(kLimite);
    if (!cliente) co_return lib::falla(cliente.error());
    auto r = co_await red::enviar_local(**cliente, std::move(metodo), std::move(url), std::move(cuerpo));
    if (!r) co_return lib::falla(std::string(NO_CONTESTA));
    if (r->estado == 500 && !tras_envio) co_return lib::falla("GoXLR Utility falló al leer sus dispositivos (error interno)");
    std::string e;
    // A body that could not be read and a body that is not JSON both end up in `e`, to share the
    // messages below.
    if (!r->cuerpo.ok()) e = r->cuerpo.error();
    else if (auto v = json::interpretar(*r->cuerpo)) co_return std::move(v).valor();
    else e = v.error();
    // A head came back to a command: the Utility got it and may have made it.
    if (tras_envio) co_return lib::falla(std::string(RARO) + e + " (estado desconocido: el cambio pudo hacerse)");
    co_return lib::falla(std::string(RARO) + e);
}

// ---- levels under a mute to all ------------------------------------------

// A full GoXLR muted to all on a fader reads that channel's volume as 0 until
// unmuted, when the Utility puts back the level it kept. That level is not
// in the state, so the one last seen stands in for it, per Utility address,
// serial and channel; never seen, the level is unknown and left out rather
// than told as 0 (an undo would then silence the channel for good).
std::mutex g_cerrojo_niveles;
std::map<std::string, std::uint8_t> g_niveles;

// The line break keeps the parts apart: without it, serial "ab" with channel "c" and serial "a"
// with channel "bc" would share a key.
std::string clave_nivel(const std::string& base, const std::string& serie, const std::string& canal) {
    return base + '\n' + serie + '\n' + canal;
}

// A fader set to "MutedToX" counts too when its button mutes "All", since that silences the
// channel just the same. A channel assigned to no fader is never taken as muted.
bool silenciado_a_todo(const MezcladorGoxlr& m, const std::string& canal) {
    if (m.modelo != "Full") return false;
    for (const auto& f : m.faders)
        if (f.canal == canal && (f.silencio == "MutedToAll" || (f.silencio == "MutedToX" && f.tipo == "All")))
            return true;
    return false;
}

// Rewrites the volumes of each full mixer. A reading of 0 under a mute to all is replaced by the
// remembered level, or dropped if there is none; any other reading is kept and remembered. With 40
// seen earlier, a muted 0 is told as 40, while a 0 on a channel that is not muted is a real level
// and overwrites the 40.
void niveles_bajo_silencio(const std::string& base, EstadoGoxlr& e) {
    std::lock_guard bloqueo(g_cerrojo_niveles);
    for (auto& m : e.mezcladores) {
        if (m.modelo != "Full") continue;
        std::vector<std::pair<std::string, std::uint8_t>> vistos;
        for (auto& [canal, pct] : m.volumenes) {
            const auto clave = clave_nivel(base, m.serie, canal);
            if (pct == 0 && silenciado_a_todo(m, canal)) {
                auto it = g_niveles.find(clave);
                if (it == g_niveles.end()) continue;
                vistos.emplace_back(canal, it->second);
            } else {
                g_niveles[clave] = pct;
                vistos.emplace_back(canal, pct);
            }
        }
        m.volumenes = std::move(vistos);
    }
}

void recordar_nivel(const std::string& base, const std::string& serie, const std::string& canal, std::uint8_t pct) {
    std::lock_guard bloqueo(g_cerrojo_niveles);
    g_niveles[clave_nivel(base, serie, canal)] = pct;
}

}  // namespace

// Accepts two shapes: an object with "que" naming the variant, or an array such as ["volumen",
// "S1", "Mic", 50] with the fields in table order. The object form ignores unknown keys; the array
// form refuses extra elements.
lib::Resultado<CambioGoxlr> leer_cambio(const Json& valor) {
    std::map<std::string, Json> campos;
    if (valor.is_object()) {
        // nlohmann::json keeps members in ascending byte order: the walk's order.
        std::optional<std::size_t> variante;
        // Fields such as "canal" and "fader" sort before "que", so they are set aside until the
        // variant is known. The pointers refer into `valor`, which outlives this walk.
        std::vector<std::pair<std::string, const Json*>> apartados;
        for (auto it = valor.begin(); it != valor.end(); ++it) {
            if (it.key() == "que") {
                auto v = variante_de(*it);
                if (!v) return lib::falla(v.error());
                variante = *v;
            } else {
                apartados.emplace_back(it.key(), &*it);
            }
        }
        if (!variante) return lib::falla(json::campo_faltante("que"));
        const auto& var = kVariantes[*variante];
        for (const auto& [clave, v] : apartados) {
            auto es = std::find_if(var.campos.begin(), var.campos.end(), [&](const char* c) { return clave == c; });
            if (es == var.campos.end()) continue;
            if (auto e = leer_campo(*es, *v, campos)) return lib::falla(*e);
        }
        // Missing fields are reported in table order, and only after the fields present have
        // passed their own checks.
        for (const char* c : var.campos)
            if (!campos.count(c)) return lib::falla(json::campo_faltante(c));
        return construir(*variante, campos);
    }
    if (valor.is_array()) {
        if (valor.empty()) return lib::falla(json::campo_faltante("que"));
        auto v = variante_de(valor[0]);
        if (!v) return lib::falla(v.error());
        const auto& var = kVariantes[*v];
        const std::size_t presentes = valor.size() - 1;
        for (std::size_t i = 0; i < var.campos.size(); ++i) {
            // The length is checked element by element, so a wrong type early in a short array is
            // reported before the missing elements. For ["volumen", "S1"], `presentes` is 1 and
            // the failure comes at `i` = 1, after the serial was accepted.
            if (i >= presentes)
                return lib::falla(json::error_longitud(presentes, "struct variant " + std::string(var.nombre) + " with " +
                                                                      std::to_string(var.campos.size()) + " elements"));
            if (auto e = leer_campo(var.campos[i], valor[i + 1], campos)) return lib::falla(*e);
        }
        if (presentes > var.campos.size())
            return lib::falla(
                json::error_longitud(presentes, std::to_string(var.campos.size()) + " elements in sequence"));
        return construir(*v, campos);
    }
    return lib::falla(json::error_tipo(json::describir(valor), "internally tagged enum CambioGoxlr"));
}

// Caps at 100 and rounds to the nearest step of 0–255: 50 gives (12750 + 50) / 100 = 128. The
// `min` also keeps the result within a byte.
std::uint8_t crudo_de_porcentaje(unsigned porcentaje) {
    return static_cast<std::uint8_t>((std::min(porcentaje, 100u) * 255u + 50u) / 100u);
}

// The inverse, also to the nearest: 128 gives (12800 + 127) / 255 = 50. Raw steps are finer than
// percentages, so a whole percentage from 0 to 100 survives the trip there and back, which the
// check in `aplicar_en` relies on.
std::uint8_t porcentaje_de_crudo(std::uint64_t crudo) {
    return static_cast<std::uint8_t>((std::min<std::uint64_t>(crudo, 255) * 100u + 127u) / 255u);
}

// Never fails on missing or mistyped parts: a channel without an unsigned level or a fader that is
// not an object is left out, and other absent texts stay blank. The model matters beyond display,
// since only "Full" turns on the handling of muted levels.
MezcladorGoxlr leer_mezclador(const std::string& nombre, const Json& m) {
    MezcladorGoxlr x;
    x.serie = nombre;
    const Json* hw = miembro(m, "hardware");
    const Json* tipo = hw ? miembro(*hw, "device_type") : nullptr;
    x.modelo = tipo && tipo->is_string() ? tipo->get<std::string>() : "GoXLR";
    x.perfil = texto_o_vacio(miembro(m, "profile_name"));
    const Json* niveles = miembro(m, "levels");
    const Json* volumenes = niveles ? miembro(*niveles, "volumes") : nullptr;
    for (auto c : kCanales) {
        const Json* v = volumenes ? miembro(*volumenes, std::string(c).c_str()) : nullptr;
        if (v && v->is_number_unsigned()) x.volumenes.emplace_back(std::string(c), porcentaje_de_crudo(v->get<std::uint64_t>()));
    }
    const Json* faders = miembro(m, "fader_status");
    for (auto l : kFaders) {
        const Json* f = faders ? miembro(*faders, std::string(l).c_str()) : nullptr;
        if (!f || !f->is_object()) continue;
        x.faders.push_back({std::string(l), texto_o_vacio(miembro(*f, "channel")), texto_o_vacio(miembro(*f, "mute_state")),
                            texto_o_vacio(miembro(*f, "mute_type"))});
    }
    return x;
}

lib::Resultado<EstadoGoxlr> estado_de_respuesta(const Json& respuesta) {
    // get-devices answers the status itself; only the GetStatus command wraps it.
    const Json* status = miembro(respuesta, "Status");
    // A bare answer must have a "mixers" object to count as a state. A wrapped one is taken as it
    // is, and without mixers it gives an empty list.
    if (!status) {
        const Json* mixers = miembro(respuesta, "mixers");
        if (!mixers || !mixers->is_object()) return lib::falla(std::string(SIN_ESTADO));
        status = &respuesta;
    }
    EstadoGoxlr e;
    if (const Json* mixers = miembro(*status, "mixers"); mixers && mixers->is_object())
        for (auto it = mixers->begin(); it != mixers->end(); ++it) e.mezcladores.push_back(leer_mezclador(it.key(), *it));
    std::stable_sort(e.mezcladores.begin(), e.mezcladores.end(),
                     [](const MezcladorGoxlr& a, const MezcladorGoxlr& b) { return a.serie < b.serie; });
    if (const Json* files = miembro(*status, "files"))
        if (const Json* perfiles = miembro(*files, "profiles"); perfiles && perfiles->is_array())
            for (const auto& p : *perfiles)
                if (p.is_string()) e.perfiles.push_back(p.get<std::string>());
    return e;
}

std::optional<MezcladorGoxlr> buscar_mezclador(const std::vector<MezcladorGoxlr>& lista, std::string_view serie) {
    for (const auto& m : lista)
        if (m.serie == serie) return m;
    return std::nullopt;
}

// The second fragment is searched for after the first, so the two cannot overlap: "Device S1 is
// not connected" matches the first row. The first matching row wins, and an unknown text is passed
// on whole after a general lead-in.
std::string error_de_utility(const std::string& texto) {
    struct Conocido {
        std::string_view empieza, contiene, dicho;
    };
    const Conocido conocidos[] = {
        {"Device ", " is not connected", "Ese GoXLR no está conectado"},
        {"Profile ", " does not exist inside ", "Ese perfil no existe en GoXLR Utility"},
        {"Unable to Transition from MutedToAll to MutedToX", "",
         "Ese fader está silenciado para todo: quítale el silencio antes de silenciarlo solo para una salida"},
        {"Cannot Set state when Mute button is in 'Hold' Mode", "",
         "El botón de silencio de ese fader está en modo «mantener»: su estado no se puede fijar desde aquí"},
    };
    for (const auto& c : conocidos)
        if (texto.starts_with(c.empieza) && texto.find(c.contiene, c.empieza.size()) != std::string::npos)
            return std::string(c.dicho);
    return "GoXLR Utility no lo aceptó: " + texto;
}

// The title of the change and the value that `lista` holds for its target. The value is blank when
// the mixer, channel or fader is not there, which includes a channel whose muted level is unknown.
// `aplicar_en` calls it on both states, so the before and after texts have the same form.
std::pair<std::string, std::string> describir(const CambioGoxlr& cambio, const std::vector<MezcladorGoxlr>& lista) {
    const std::string serie = std::visit([](const auto& c) { return c.serie; }, cambio);
    const auto m = buscar_mezclador(lista, serie);
    if (auto* v = std::get_if<Volumen>(&cambio)) {
        std::string valor;
        if (m)
            for (const auto& [c, pct] : m->volumenes)
                if (c == v->canal) {
                    valor = valor_de(std::to_string(pct));
                    break;
                }
        return {"Volumen de " + v->canal, valor};
    }
    if (auto* s = std::get_if<Silencio>(&cambio)) {
        std::string valor;
        if (m)
            for (const auto& f : m->faders)
                if (f.fader == s->fader) {
                    valor = f.silencio;
                    break;
                }
        return {"Fader " + s->fader, valor};
    }
    return {"Perfil", m ? m->perfil : std::string()};
}

QCoro::Task<lib::Resultado<EstadoGoxlr>> leer_estado_http(std::string base) {
    std::string metodo = "GET";
    std::string url = base + "/api/get-devices";
    std::optional<std::string> sin_cuerpo;
    auto r = co_await pedir_json(std::move(metodo), std::move(url), std::move(sin_cuerpo), false);
    if (!r) co_return lib::falla(r.error());
    auto e = estado_de_respuesta(*r);
    // `base` is part of the memory's key, so only a copy of it goes into the URL. This must run
    // before anyone sees the state, or muted channels would show 0.
    if (e) niveles_bajo_silencio(base, *e);
    co_return e;
}

QCoro::Task<lib::Resultado<EstadoGoxlr>> leer_estado() {
    std::string base(kBase);
    co_return co_await leer_estado_http(std::move(base));
}

// The mixer, channel, fader, mute state and profile name are checked before the POST, so a refusal
// up to there means nothing was sent. After it, a failed read-back is told apart with
// `ACEPTADO_SIN_LEER`, because the change was already taken.
QCoro::Task<lib::Resultado<ReciboGoxlr>> aplicar_en(std::string base, CambioGoxlr cambio) {
    auto antes = co_await leer_estado_http(base);
    if (!antes) co_return lib::falla(antes.error());
    const std::string serie = std::visit([](const auto& c) { return c.serie; }, cambio);
    if (!buscar_mezclador(antes->mezcladores, serie)) co_return lib::falla("Ese GoXLR no está conectado");

    Json orden;
    std::string esperado;
    if (auto* v = std::get_if<Volumen>(&cambio)) {
        if (!en(kCanales, v->canal)) co_return lib::falla("El GoXLR no tiene el canal «" + v->canal + "»");
        const auto crudo = crudo_de_porcentaje(v->porcentaje);
        orden = {{"SetVolume", Json::array({v->canal, crudo})}};
        // The expectation goes through the raw value, as the reading will: a request for 200 sends
        // 255 and expects "100 %".
        esperado = valor_de(std::to_string(porcentaje_de_crudo(crudo)));
    } else if (auto* s = std::get_if<Silencio>(&cambio)) {
        if (!en(kFaders, s->fader) || !en(kSilencios, s->estado))
            co_return lib::falla("Ese fader o ese silencio no existen");
        orden = {{"SetFaderMuteState", Json::array({s->fader, s->estado})}};
        esperado = s->estado;
    } else {
        const auto& p = std::get<Perfil>(cambio);
        // Checked against the list just read, so a profile created in the Utility since an earlier
        // read is found.
        if (!en_lista(antes->perfiles, p.nombre))
            co_return lib::falla("No hay ningún perfil «" + p.nombre + "» en GoXLR Utility");
        orden = {{"LoadProfile", Json::array({p.nombre, true})}};  // to stay, as the Utility's own UI loads it
        esperado = p.nombre;
    }

    std::string metodo = "POST";
    std::string url = base + "/api/command";
    // The body nests the order under the serial, for example
    // {"Command":["S1",{"SetVolume":["Mic",128]}]}.
    std::optional<std::string> cuerpo = json::compacto(Json{{"Command", Json::array({serie, orden})}});
    auto respuesta = co_await pedir_json(std::move(metodo), std::move(url), std::move(cuerpo), true);
    if (!respuesta) co_return lib::falla(respuesta.error());
    if (const Json* e = miembro(*respuesta, "Error"); e && e->is_string())
        co_return lib::falla(error_de_utility(e->get<std::string>()));
    // A level set under a mute to all is the one its unmute will bring back.
    if (auto* v = std::get_if<Volumen>(&cambio))
        recordar_nivel(base, serie, v->canal, porcentaje_de_crudo(crudo_de_porcentaje(v->porcentaje)));

    auto despues = co_await leer_estado_http(base);
    // The Utility took the command; only the read-back failed.
    if (!despues)
        co_return lib::falla(std::string(ACEPTADO_SIN_LEER) + despues.error());
    auto [titulo, valor_antes] = describir(cambio, antes->mezcladores);
    auto valor_despues = describir(cambio, despues->mezcladores).second;
    // A mismatch is not an error: the receipt still goes out, with the value really read and
    // `verificado` false.
    const bool ok = valor_despues == esperado;
    co_return ReciboGoxlr{std::move(titulo), std::move(valor_antes), std::move(valor_despues), ok};
}

QCoro::Task<lib::Resultado<ReciboGoxlr>> aplicar(CambioGoxlr cambio) {
    std::string base(kBase);
    co_return co_await aplicar_en(std::move(base), std::move(cambio));
}

// The arrays are created before their loops so that an empty list is written as [] rather than
// left out. Each volume is a pair such as ["Mic", 50]; a fader's `tipo` is not written.
nlohmann::ordered_json estado_en_json(const EstadoGoxlr& e) {
    nlohmann::ordered_json j;
    j["mezcladores"] = nlohmann::ordered_json::array();
    for (const auto& m : e.mezcladores) {
        nlohmann::ordered_json x;
        x["serie"] = m.serie;
        x["modelo"] = m.modelo;
        x["perfil"] = m.perfil;
        x["volumenes"] = nlohmann::ordered_json::array();
        for (const auto& [c, p] : m.volumenes) x["volumenes"].push_back(nlohmann::ordered_json::array({c, p}));
        x["faders"] = nlohmann::ordered_json::array();
        for (const auto& f : m.faders) x["faders"].push_back({{"fader", f.fader}, {"canal", f.canal}, {"silencio", f.silencio}});
        j["mezcladores"].push_back(std::move(x));
    }
    j["perfiles"] = e.perfiles;
    return j;
}

nlohmann::ordered_json recibo_en_json(const ReciboGoxlr& r) {
    nlohmann::ordered_json j;
    j["titulo"] = r.titulo;
    j["antes"] = r.antes;
    j["despues"] = r.despues;
    j["verificado"] = r.verificado;
    return j;
}

}  // namespace estudio::goxlr
