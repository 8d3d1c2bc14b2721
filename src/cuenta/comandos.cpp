/*
 * Serves the account and server commands by forwarding them to the cloud. registrar ties names to
 * handlers; each handler builds a path and an optional JSON body, normalising or checking the
 * arguments that need it. From there two routes exist: reenviar answers the cloud's JSON
 * unchanged, and con_direccion answers only an address taken from it. Both turn an error into a
 * rejection, and no handler keeps state between calls.
 */
#include "cuenta/comandos.hpp"

#include "cuenta/cuenta.hpp"
#include "nube/peticion.hpp"

namespace cuenta {

using nlohmann::json;

// Declared ahead because the handlers below call it and its definition comes after them. It sits
// outside the unnamed namespace since the crecer commands use it too.
QCoro::Task<lib::Respuesta> reenviar(std::string ruta, std::optional<json> cuerpo);

namespace {

// For requests whose answer holds an address to open. direccion_de_respuesta takes it out of the
// JSON or gives an error, which is answered like a failed request, so the front end gets a checked
// address or none. solo_discord is true for servidores_meter and false for entrar.
QCoro::Task<lib::Respuesta> con_direccion(std::string ruta, json cuerpo, bool solo_discord) {
    std::optional<json> c = std::move(cuerpo);
    auto r = co_await nube::peticion(std::move(ruta), std::move(c));
    if (!r) co_return lib::rechazo(r.error());
    auto url = direccion_de_respuesta(*r, solo_discord);
    if (!url) co_return lib::rechazo(url.error());
    co_return lib::Respuesta(json(*url));
}

QCoro::Task<lib::Respuesta> estado(lib::Llamada) {
    std::string ruta = "/api/beta/login/estado";
    // No value means no body at all, which differs from the empty object that salir and eliminar
    // send.
    std::optional<json> c = std::nullopt;
    co_return co_await reenviar(std::move(ruta), std::move(c));
}

QCoro::Task<lib::Respuesta> entrar(lib::Llamada ll) {
    json cuerpo = json::object();
    cuerpo["proveedor"] = proveedor_normalizado(ll.texto("proveedor"));
    cuerpo["lang"] = idioma_normalizado(ll.texto_opcional("idioma"));
    std::string ruta = "/api/beta/login/iniciar";
    co_return co_await con_direccion(std::move(ruta), std::move(cuerpo), false);
}

QCoro::Task<lib::Respuesta> quitar(lib::Llamada ll) {
    json cuerpo = json::object();
    cuerpo["proveedor"] = proveedor_normalizado(ll.texto("proveedor"));
    std::string ruta = "/api/beta/login/quitar";
    std::optional<json> c = std::move(cuerpo);
    co_return co_await reenviar(std::move(ruta), std::move(c));
}

QCoro::Task<lib::Respuesta> salir(lib::Llamada) {
    std::string ruta = "/api/beta/login/salir";
    std::optional<json> c = json::object();
    co_return co_await reenviar(std::move(ruta), std::move(c));
}

QCoro::Task<lib::Respuesta> eliminar(lib::Llamada) {
    std::string ruta = "/api/beta/cuenta/borrar";
    std::optional<json> c = json::object();
    co_return co_await reenviar(std::move(ruta), std::move(c));
}

QCoro::Task<lib::Respuesta> servidores(lib::Llamada) {
    std::string ruta = "/api/beta/servidores";
    std::optional<json> c = std::nullopt;
    co_return co_await reenviar(std::move(ruta), std::move(c));
}

QCoro::Task<lib::Respuesta> servidores_meter(lib::Llamada ll) {
    json cuerpo = json::object();
    cuerpo["lang"] = idioma_normalizado(ll.texto_opcional("idioma"));
    auto canal = canal_normalizado(ll.texto_opcional("canal"));
    // When canal_normalizado gives no value the channel is sent as null, so the key is in the body
    // either way.
    cuerpo["canal"] = canal ? json(*canal) : json(nullptr);
    std::string ruta = "/api/beta/servidores/iniciar";
    co_return co_await con_direccion(std::move(ruta), std::move(cuerpo), true);
}

QCoro::Task<lib::Respuesta> servidores_quitar(lib::Llamada ll) {
    const std::string id = ll.texto("id");
    // Checked before anything is sent, so an id that fails costs no request.
    if (!id_servidor_valido(id)) co_return lib::rechazo(kServidorInvalido);
    json cuerpo = json::object();
    cuerpo["id"] = id;
    std::string ruta = "/api/beta/servidores/quitar";
    std::optional<json> c = std::move(cuerpo);
    co_return co_await reenviar(std::move(ruta), std::move(c));
}

}  // namespace

// The arguments of the awaited call are named first: GCC 12 mishandles
// temporaries inside a co_await expression.
QCoro::Task<lib::Respuesta> reenviar(std::string ruta, std::optional<json> cuerpo) {
    // Both parameters are taken by value, so the coroutine frame owns them and they do not depend
    // on the caller's variables while the request is pending.
    auto r = co_await nube::peticion(std::move(ruta), std::move(cuerpo));
    if (!r) co_return lib::rechazo(r.error());
    co_return lib::Respuesta(std::move(r).valor());
}

// Every command sends one request and answers the cloud's JSON as it came,
// or its error text; the two that start an authorisation answer the checked
// address as a JSON string, which the front end opens in the browser.
void registrar(lib::Tabla& tabla) {
    using L = lib::Lector;
    // Argument names must match what each handler asks of its Llamada; TextoOpcional marks those
    // read with texto_opcional, which may be absent.
    tabla.agregar(lib::asincrono("david_cuenta_estado", {}, &estado));
    tabla.agregar(lib::asincrono("david_cuenta_entrar", {{"proveedor", L::Texto}, {"idioma", L::TextoOpcional}}, &entrar));
    tabla.agregar(lib::asincrono("david_cuenta_quitar", {{"proveedor", L::Texto}}, &quitar));
    tabla.agregar(lib::asincrono("david_cuenta_salir", {}, &salir));
    tabla.agregar(lib::asincrono("david_cuenta_eliminar", {}, &eliminar));
    tabla.agregar(lib::asincrono("david_servidores", {}, &servidores));
    tabla.agregar(lib::asincrono("david_servidores_meter", {{"idioma", L::TextoOpcional}, {"canal", L::TextoOpcional}},
                                 &servidores_meter));
    tabla.agregar(lib::asincrono("david_servidores_quitar", {{"id", L::Texto}}, &servidores_quitar));
}

}  // namespace cuenta
