#include "agente/mod/comandos.hpp"

#include "agente/plan/clips.hpp"
#include "agente/plan/estado.hpp"
#include "agente/plan/deshacer.hpp"
#include "agente/plan/interrumpidos.hpp"
#include "agente/mod/ajustes_pc.hpp"
#include "agente/mod/arreglo_rapido.hpp"
#include "agente/mod/ejecutar_plan.hpp"
#include "agente/pc/ayudantes.hpp"
#include "chat/deshacer.hpp"
#include "obs/acciones/historial.hpp"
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
    co_return lib::en_orden(plan::resultado_en_json(*r));
}

QCoro::Task<lib::Respuesta> david_deshacer_plan(lib::Llamada l) {
    auto estado = l.estados ? l.estados->de<obs::EstadoObs>() : nullptr;
    const std::string archivo = l.texto("archivo");
    auto r = co_await plan::deshacer_plan(std::move(estado), archivo, l.texto_opcional("palabra"), {},
                                          l.texto_opcional("confirmarAjeno"));
    if (!r.ok() && r.error() == obs::respaldo::aviso_ajeno(archivo)) {
        co_return obs::respaldo::confirmar_ajeno(archivo, r.error());
    }
    if (!r.ok()) co_return lib::rechazo(r.error());
    co_return nlohmann::json::parse(obs::respaldo::resultado_en_json(*r).dump());
}

QCoro::Task<lib::Respuesta> david_arreglo_rapido(lib::Llamada l) {
    auto estado = l.estados ? l.estados->de<obs::EstadoObs>() : nullptr;
    auto r = co_await arreglo_rapido(std::move(estado), l.texto("tipo"));
    if (!r.ok()) co_return lib::rechazo(r.error());
    co_return lib::en_orden(plan::resultado_en_json(*r));
}

// The plan that switches the replay buffer on in OBS's settings, kept pending
// like a plan the conversation showed, so its card runs it.
QCoro::Task<lib::Respuesta> david_plan_clips(lib::Llamada l) {
    auto estado = l.estados ? l.estados->de<obs::EstadoObs>() : nullptr;
    auto agente = l.estados ? l.estados->de<EstadoAgente>() : nullptr;
    bool conectado = false;
    if (estado) {
        auto conexion = co_await estado->conexion->tomar();
        conectado = conexion->has_value();
    }
    auto plan = plan::plan_activar_clips(conectado);
    if (!plan.ok()) co_return lib::rechazo(plan.error());
    if (agente) {
        auto g = co_await agente->cerrojo_planes.tomar();
        agente->planes.insert_or_assign(plan->id, *plan);
    }
    co_return nlohmann::json::parse(plan::plan_en_json(*plan).dump());
}

// sistema_ajustes {} → [{accion, titulo, estado, activado, valor, admin}]
lib::Respuesta sistema_ajustes(const lib::Llamada&) { return lib::en_orden(ajustes_en_json(leer_ajustes())); }

// sistema_inicio {} → [{nombre, activado, deMaquina}]
lib::Respuesta sistema_inicio(const lib::Llamada&) {
    // Without Windows there is no start-up list: david's own registry store
    // is not Windows, and an entry there starts nothing.
    if (!hay_windows()) return lib::rechazo(std::string(kSinWindows));
    return lib::en_orden(inicio_en_json(pc::programas_de_inicio()));
}

QCoro::Task<lib::Respuesta> sistema_cambiar_ajuste(lib::Llamada l) {
    auto estado = l.estados ? l.estados->de<obs::EstadoObs>() : nullptr;
    auto r = co_await cambiar_ajuste(std::move(estado), l.texto("accion"), l.valor("argumentos"));
    if (!r.ok()) co_return lib::rechazo(r.error());
    co_return lib::en_orden(plan::resultado_en_json(*r));
}

lib::Comando en_carril(lib::Comando c) {
    c.en_carril = true;
    return c;
}

}  // namespace

// Contracts:
//   david_ejecutar_plan {id, palabra?} → {hechos, total, entradas, deshacer,
//     reiniciar, motivo, aviso, palabraDeshacer}; fails with "Ese plan ya no está: pídemelo
//     otra vez." when the plan is not pending (run already, or running now).
//     A refusal before the first step (typed word, OBS, snapshot, a step the
//     program cannot carry out yet) is `motivo`, and the plan stays pending.
//     Emits "david-plan" {plan, paso, estado, detalle} before and after each
//     step. `aviso` is set when the journal could not be written;
//     `palabraDeshacer` is the word its undo will ask for ("terminar" when
//     undoing it removes something from OBS), or null.
//   david_deshacer_plan {archivo, palabra?, confirmarAjeno?} → {pasos: [{que,
//     ok, detalle}], aplicados, fallidos}, or {tipo: "confirmarAjeno",
//     archivo, aviso} for a journal without david's tag that confirmarAjeno
//     does not name; fails with "Ese plan no es válido." for a name that is
//     not a journal's, "No encuentro ese plan. Puede que se haya borrado.",
//     the refusal of a plan already undone or being undone, of OBS not
//     connected, or of the typed word missing when the undo removes something
//     (chat::textos::FALTA_PALABRA_DESHACER). A failed undo can be tried
//     again: it does only what did not go back.
//   david_arreglo_rapido {tipo} → the answer of david_ejecutar_plan for the
//     one-step quick fix of `tipo` ("micro_satura", "micro_mudo", "frames"),
//     built from OBS as it is now and run at once (nothing stays pending);
//     fails with the builder's text (OBS not connected, an unknown kind, no
//     microphone, a microphone not muted or whose level OBS does not give,
//     Advanced output mode, a bitrate that would not go down).
//   david_plan_clips {} → the plan {id, titulo, pasos, palabra, creado} that
//     switches the replay buffer on in OBS's settings (profile, restart, the
//     buffer on), pending for david_ejecutar_plan; fails with "david no está
//     conectado a OBS todavía".
//   sistema_ajustes {} → the PC tab's Windows settings as they stand:
//     [{accion, titulo, estado, activado (bool or null), valor (the power
//     plan's key, the microphone's percentage, or null), admin}]; a setting
//     that could not be read says «No lo pude leer». Waits on powercfg and
//     PowerShell: on the worker lane.
//   sistema_inicio {} → [{nombre, activado, deMaquina}], the programs that
//     start with Windows, the user's first; kSinWindows where there is none.
//   sistema_cambiar_ajuste {accion, argumentos} → the answer of
//     david_ejecutar_plan for a plan of that one PC step (its journal in
//     `deshacer`, taken back by david_deshacer_plan). Only the tab's settings
//     and `inicio`; fails with the step's own refusal, with "Desde aquí sólo
//     se cambian los ajustes de Windows…" for another action, or while
//     another change runs, or where there is no Windows (kSinWindowsCambiar).
void registrar(lib::Tabla& tabla, lib::Estados& estados) {
    estados.instalar<obs::EstadoObs>();
    estados.instalar<EstadoAgente>();
    // A receipt that names a plan journal is undone by the plan undo.
    chat::fijar_deshacer_plan(
        [](std::string archivo, std::shared_ptr<obs::EstadoObs> estado, std::optional<std::string> palabra,
           std::optional<std::string> confirmado) {
            return plan::deshacer_plan(std::move(estado), std::move(archivo), std::move(palabra), {},
                                       std::move(confirmado));
        });
    // A plan's undo, like every other, lists what it changes before it runs.
    chat::fijar_previa_plan([](std::string archivo, std::shared_ptr<obs::EstadoObs> estado) {
        return plan::previa_deshacer_plan(std::move(archivo), std::move(estado));
    });
    // The warning of an older snapshot's undo names a plan only when the
    // snapshot really takes something of it back.
    chat::fijar_plan_vuelve_con_respaldo([](std::string_view archivo) { return plan::vuelve_con_respaldo(archivo); });
    // A plan the program never saw to its end gets its line, and its undo,
    // once the history is looked at.
    obs::acciones::historial::fijar_antes_de_listar(
        [](const std::filesystem::path& carpeta) { plan::anotar_interrumpidos(carpeta); });
    using L = lib::Lector;
    tabla.agregar(lib::asincrono("david_ejecutar_plan", {{"id", L::Texto}, {"palabra", L::TextoOpcional}},
                                 &david_ejecutar_plan, {"EstadoObs", "EstadoAgente"}));
    tabla.agregar(lib::asincrono("david_deshacer_plan",
                                 {{"archivo", L::Texto}, {"palabra", L::TextoOpcional}, {"confirmarAjeno", L::TextoOpcional}},
                                 &david_deshacer_plan, {"EstadoObs"}));
    tabla.agregar(lib::asincrono("david_arreglo_rapido", {{"tipo", L::Texto}}, &david_arreglo_rapido, {"EstadoObs"}));
    tabla.agregar(lib::asincrono("david_plan_clips", {}, &david_plan_clips, {"EstadoObs", "EstadoAgente"}));
    tabla.agregar(en_carril(lib::sincrono("sistema_ajustes", {}, sistema_ajustes)));
    tabla.agregar(en_carril(lib::sincrono("sistema_inicio", {}, sistema_inicio)));
    tabla.agregar(lib::asincrono("sistema_cambiar_ajuste", {{"accion", L::Texto}, {"argumentos", L::Objeto}},
                                 &sistema_cambiar_ajuste, {"EstadoObs"}));
}

}  // namespace agente::mod
