/*
 * Applies one change to a device or program on the streamer's desk and hands back, where there is
 * one, the pair that undoes it. aplicar picks a step by name; the light and GoXLR steps read the
 * state before they write, because the undo pair is built from that reading, while the Voicemeeter
 * step takes it from the receipt of its write. Each pair names a device that aplicar itself
 * accepts, so undoing is one more call to aplicar. Some failures carry a pair too: those where the
 * change may have taken hold although no good answer came back. The two steps that only undo, for
 * Voicemeeter and Streamlabs, return no pair.
 */
#include "agente/aparatos/aparatos.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <variant>
#include <vector>

#include "estudio/elgato/luces.hpp"
#include "estudio/goxlr/goxlr.hpp"
#include "estudio/voicemeeter/cambios.hpp"
#include "json/escritor.hpp"
#include "json/lector.hpp"
#include "lib/ajustes_deck.hpp"
#include "lib/base/numeros.hpp"
#include "streamlabs/acciones.hpp"
#include "streamlabs/cliente.hpp"

namespace agente::aparatos {

namespace {

using Json = nlohmann::json;
namespace elgato = estudio::elgato;
namespace goxlr = estudio::goxlr;
namespace vm = estudio::voicemeeter;

lib::Falla<std::string> fallo(std::string_view t) { return lib::falla(std::string(t)); }

// Gives nullptr both for a missing key and for a value that is no object, so callers can chain
// lookups without checking first. A key holding null still gives a pointer. The pointer looks into
// o and is good only while o lives unchanged.
const Json* miembro(const Json& o, const char* clave) {
    if (!o.is_object()) return nullptr;
    auto it = o.find(clave);
    return it == o.end() ? nullptr : &*it;
}

// A JSON number as a whole number inside [0, tope]: integers as they are,
// floats rounded half away from zero, then saturated.
std::uint64_t entero_acotado(const Json& v, std::uint64_t tope) {
    // Unsigned goes first: the library's is_number_integer is true for unsigned values as well,
    // and one above the int64 maximum would come out negative there and end as 0.
    if (v.is_number_unsigned()) return std::min<std::uint64_t>(v.get<std::uint64_t>(), tope);
    if (v.is_number_integer()) {
        const std::int64_t x = v.get<std::int64_t>();
        return x < 0 ? 0 : std::min<std::uint64_t>(static_cast<std::uint64_t>(x), tope);
    }
    // Callers have checked that v is a number. With a tope of 255, 54.5 gives 55, -3.2 gives 0 and
    // 1e30 gives 255. Both bounds are tested before the cast, since casting a double outside the
    // target's range is undefined.
    const double d = std::round(v.get<double>());
    if (!(d > 0)) return 0;  // NaN too
    if (d >= static_cast<double>(tope)) return tope;
    return static_cast<std::uint64_t>(d);
}

// ---- light ----------------------------------------------------------------

Json valor_luz(const elgato::Luz& l) {
    // Uses the keys luz_nueva reads, so this value can be sent back as a change that restores the
    // whole light.
    Json v = {{"brillo", l.brillo}, {"encendida", l.encendida}, {"kelvin", l.kelvin}};
    // A strip in colour mode goes back to its colour, not to a temperature.
    if (l.color) v["color"] = {{"saturacion", l.color->saturacion}, {"tono", l.color->tono}};
    return v;
}

// Lays the change over the state read: a field that is missing or of the wrong type keeps its old
// value and raises no error.
elgato::Luz luz_nueva(const elgato::Luz& antes, const Json& cambio) {
    elgato::Luz n = antes;
    if (const Json* e = miembro(cambio, "encendida"); e && e->is_boolean()) n.encendida = e->get<bool>();
    if (const Json* b = miembro(cambio, "brillo"); b && b->is_number())
        n.brillo = static_cast<std::uint8_t>(entero_acotado(*b, 255));
    // Must stay ahead of the colour block. The undo value of a strip in colour mode holds both
    // kelvin and color; the temperature clears the colour here and the block below sets it again.
    // The other way round, undoing would lose the colour.
    if (const Json* k = miembro(cambio, "kelvin"); k && k->is_number()) {
        n.kelvin = static_cast<std::uint32_t>(entero_acotado(*k, std::numeric_limits<std::uint32_t>::max()));
        n.color.reset();  // a temperature takes a strip out of colour mode
    }
    if (const Json* c = miembro(cambio, "color"); c && c->is_object()) {
        const Json* t = miembro(*c, "tono");
        const Json* s = miembro(*c, "saturacion");
        // A colour needs both numbers; with just one of them the strip keeps the mode it has at
        // this point.
        if (t && t->is_number() && s && s->is_number()) n.color = elgato::Color{t->get<double>(), s->get<double>()};
    }
    return n;
}

QCoro::Task<Resultado> luz(Json cambio, const Entorno& entorno) {
    auto direccion = luz_configurada();
    if (!direccion) co_return lib::falla(direccion.error());
    // Only an address on the streamer's own network is ever reached.
    auto host = elgato::direccion_luz(*direccion);
    if (!host) co_return lib::falla(host.error());
    // A replacement url_luz is also handed the host that direccion_luz returned, never the address
    // as written in the settings.
    const std::string url = entorno.url_luz ? entorno.url_luz(*host)
                                            : "http://" + *host + ":" + std::to_string(elgato::kPuerto) +
                                                  std::string(elgato::kRuta);
    // The reading serves twice: as the base the change is laid over and as the undo value. If it
    // fails, nothing has been sent and no pair is returned.
    auto leidas = co_await elgato::leer_en(url, entorno.limite_luz);
    if (!leidas) co_return lib::falla(leidas.error());
    if (leidas->empty()) co_return fallo(LUZ_SIN_ESTADO);
    const elgato::Luz antes = leidas->front();
    const elgato::Luz nueva = luz_nueva(antes, cambio);
    auto puestas = co_await elgato::poner_en(url, nueva, entorno.limite_luz);
    if (!puestas) {
        // Sent, and no answer (or a broken one): the light may have taken it.
        co_return lib::falla(Fallo{puestas.error() + std::string(A_MEDIAS), Par{"luz", valor_luz(antes)}});
    }
    // Told from the state that was sent, not from the light's answer: on, brightness 40 and 4000 K
    // reads "luz encendida al 40 % y 4000 K".
    Hecho h;
    // A strip that keeps its colour has no temperature to tell.
    h.detalle = std::string("luz ") + (nueva.encendida ? "encendida" : "apagada") + " al " +
                std::to_string(nueva.brillo) + " %" +
                (nueva.color ? std::string(" en color") : " y " + std::to_string(nueva.kelvin) + " K");
    h.inverso = Par{"luz", valor_luz(antes)};
    co_return h;
}

// ---- GoXLR ----------------------------------------------------------------

// What puts the change's target back as the state read before it, or a value
// that says the state before is unknown.
Json valor_goxlr(const goxlr::CambioGoxlr& cambio, const goxlr::EstadoGoxlr& estado) {
    // Every kind of change carries its serie. If no mixer matches it, m is empty and each branch
    // below ends in desconocido.
    const std::string serie = std::visit([](const auto& c) { return c.serie; }, cambio);
    const auto m = goxlr::buscar_mezclador(estado.mezcladores, serie);
    if (const auto* v = std::get_if<goxlr::Volumen>(&cambio)) {
        Json que = {{"canal", v->canal}, {"que", "volumen"}, {"serie", serie}};
        if (m)
            for (const auto& [canal, porcentaje] : m->volumenes)
                if (canal == v->canal) {
                    que["porcentaje"] = static_cast<unsigned>(porcentaje);
                    return que;
                }
        return desconocido(std::move(que));
    }
    if (const auto* s = std::get_if<goxlr::Silencio>(&cambio)) {
        Json que = {{"fader", s->fader}, {"que", "silencio"}, {"serie", serie}};
        if (m)
            for (const auto& f : m->faders)
                if (f.fader == s->fader && !f.silencio.empty()) {
                    // The state goes back in the text it was read as. An empty one was skipped
                    // above, so it counts as unknown.
                    que["estado"] = f.silencio;
                    return que;
                }
        return desconocido(std::move(que));
    }
    Json que = {{"que", "perfil"}, {"serie", serie}};
    if (m && !m->perfil.empty()) {
        que["nombre"] = m->perfil;
        return que;
    }
    return desconocido(std::move(que));
}

QCoro::Task<Resultado> goxlr_paso(Json cambio, const Entorno& entorno) {
    auto leido = goxlr::leer_cambio(cambio);
    if (!leido) co_return lib::falla(leido.error());
    const std::string base = entorno.base_goxlr ? entorno.base_goxlr() : std::string(goxlr::kBase);
    auto estado = co_await goxlr::leer_estado_http(base);
    if (!estado) co_return lib::falla(estado.error());
    // Taken before the unmuting below, so a fader led from MutedToAll through Unmuted to MutedToX
    // is undone to MutedToAll, not to the step in between.
    Json vuelta = valor_goxlr(*leido, *estado);
    // The Utility refuses to go from a mute to all straight to a mute to one
    // output: the fader is unmuted first (which brings its level back).
    if (const auto* s = std::get_if<goxlr::Silencio>(&*leido); s && s->estado == "MutedToX") {
        const auto m = goxlr::buscar_mezclador(estado->mezcladores, s->serie);
        bool a_todo = false;
        if (m)
            for (const auto& f : m->faders) a_todo = a_todo || (f.fader == s->fader && f.silencio == "MutedToAll");
        if (a_todo) {
            // Built before the call: no temporary lives across the suspension.
            goxlr::CambioGoxlr sin_silencio = goxlr::Silencio{s->serie, s->fader, std::string("Unmuted")};
            std::string donde = base;
            auto quitar = co_await goxlr::aplicar_en(std::move(donde), std::move(sin_silencio));
            if (!quitar) co_return lib::falla(quitar.error());
        }
    }
    auto r = co_await goxlr::aplicar_en(base, *leido);
    if (!r) {
        // The Utility took it and only the read-back failed: the change is
        // there, and the state before is known.
        if (r.error().starts_with(goxlr::ACEPTADO_SIN_LEER)) co_return Hecho{r.error(), Par{"goxlr", std::move(vuelta)}};
        // The link broke around the command: it may have been taken.
        const bool a_medias = r.error() == goxlr::NO_CONTESTA || r.error().starts_with(goxlr::RARO);
        // Other errors are returned plain. So is a broken link when the earlier state is unknown,
        // as there would be nothing to put back.
        if (a_medias && !es_desconocido(vuelta))
            co_return lib::falla(Fallo{r.error() + std::string(A_MEDIAS), Par{"goxlr", std::move(vuelta)}});
        co_return lib::falla(r.error());
    }
    // The pair may be one marked unknown. The change still counts as done, and it is aplicar that
    // turns the pair down if someone tries to undo with it.
    co_return Hecho{"hecho en GoXLR", Par{"goxlr", std::move(vuelta)}};
}

// ---- VoiceMeeter ------------------------------------------------------------

Json f32(float x) { return Json::parse(json::compacto(vm::escribir_campo_f32(x))); }

Json valor_recibo(const vm::ReciboVm& r) {
    return Json{{"antes", f32(r.antes)}, {"despues", f32(r.despues)}, {"parametro", r.parametro},
                {"verificado", r.verificado}};
}

// The one way to Voicemeeter for both doing and undoing, so a runner set in entorno replaces the
// real one for both.
QCoro::Task<lib::Resultado<Json>> con_vm(vm::Trabajo trabajo, const Entorno& entorno) {
    if (entorno.voicemeeter) co_return co_await entorno.voicemeeter(std::move(trabajo));
    co_return co_await vm::con_voicemeeter(std::move(trabajo));
}

QCoro::Task<Resultado> voicemeeter_paso(Json cambio, const Entorno& entorno) {
    auto leido = vm::leer_cambio(cambio);
    if (!leido) co_return lib::falla(leido.error());
    // The job holds its own copy of the change and reports through JSON: "recibo" is there on
    // every success, "aviso" only when the write could not be read back.
    vm::Trabajo trabajo = [c = *leido](const estudio::voicemeeter_dll::DllVoicemeeter& dll) -> lib::Resultado<Json> {
        // Looked at after a failure: it tells whether the write happened and what value stood
        // there before. Without both, the error goes out with no receipt.
        vm::Intento intento;
        auto r = vm::aplicar(dll, c, &intento);
        if (r) return Json{{"recibo", valor_recibo(*r)}};
        // Written but not read back: the value before is known, the one
        // after is not.
        if (intento.escrito && intento.antes) {
            vm::ReciboVm sin_leer{intento.parametro, *intento.antes, std::numeric_limits<float>::quiet_NaN(), false};
            // Returned as a success so that the receipt, and with it the undo, survives. Its
            // unknown value after is NaN, which the JSON holds as null.
            return Json{{"aviso", r.error()}, {"recibo", valor_recibo(sin_leer)}};
        }
        return lib::falla(r.error());
    };
    auto r = co_await con_vm(std::move(trabajo), entorno);
    if (!r) co_return lib::falla(r.error());
    // A reference into r, so r must stay in place until the receipt has been copied into the pair.
    const Json& recibo = (*r)["recibo"];
    Hecho h;
    if (const Json* aviso = miembro(*r, "aviso"); aviso && aviso->is_string()) {
        h.detalle = aviso->get<std::string>();
    } else {
        auto decimal = [](const Json& v) { return v.is_number() ? lib::con_decimales(v.get<double>(), 1) : "?"; };
        h.detalle = recibo["parametro"].get<std::string>() + ": " + decimal(recibo["antes"]) + " → " +
                    decimal(recibo["despues"]);
    }
    // Goes under its own name, since a receipt has a different shape from the change that
    // vm::leer_cambio takes.
    h.inverso = Par{"voicemeeter_deshacer", recibo};
    co_return h;
}

// The receipt as an undo pair holds it; a value that is not a number (written
// null) is read as unknown.
struct ReciboGuardado {
    static constexpr std::string_view nombre_json = "ReciboVm";
    std::string parametro;
    std::optional<double> antes;
    std::optional<double> despues;
    bool verificado = false;
};
void leer_json(json::Objeto& o, ReciboGuardado& r) {
    o.requerido("parametro", r.parametro);
    o.requerido("antes", r.antes);
    o.requerido("despues", r.despues);
    o.requerido("verificado", r.verificado);
}

QCoro::Task<Resultado> voicemeeter_deshacer(Json valor, const Entorno& entorno) {
    auto leido = json::desde<ReciboGuardado>(valor);
    if (!leido) co_return lib::falla(leido.error());
    // Tested after narrowing to float, the type that gets written: 1e300 is finite as a double but
    // not as a float.
    if (!leido->antes || !std::isfinite(static_cast<float>(*leido->antes))) co_return fallo(NO_SE_ANTES);
    // An unknown value after does not stop the undo; it travels as NaN, just as voicemeeter_paso
    // first recorded it.
    vm::ReciboVm recibo{leido->parametro, static_cast<float>(*leido->antes),
                        static_cast<float>(leido->despues.value_or(std::numeric_limits<double>::quiet_NaN())),
                        leido->verificado};
    vm::Trabajo trabajo = [recibo](const estudio::voicemeeter_dll::DllVoicemeeter& dll) -> lib::Resultado<Json> {
        auto r = vm::deshacer(dll, recibo);
        if (!r) return lib::falla(r.error());
        // A job has to return some JSON; this one has nothing to tell, and the caller looks only
        // at whether it failed.
        return Json(nullptr);
    };
    auto r = co_await con_vm(std::move(trabajo), entorno);
    if (!r) co_return lib::falla(r.error());
    co_return Hecho{"Voicemeeter devuelto", std::nullopt};
}

// ---- Streamlabs Desktop -------------------------------------------------------

bool interruptor(std::string_view metodo) {
    // These four methods go through streamlabs::ejecutar; the rest are sent as a plain request
    // over a connection opened for them.
    return metodo == "iniciarGrabacion" || metodo == "detenerGrabacion" || metodo == "iniciarEmision" ||
           metodo == "detenerEmision";
}

QCoro::Task<Resultado> streamlabs_deshacer(Json valor) {
    const Json* r = miembro(valor, "recurso");
    const Json* m = miembro(valor, "metodo");
    const Json* a = miembro(valor, "args");
    // Nothing is rejected for its shape here: a missing or mistyped name becomes an empty string
    // and args that are no array become an empty one.
    std::string recurso = r && r->is_string() ? r->get<std::string>() : std::string();
    std::string metodo = m && m->is_string() ? m->get<std::string>() : std::string();
    Json args = a && a->is_array() ? *a : Json::array();
    // Has to come before either branch: the pair arrives as data from outside this step, and this
    // is the check that limits which calls it can make.
    if (!streamlabs::deshacer_permitido(recurso, metodo)) co_return fallo(INVERSO_AJENO);
    if (interruptor(metodo)) {
        auto hecho = co_await streamlabs::ejecutar(std::move(recurso), std::move(metodo), std::move(args));
        if (!hecho) co_return lib::falla(hecho.error());
    } else {
        auto conexion = co_await streamlabs::conectar(6);
        if (!conexion) co_return lib::falla(conexion.error());
        std::vector<Json> lista(args.begin(), args.end());
        auto c = std::move(conexion).valor();
        auto respuesta = co_await streamlabs::peticion(c, std::move(recurso), std::move(metodo), std::move(lista));
        if (!respuesta) co_return lib::falla(respuesta.error());
    }
    co_return Hecho{"Streamlabs devuelto", std::nullopt};
}

}  // namespace

// A value that is no object is dropped for an empty one, because a key cannot be set on a number
// or a text: 5 becomes {"desconocido": true}.
Json desconocido(Json que) {
    if (!que.is_object()) que = Json::object();
    que["desconocido"] = true;
    return que;
}

// Only the boolean true counts; the text "true", the number 1 or a value that is no object does
// not.
bool es_desconocido(const Json& valor) {
    const Json* d = miembro(valor, "desconocido");
    return d && *d == Json(true);
}

// Gives the address just as the settings hold it; luz still has to pass it through direccion_luz
// before using it.
lib::Resultado<std::string> luz_configurada() {
    auto ajustes = lib::leer_ajustes_deck(lib::ruta_ajustes_deck());
    if (!ajustes.luz) return fallo(SIN_LUZ);
    return *ajustes.luz;
}

// Takes entorno by value so that it lives in this coroutine's frame: the steps hold it by
// reference and are suspended while they wait. The check for the unknown mark leaves out
// "voicemeeter", whose undo comes under the other name and shows an unknown earlier value as null
// in the receipt.
QCoro::Task<Resultado> aplicar(std::string aparato, Json cambio, Entorno entorno) {
    const bool conocido = aparato == "luz" || aparato == "goxlr" || aparato == "voicemeeter" ||
                          aparato == "voicemeeter_deshacer" || aparato == "streamlabs";
    if (!conocido) co_return lib::falla("No sé manejar «" + aparato + "»");
    // An undo pair whose state before was not read: nothing is guessed.
    if (aparato != "voicemeeter" && es_desconocido(cambio)) co_return fallo(NO_SE_ANTES);
    if (aparato == "luz") co_return co_await luz(std::move(cambio), entorno);
    if (aparato == "goxlr") co_return co_await goxlr_paso(std::move(cambio), entorno);
    if (aparato == "voicemeeter") co_return co_await voicemeeter_paso(std::move(cambio), entorno);
    if (aparato == "voicemeeter_deshacer") co_return co_await voicemeeter_deshacer(std::move(cambio), entorno);
    // Only "streamlabs" can get this far, thanks to the check of names at the top. A new device
    // needs both its name there and a branch above, or its change would land here.
    co_return co_await streamlabs_deshacer(std::move(cambio));
}

}  // namespace agente::aparatos
