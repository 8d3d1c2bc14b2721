/*
 * Connects the command table to the deck functions: each handler picks the shared states it needs
 * out of the call, awaits the matching deck function and turns its result into a reply.
 * Registration installs both states first and then lists, for each asynchronous command, the
 * states it works on.
 */
#include "obs/deck/comandos.hpp"

#include "obs/deck/deck.hpp"
#include "obs/estado.hpp"
#include "streamdeck/plugin.hpp"

namespace obs::deck {

namespace {

using L = lib::Lector;

lib::Respuesta respuesta(lib::Resultado<nlohmann::ordered_json> r) {
    if (!r) return lib::rechazo(r.error());
    return lib::en_orden(std::move(r).valor());
}

std::shared_ptr<EstadoDeck> deck_de(const lib::Llamada& l) { return l.estados ? l.estados->de<EstadoDeck>() : nullptr; }
// Without an EstadoObs the caller gets a fresh connection object of its own, not a null pointer.
std::shared_ptr<ConexionCompartida> obs_de(const lib::Llamada& l) {
    auto e = l.estados ? l.estados->de<EstadoObs>() : nullptr;
    return e ? e->conexion : std::make_shared<ConexionCompartida>();
}

// The call is taken by value so that the coroutine owns it while suspended; the handlers below do
// the same.
QCoro::Task<lib::Respuesta> streamdeck_estado(lib::Llamada l) {
    co_return respuesta(co_await deck_estado(deck_de(l)));
}
QCoro::Task<lib::Respuesta> streamdeck_encender(lib::Llamada l) {
    co_return respuesta(co_await deck_encender(obs_de(l), deck_de(l)));
}
QCoro::Task<lib::Respuesta> streamdeck_apagar(lib::Llamada l) {
    co_return respuesta(co_await deck_apagar(deck_de(l)));
}
QCoro::Task<lib::Respuesta> streamdeck_nuevo_token(lib::Llamada l) {
    co_return respuesta(co_await deck_nuevo_token(obs_de(l), deck_de(l)));
}
QCoro::Task<lib::Respuesta> streamdeck_ver_token(lib::Llamada l) {
    co_return respuesta(co_await deck_ver_token(deck_de(l)));
}
QCoro::Task<lib::Respuesta> streamdeck_guardar_luz(lib::Llamada l) {
    co_return respuesta(co_await deck_guardar_luz(deck_de(l), l.texto_opcional("direccion")));
}

// Registered as synchronous and without states, because it awaits nothing and touches neither the
// deck nor the connection.
lib::Respuesta streamdeck_instalar_plugin(const lib::Llamada&) {
    auto r = streamdeck::instalar_plugin();
    if (!r) return lib::rechazo(r.error());
    nlohmann::ordered_json j;
    j["carpeta"] = r->carpeta.string();
    j["aviso"] = r->aviso;
    return lib::en_orden(std::move(j));
}

}  // namespace

void registrar(lib::Tabla& tabla, lib::Estados& estados) {
    estados.instalar<EstadoObs>();
    estados.instalar<EstadoDeck>();
    const std::vector<std::string> DECK = {"EstadoDeck"};
    // Switching on and renewing the token need both states, because either may start a channel
    // whose key presses act through the OBS connection.
    const std::vector<std::string> AMBOS = {"EstadoObs", "EstadoDeck"};
    tabla.agregar(lib::asincrono("streamdeck_estado", {}, &streamdeck_estado, DECK));
    tabla.agregar(lib::asincrono("streamdeck_encender", {}, &streamdeck_encender, AMBOS));
    tabla.agregar(lib::asincrono("streamdeck_apagar", {}, &streamdeck_apagar, DECK));
    tabla.agregar(lib::asincrono("streamdeck_nuevo_token", {}, &streamdeck_nuevo_token, AMBOS));
    tabla.agregar(lib::asincrono("streamdeck_ver_token", {}, &streamdeck_ver_token, DECK));
    // The address is optional: leaving it out, or sending only blanks, clears the saved light.
    tabla.agregar(lib::asincrono("streamdeck_guardar_luz", {{"direccion", L::TextoOpcional}}, &streamdeck_guardar_luz,
                                 DECK));
    tabla.agregar(lib::sincrono("streamdeck_instalar_plugin", {}, &streamdeck_instalar_plugin));
}

}  // namespace obs::deck
