#include "agente/comandos.hpp"

#include <string_view>
#include <vector>

#include "agente/conversar.hpp"
#include "agente/plan/estado.hpp"
#include "json/lector.hpp"
#include "obs/estado.hpp"

namespace agente {

namespace {

// One earlier message as the front end sends it; other members are skipped.
struct VueltaLeida {
    static constexpr std::string_view nombre_json = "Vuelta";
    std::string de;
    std::string texto;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("de", r.de);
        v.requerido("texto", r.texto);
    }
};

std::optional<std::string> validar_historial(const nlohmann::json& v) {
    auto r = json::desde<std::vector<VueltaLeida>>(v);
    if (!r) return r.error();
    return std::nullopt;
}

QCoro::Task<lib::Respuesta> david_conversar(lib::Llamada l) {
    std::vector<Vuelta> historial;
    if (auto leidas = json::desde<std::vector<VueltaLeida>>(l.valor("historial")))
        for (auto& v : *leidas) historial.push_back({std::move(v.de), std::move(v.texto)});
    auto turno = conversar(l.estados->de<obs::EstadoObs>(), l.estados->de<EstadoAgente>(), std::move(historial),
                           l.texto("mensaje"));
    auto r = co_await std::move(turno);
    if (!r.ok()) co_return lib::rechazo(r.error());
    co_return nlohmann::json(*r);
}

}  // namespace

// david_conversar {historial: [{de, texto}], mensaje} → with the cloud AI,
//   {tipo: "agente", texto, plan, miradas, apuntado, modelo, consumo, tiempos,
//   contexto, permiso, chequeo} (plan, permiso and chequeo null when absent);
//   without it {tipo: "clasica", respuesta: the Eleccion of david_decidir}.
//   Fails with the model request's text when a request of the turn fails.
//   Never changes OBS: a plan it shows runs only through david_ejecutar_plan.
void registrar(lib::Tabla& tabla, lib::Estados& estados) {
    estados.instalar<obs::EstadoObs>();
    estados.instalar<EstadoAgente>();
    using L = lib::Lector;
    tabla.agregar(lib::asincrono("david_conversar",
                                 {{"historial", L::Estructura, validar_historial}, {"mensaje", L::Texto}},
                                 &david_conversar, {"EstadoObs", "EstadoAgente"}));
}

}  // namespace agente
