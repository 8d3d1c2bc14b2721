#include "estudio/comandos.hpp"

#include "estudio/a_medida/puerta.hpp"
#include "estudio/disenos/comandos.hpp"
#include "estudio/elgato/luces.hpp"
#include "estudio/goxlr/goxlr.hpp"
#include "estudio/voicemeeter/cambios.hpp"
#include "estudio/voicemeeter/estado.hpp"
#include "json/escritor.hpp"
#include "json/lector.hpp"
#include "lib/ajustes_deck.hpp"
#include "plataforma/datos.hpp"
#include "streamlabs/sondeo.hpp"

namespace estudio {

namespace {

using L = lib::Lector;

std::optional<std::string> validar_luz(const nlohmann::json& v) {
    auto r = json::desde<elgato::Luz>(v);
    if (!r) return r.error();
    return std::nullopt;
}

lib::Respuesta luces_o_error(const lib::Resultado<std::vector<elgato::Luz>>& r) {
    if (!r) return lib::rechazo(r.error());
    return nlohmann::json(elgato::luces_en_json(*r));
}

// elgato_leer {direccion} → [Luz] as the light reports it, or the client's text.
QCoro::Task<lib::Respuesta> elgato_leer(lib::Llamada l) {
    std::string direccion = l.texto("direccion");
    auto r = co_await elgato::leer_luces(std::move(direccion));
    co_return luces_o_error(r);
}

// elgato_luz_planes {} → the address of the light plans use, or null.
QCoro::Task<lib::Respuesta> elgato_luz_planes(lib::Llamada) {
    auto a = lib::leer_ajustes_deck(lib::ruta_ajustes_deck());
    co_return a.luz ? lib::Respuesta(nlohmann::json(*a.luz)) : lib::Respuesta(nlohmann::json(nullptr));
}

// elgato_usar_en_planes {direccion} → the address as kept (the checked host),
// for plans to reach; only an address on the local network.
QCoro::Task<lib::Respuesta> elgato_usar_en_planes(lib::Llamada l) {
    auto host = elgato::direccion_luz(l.texto("direccion"));
    if (!host) co_return lib::rechazo(host.error());
    auto ruta = plataforma::preparar_datos("streamdeck.json");
    if (!ruta) co_return lib::rechazo(ruta.error());
    auto hecho = lib::guardar_luz_deck(*ruta, *host);
    if (!hecho) co_return lib::rechazo(hecho.error());
    co_return lib::Respuesta(nlohmann::json(*host));
}

// elgato_poner {direccion, luz} → [Luz] as the light reports it after the
// change (not what was sent), or the client's text.
QCoro::Task<lib::Respuesta> elgato_poner(lib::Llamada l) {
    auto luz = json::desde<elgato::Luz>(l.valor("luz"));
    if (!luz) co_return lib::rechazo(luz.error());
    std::string direccion = l.texto("direccion");
    auto r = co_await elgato::poner_luces(std::move(direccion), *luz);
    co_return luces_o_error(r);
}

std::optional<std::string> validar_cambio_goxlr(const nlohmann::json& v) {
    auto r = goxlr::leer_cambio(v);
    if (!r) return r.error();
    return std::nullopt;
}

// goxlr_estado {} → {mezcladores, perfiles} read afresh from the GoXLR Utility.
QCoro::Task<lib::Respuesta> goxlr_estado(lib::Llamada) {
    auto r = co_await goxlr::leer_estado();
    if (!r) co_return lib::rechazo(r.error());
    co_return nlohmann::json(goxlr::estado_en_json(*r));
}

// goxlr_aplicar {cambio} → {titulo, antes, despues, verificado}; a read-back
// that differs is an answer with verificado false, not an error.
QCoro::Task<lib::Respuesta> goxlr_aplicar(lib::Llamada l) {
    auto cambio = goxlr::leer_cambio(l.valor("cambio"));
    if (!cambio) co_return lib::rechazo(cambio.error());
    auto r = co_await goxlr::aplicar(std::move(cambio).valor());
    if (!r) co_return lib::rechazo(r.error());
    co_return nlohmann::json(goxlr::recibo_en_json(*r));
}

namespace vm = estudio::voicemeeter;

std::optional<std::string> validar_cambio_vm(const nlohmann::json& v) {
    auto r = vm::leer_cambio(v);
    if (!r) return r.error();
    return std::nullopt;
}

lib::Respuesta json_o_error(lib::Resultado<nlohmann::json> r) {
    if (!r) return lib::rechazo(r.error());
    return std::move(r).valor();
}

// voicemeeter_estado {} → EstadoVm (every strip and bus), or the text of the
// load, the edition or the first read that failed.
QCoro::Task<lib::Respuesta> voicemeeter_estado(lib::Llamada) {
    auto r = co_await vm::estado_voicemeeter();
    co_return json_o_error(std::move(r));
}

// voicemeeter_aplicar {cambio} → ReciboVm (value before, read back, verificado).
QCoro::Task<lib::Respuesta> voicemeeter_aplicar(lib::Llamada l) {
    auto cambio = vm::leer_cambio(l.valor("cambio"));
    if (!cambio) co_return lib::rechazo(cambio.error());
    vm::Trabajo trabajo = [c = *cambio](const voicemeeter_dll::DllVoicemeeter& dll) -> lib::Resultado<nlohmann::json> {
        auto r = vm::aplicar(dll, c);
        if (!r) return lib::falla(r.error());
        return nlohmann::json(vm::recibo_en_json(*r));
    };
    auto r = co_await vm::con_voicemeeter(std::move(trabajo));
    co_return json_o_error(std::move(r));
}

// voicemeeter_deshacer {parametro, antes} → the new ReciboVm of putting
// `antes` back into `parametro`.
QCoro::Task<lib::Respuesta> voicemeeter_deshacer(lib::Llamada l) {
    vm::ReciboVm recibo;
    recibo.parametro = l.texto("parametro");
    recibo.antes = l.numero_f32("antes");
    vm::Trabajo trabajo = [recibo](const voicemeeter_dll::DllVoicemeeter& dll) -> lib::Resultado<nlohmann::json> {
        auto r = vm::deshacer(dll, recibo);
        if (!r) return lib::falla(r.error());
        return nlohmann::json(vm::recibo_en_json(*r));
    };
    auto r = co_await vm::con_voicemeeter(std::move(trabajo));
    co_return json_o_error(std::move(r));
}

// streamlabs_estado {} → {abierto}: whether Streamlabs Desktop's pipe opens
// now (one try, nothing asked). Why it did not is the system's own wording,
// not for the screen.
QCoro::Task<lib::Respuesta> streamlabs_estado(lib::Llamada) {
    auto s = co_await streamlabs::sondear();
    nlohmann::ordered_json o;
    o["abierto"] = s.abierto;
    co_return lib::en_orden(o);
}

}  // namespace

void registrar(lib::Tabla& tabla) {
    // The design writers reach the saved made-to-measure kit through this door.
    a_medida::instalar_puerta();
    disenos::registrar(tabla);
    tabla.agregar(lib::asincrono("elgato_leer", {{"direccion", L::Texto}}, elgato_leer));
    tabla.agregar(lib::asincrono("elgato_poner", {{"direccion", L::Texto}, {"luz", L::Estructura, validar_luz}},
                                 elgato_poner));
    tabla.agregar(lib::asincrono("elgato_luz_planes", {}, elgato_luz_planes));
    tabla.agregar(lib::asincrono("elgato_usar_en_planes", {{"direccion", L::Texto}}, elgato_usar_en_planes));
    tabla.agregar(lib::asincrono("goxlr_estado", {}, goxlr_estado));
    tabla.agregar(lib::asincrono("goxlr_aplicar", {{"cambio", L::Estructura, validar_cambio_goxlr}}, goxlr_aplicar));
    tabla.agregar(lib::asincrono("voicemeeter_estado", {}, voicemeeter_estado));
    tabla.agregar(lib::asincrono("voicemeeter_aplicar", {{"cambio", L::Estructura, validar_cambio_vm}},
                                 voicemeeter_aplicar));
    tabla.agregar(lib::asincrono("voicemeeter_deshacer", {{"parametro", L::Texto}, {"antes", L::NumeroF32}},
                                 voicemeeter_deshacer));
    tabla.agregar(lib::asincrono("streamlabs_estado", {}, streamlabs_estado));
}

}  // namespace estudio
