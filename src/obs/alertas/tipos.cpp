/*
 * Converts alert kinds, alerts and engine events to JSON, reads kinds back, and hands events to
 * the page. emitir starts from evento_json, which picks the shape by the event's type and uses
 * alerta_json for a handled alert.
 */
#include "obs/alertas/tipos.hpp"

#include "json/variantes.hpp"
#include "lib/eventos.hpp"

namespace obs::alertas {

namespace {

// Merges several lambdas into one callable, from whose overloads std::visit picks by the event's
// type; an alternative that no lambda accepts does not compile.
template <class... F>
struct Visitante : F... {
    using F::operator()...;
};
template <class... F>
Visitante(F...) -> Visitante<F...>;

}  // namespace

std::string_view texto_tipo(TipoAlerta tipo) { return json::texto_de(tipo); }

void escribir_tipo_alerta(TipoAlerta tipo, nlohmann::ordered_json& destino) { destino = std::string(texto_tipo(tipo)); }

lib::Resultado<TipoAlerta, std::string> leer_tipo_alerta(const nlohmann::json& valor) {
    return json::leer_variante<TipoAlerta>(valor);
}

std::optional<std::string> validar_tipo_alerta(const nlohmann::json& valor) {
    auto r = leer_tipo_alerta(valor);
    if (r) return std::nullopt;
    return r.error();
}

nlohmann::ordered_json alerta_json(const Alerta& alerta) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    // The kind goes in first because ordered_json keeps insertion order.
    escribir_tipo_alerta(alerta.tipo, j["tipo"]);
    j["quien"] = alerta.quien;
    j["detalle"] = alerta.detalle;
    return j;
}

nlohmann::ordered_json evento_json(const EventoAlerta& evento) {
    using nlohmann::ordered_json;
    return std::visit(Visitante{
                          [](const Conectado& c) { return ordered_json{{"tipo", "conectado"}, {"canal", c.canal}}; },
                          [](const Caido& c) {
                              ordered_json j{{"tipo", "caido"}, {"motivo", c.motivo}};
                              // Zero stands for a delay that was not given, so the member is left
                              // out instead of being sent as 0.
                              if (c.reintentoMs > 0) j["reintentoMs"] = c.reintentoMs;
                              return j;
                          },
                          [](const Manejada& m) {
                              ordered_json j = ordered_json::object();
                              j["tipo"] = "alerta";
                              j["alerta"] = alerta_json(m.alerta);
                              j["mostrada"] = m.mostrada;
                              // The member is present even when there is no error, as null.
                              j["error"] = m.error ? ordered_json(*m.error) : ordered_json(nullptr);
                              return j;
                          },
                          [](const Apagado&) { return ordered_json{{"tipo", "apagado"}}; },
                      },
                      evento);
}

void emitir(const EventoAlerta& evento) {
    // Texts from viewers may be any bytes: replace what is not UTF-8 rather
    // than fail the whole event.
    auto texto = evento_json(evento).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    // The last argument turns exceptions off: text that did not parse would give a discarded value
    // instead of throwing.
    lib::emitir(EVENTO, nlohmann::json::parse(texto, nullptr, false));
}

}  // namespace obs::alertas
