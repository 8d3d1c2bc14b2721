#include "crecer/comandos.hpp"

#include <algorithm>
#include <cstdint>

#include "crecer/sello.hpp"
#include "cuenta/comandos.hpp"
#include "lib/base/utf8.hpp"
#include "obs/error.hpp"

namespace crecer {

namespace {

using nlohmann::json;

json texto_o_nulo(const std::optional<std::string>& texto, std::size_t maximo) {
    if (!texto) return nullptr;
    return std::string(lib::utf8::primeros(*texto, maximo));
}

QCoro::Task<lib::Respuesta> avisos(lib::Llamada) {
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

QCoro::Task<lib::Respuesta> anuncio_evento(lib::Llamada ll) {
    json cuerpo = json::object();
    cuerpo["version"] = ll.texto("version");
    cuerpo["evento"] = ll.texto("evento");
    const auto boton = ll.texto_opcional("boton");
    cuerpo["boton"] = boton ? json(*boton) : json(nullptr);
    std::string ruta = "/api/beta/anuncios/evento";
    std::optional<json> c = std::move(cuerpo);
    co_return co_await cuenta::reenviar(std::move(ruta), std::move(c));
}

QCoro::Task<lib::Respuesta> sello(lib::Llamada llamada) {
    auto obs = llamada.estados ? llamada.estados->de<obs::EstadoObs>() : nullptr;
    if (!obs) co_return lib::rechazo(std::string(obs::textos::NO_CONECTADO));
    std::optional<std::string> formato = llamada.texto_opcional("formato");
    auto hecho = co_await anadir_sello(std::move(obs), std::move(formato));
    if (!hecho) co_return lib::rechazo(hecho.error());
    co_return lib::Respuesta(nlohmann::json(*hecho));
}


QCoro::Task<lib::Respuesta> cuestionario_leer(lib::Llamada) {
    std::string ruta = "/api/beta/cuestionario";
    std::optional<json> c = std::nullopt;
    co_return co_await cuenta::reenviar(std::move(ruta), std::move(c));
}

QCoro::Task<lib::Respuesta> cuestionario_guardar(lib::Llamada ll) {
    const json& respuestas = ll.valor("respuestas");
    json cuerpo = json::object();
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
    tabla.agregar(lib::asincrono("david_anuncio_evento", {{"version", L::Texto}, {"evento", L::Texto}, {"boton", L::TextoOpcional}},
                                 &anuncio_evento));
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

void registrar_sello(lib::Tabla& tabla, lib::Estados& estados) {
    estados.instalar<obs::EstadoObs>();
    tabla.agregar(lib::asincrono("david_sello_anadir", {{"formato", lib::Lector::TextoOpcional}}, &sello, {"EstadoObs"}));
}

}  // namespace crecer
