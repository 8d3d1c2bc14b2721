/*
 * Turns front-end calls into cloud requests. registrar binds each command name and its argument
 * types to a handler; the handler shapes the arguments into a JSON body, cutting some texts and
 * capping the usage times, and passes path and body to cuenta::reenviar, whose answer it returns
 * as it came. The two handlers that only read send no body.
 */
#include "crecer/comandos.hpp"

#include <algorithm>
#include <cstdint>

#include "cuenta/comandos.hpp"
#include "lib/base/utf8.hpp"

namespace crecer {

namespace {

using nlohmann::json;

// An absent text becomes JSON null, so the key stays in the body; an empty one stays an empty
// string.
json texto_o_nulo(const std::optional<std::string>& texto, std::size_t maximo) {
    if (!texto) return nullptr;
    return std::string(lib::utf8::primeros(*texto, maximo));
}

QCoro::Task<lib::Respuesta> avisos(lib::Llamada) {
    // Path and body are named locals for the reason given at cuenta::reenviar; the other handlers
    // do the same.
    std::string ruta = "/api/beta/avisos";
    std::optional<json> c = std::nullopt;
    co_return co_await cuenta::reenviar(std::move(ruta), std::move(c));
}

QCoro::Task<lib::Respuesta> aviso_evento(lib::Llamada ll) {
    json cuerpo = json::object();
    cuerpo["id"] = ll.texto("id");
    cuerpo["tipo"] = ll.texto("tipo");
    std::string ruta = "/api/beta/avisos/evento";
    std::optional<json> c = std::move(cuerpo);
    co_return co_await cuenta::reenviar(std::move(ruta), std::move(c));
}

QCoro::Task<lib::Respuesta> cuestionario_leer(lib::Llamada) {
    std::string ruta = "/api/beta/cuestionario";
    std::optional<json> c = std::nullopt;
    co_return co_await cuenta::reenviar(std::move(ruta), std::move(c));
}

QCoro::Task<lib::Respuesta> cuestionario_guardar(lib::Llamada ll) {
    const json& respuestas = ll.valor("respuestas");
    json cuerpo = json::object();
    // The body holds exactly these five keys: others in respuestas are dropped, and a missing one,
    // or a respuestas that is not an object, gives null. From {"canal": "x", "otro": 1} come canal
    // "x" and four nulls.
    for (const char* clave : {"canal", "seguidores", "juego", "de_streamlabs", "recomendado_por"}) {
        json valor = nullptr;
        if (respuestas.is_object()) {
            auto it = respuestas.find(clave);
            if (it != respuestas.end()) valor = *it;
        }
        cuerpo[clave] = std::move(valor);
    }
    std::string ruta = "/api/beta/cuestionario";
    std::optional<json> c = std::move(cuerpo);
    co_return co_await cuenta::reenviar(std::move(ruta), std::move(c));
}

QCoro::Task<lib::Respuesta> uso_app(lib::Llamada ll) {
    // Foreground time cannot exceed open time, so it is capped by the value already capped at 900:
    // 1200 and 1000 give 900 and 900, while 600 and 700 give 600 and 600.
    const std::uint32_t abierta = std::min<std::uint32_t>(ll.u32("abiertaS"), 900);
    const std::uint32_t primer_plano = std::min<std::uint32_t>(ll.u32("primerPlanoS"), abierta);
    json cuerpo = json::object();
    cuerpo["sesion"] = ll.texto("sesion");
    cuerpo["abierta_s"] = abierta;
    cuerpo["primer_plano_s"] = primer_plano;
    std::string ruta = "/api/beta/uso-app";
    std::optional<json> c = std::move(cuerpo);
    co_return co_await cuenta::reenviar(std::move(ruta), std::move(c));
}

QCoro::Task<lib::Respuesta> reportar(lib::Llamada ll) {
    json cuerpo = json::object();
    cuerpo["motivo"] = ll.texto("motivo");
    // The free texts have separate limits, applied before sending; motivo goes uncut.
    cuerpo["respuesta"] = std::string(lib::utf8::primeros(ll.texto("respuesta"), 6000));
    cuerpo["pedido"] = texto_o_nulo(ll.texto_opcional("pedido"), 2000);
    cuerpo["comentario"] = texto_o_nulo(ll.texto_opcional("comentario"), 500);
    cuerpo["version"] = DAVID_VERSION;
    std::string ruta = "/api/beta/reporte";
    std::optional<json> c = std::move(cuerpo);
    co_return co_await cuenta::reenviar(std::move(ruta), std::move(c));
}

}  // namespace

void registrar(lib::Tabla& tabla) {
    using L = lib::Lector;
    // The argument names here are the ones the handlers read from ll, so both change together. The
    // body uses its own spelling: abiertaS leaves as abierta_s.
    tabla.agregar(lib::asincrono("david_avisos", {}, &avisos));
    tabla.agregar(lib::asincrono("david_aviso_evento", {{"id", L::Texto}, {"tipo", L::Texto}}, &aviso_evento));
    tabla.agregar(lib::asincrono("david_cuestionario_leer", {}, &cuestionario_leer));
    tabla.agregar(lib::asincrono("david_cuestionario_guardar", {{"respuestas", L::ValorJson}}, &cuestionario_guardar));
    tabla.agregar(lib::asincrono("david_uso_app", {{"sesion", L::Texto}, {"abiertaS", L::U32}, {"primerPlanoS", L::U32}},
                                 &uso_app));
    tabla.agregar(lib::asincrono("david_reportar",
                                 {{"motivo", L::Texto},
                                  {"respuesta", L::Texto},
                                  {"pedido", L::TextoOpcional},
                                  {"comentario", L::TextoOpcional}},
                                 &reportar));
}

}  // namespace crecer
