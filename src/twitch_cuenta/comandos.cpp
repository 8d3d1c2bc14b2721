#include "twitch_cuenta/comandos.hpp"

#include "twitch_cuenta/desconectar.hpp"
#include "twitch_cuenta/dispositivo.hpp"
#include "twitch_cuenta/sesion.hpp"

namespace twitch_cuenta {

namespace {

using L = lib::Lector;

// twitch_estado {} → {"clientId","clientIdDeFabrica","cuenta","aviso"}.
lib::Respuesta twitch_estado(const lib::Llamada&) { return lib::en_orden(estado_a_json(leer_estado())); }

// twitch_guardar_client_id {clientId} → the status with the Client ID as saved
// (trimmed, lowered); or the check's text, or the system's words when the
// file cannot be written. A stored session keeps its own Client ID.
lib::Respuesta twitch_guardar_client_id(const lib::Llamada& l) {
    auto r = guardar_client_id(l.texto("clientId"));
    if (!r.ok()) return lib::rechazo(r.error());
    return lib::en_orden(estado_a_json(leer_estado()));
}

// twitch_quitar_client_id {} → the status without the saved Client ID; or
// the system's words when its file stays.
lib::Respuesta twitch_quitar_client_id(const lib::Llamada&) {
    auto r = quitar_client_id();
    if (!r.ok()) return lib::rechazo(r.error());
    return lib::en_orden(estado_a_json(leer_estado()));
}

// twitch_conectar {} → {"codigoUsuario","url","caducaEnS"}; the outcome comes
// later as the event david://twitch. Errors: no Client ID, Twitch unreachable
// or refusing the Client ID, an odd answer (an address not on Twitch's site
// included).
QCoro::Task<lib::Respuesta> twitch_conectar(lib::Llamada) {
    auto r = co_await conectar();
    if (!r.ok()) co_return lib::rechazo(r.error());
    co_return lib::en_orden(std::move(r).valor());
}

// twitch_desconectar {} → the status (normally without an account); its
// `aviso` says when Twitch did not confirm the withdrawal of the tokens.
QCoro::Task<lib::Respuesta> twitch_desconectar(lib::Llamada) {
    auto e = co_await desconectar();
    co_return lib::en_orden(estado_a_json(e));
}

}  // namespace

void registrar(lib::Tabla& tabla) {
    tabla.agregar(lib::sincrono("twitch_estado", {}, twitch_estado));
    tabla.agregar(lib::sincrono("twitch_guardar_client_id", {{"clientId", L::Texto}}, twitch_guardar_client_id));
    tabla.agregar(lib::sincrono("twitch_quitar_client_id", {}, twitch_quitar_client_id));
    tabla.agregar(lib::asincrono("twitch_conectar", {}, twitch_conectar));
    tabla.agregar(lib::asincrono("twitch_desconectar", {}, twitch_desconectar));
}

}  // namespace twitch_cuenta
