#include "agente/mod/comandos.hpp"

#include "agente/plan/estado.hpp"
#include "agente/plan/deshacer.hpp"
#include "agente/mod/ejecutar_plan.hpp"
#include "chat/deshacer.hpp"
#include "obs/estado.hpp"
#include "obs/respaldo/comandos.hpp"
#include "obs/respaldo/firma.hpp"

namespace agente::mod {

namespace {

QCoro::Task<lib::Respuesta> david_ejecutar_plan(lib::Llamada l) {
    auto estado = l.estados ? l.estados->de<obs::EstadoObs>() : nullptr;
    auto agente = l.estados ? l.estados->de<EstadoAgente>() : nullptr;
    auto r = co_await ejecutar_plan(std::move(estado), std::move(agente), l.texto("id"), l.texto_opcional("palabra"));
    if (!r.ok()) co_return lib::rechazo(r.error());
    co_return nlohmann::json::parse(plan::resultado_ejecucion(*r));
}

QCoro::Task<lib::Respuesta> david_deshacer_plan(lib::Llamada l) {
    auto estado = l.estados ? l.estados->de<obs::EstadoObs>() : nullptr;
    const std::string archivo = l.texto("archivo");
    auto r = co_await plan::deshacer_plan(std::move(estado), archivo, {}, l.texto_opcional("confirmarAjeno"));
    if (!r.ok() && r.error() == obs::respaldo::aviso_ajeno(archivo)) {
        co_return obs::respaldo::confirmar_ajeno(archivo, r.error());
    }
    if (!r.ok()) co_return lib::rechazo(r.error());
    co_return nlohmann::json::parse(obs::respaldo::resultado_en_json(*r).dump());
}

}  // namespace

// Contracts:
//   david_ejecutar_plan {id, palabra?} → {hechos, total, entradas, deshacer,
//     reiniciar, motivo, aviso}; fails with "Ese plan ya no está: pídemelo
//     otra vez." when the plan is not pending (run already, or running now).
//     A refusal before the first step (typed word, OBS, snapshot, a step the
//     program cannot carry out yet) is `motivo`, and the plan stays pending.
//     Emits "david-plan" {plan, paso, estado, detalle} before and after each
//     step. `aviso` is set when the journal could not be written.
//   david_deshacer_plan {archivo, confirmarAjeno?} → {pasos: [{que, ok,
//     detalle}], aplicados, fallidos}, or {tipo: "confirmarAjeno", archivo,
//     aviso} for a journal without david's tag that confirmarAjeno does not
//     name; fails with "Ese plan no es válido." for a name that is not a
//     journal's, "No encuentro ese plan. Puede que se haya borrado.", the
//     refusal of a plan already undone, or of OBS not connected.
void registrar(lib::Tabla& tabla, lib::Estados& estados) {
    estados.instalar<obs::EstadoObs>();
    estados.instalar<EstadoAgente>();
    // A receipt that names a plan journal is undone by the plan undo.
    chat::fijar_deshacer_plan(
        [](std::string archivo, std::shared_ptr<obs::EstadoObs> estado, std::optional<std::string> confirmado) {
            return plan::deshacer_plan(std::move(estado), std::move(archivo), {}, std::move(confirmado));
        });
    using L = lib::Lector;
    tabla.agregar(lib::asincrono("david_ejecutar_plan", {{"id", L::Texto}, {"palabra", L::TextoOpcional}},
                                 &david_ejecutar_plan, {"EstadoObs", "EstadoAgente"}));
    tabla.agregar(lib::asincrono("david_deshacer_plan", {{"archivo", L::Texto}, {"confirmarAjeno", L::TextoOpcional}},
                                 &david_deshacer_plan, {"EstadoObs"}));
}

}  // namespace agente::mod
