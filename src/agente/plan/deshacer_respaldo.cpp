// The run's snapshot in an undo: whether putting it back takes back
// something the plan did, and once it is put back, what OBS shows of it and
// what OBS has not let go.

#include "agente/plan/deshacer.hpp"

#include "agente/plan/deshacer_interno.hpp"

#include <variant>

#include "chat/deshacer.hpp"
#include "obs/canal.hpp"
#include "obs/puerta_unica.hpp"
#include "obs/respaldo/captura.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "obs/respaldo/diferencias.hpp"

namespace agente::plan {

namespace deshacer_interno {

// Captures OBS afresh and compares it with `objetivo`, giving back a single step. Its ok is true
// only when the capture worked and no difference came out, so an OBS that cannot be read counts as
// a failure and is not taken for restored.
QCoro::Task<PasoRestauracion> leer_lo_devuelto(obs::ClienteObs& cliente, obs::respaldo::Instantanea objetivo) {
    constexpr std::string_view QUE = "Comprobar en OBS lo devuelto";
    auto canal = obs::canal_de(cliente);
    auto ahora = co_await obs::respaldo::capturar(*canal, obs::respaldo::ahora_unix());
    if (!ahora.ok()) co_return PasoRestauracion{std::string(QUE), false, std::string("no pude leer OBS")};
    const auto falta = obs::respaldo::diferencias(*ahora, objetivo);
    // Only the first difference is named: with three left, the step tells of one, and the other
    // two show up only in a later check.
    if (!falta.empty()) co_return PasoRestauracion{std::string(QUE), false, "todavía falta: " + falta.front()};
    co_return PasoRestauracion{std::string(QUE), true, std::nullopt};
}

// Gathers the inputs and scenes whose removal was journalled with the SIN_SOLTAR prefix, waits on
// them together, and returns one failed step for each that OBS still holds. An empty list means
// there was nothing to report. `con_foto` holds indexes into the journal's entries.
QCoro::Task<std::vector<PasoRestauracion>> aun_sin_soltar(obs::ClienteObs& cliente, const Diario& diario,
                                                          const std::vector<std::size_t>& con_foto) {
    std::vector<obs::Ida> idas;
    for (std::size_t i : con_foto) {
        // The range check must stay first: it keeps an index past the last entry from being read.
        if (i >= diario.entradas.size() || !diario.entradas[i].detalle.starts_with(obs::SIN_SOLTAR)) continue;
        const Paso* paso = paso_de_entrada(diario, i);
        const auto* o = paso ? std::get_if<accion::Obs>(&paso->accion.que) : nullptr;
        if (!o || (o->peticion != "RemoveInput" && o->peticion != "RemoveScene")) continue;
        if (auto ida = obs::ida_de(o->datos); ida && !ida->nombre.empty()) idas.push_back(std::move(*ida));
    }
    std::vector<PasoRestauracion> fallos;
    // With nothing to wait for, OBS is not asked at all.
    if (idas.empty()) co_return fallos;
    auto canal = obs::canal_de(cliente);
    const auto quedan = co_await obs::esperar_que_suelte(*canal, std::move(idas));
    for (const auto& q : quedan)
        fallos.push_back({"Volver a poner «" + q.nombre + "»", false,
                          "OBS aún no ha soltado «" + q.nombre +
                              "», que quitó este plan, así que no lo puedo volver a poner: si estaba dentro de un "
                              "grupo en una escena fuera del aire, OBS lo suelta cuando esa escena sale al aire, y "
                              "no deja volver a meter nada en un grupo desde fuera"});
    co_return fallos;
}

}  // namespace deshacer_interno

namespace {

// Whether a snapshot holds what this request changes, so putting one back
// undoes it: not what it creates (a restore removes nothing), not outputs
// started or stopped, not the profile beyond the stream's bitrate, not which
// profile or collection is in use.
bool en_la_instantanea(const std::string& peticion, const nlohmann::json& datos) {
    for (std::string_view fuera : {"Create", "Duplicate", "Start", "Stop", "Toggle", "Pause", "Resume", "Save", "Trigger"})
        if (peticion.starts_with(fuera)) return false;
    // Must be decided before the general rule below. An absent key reads as null, which equals
    // neither text, so SimpleOutput with VBitrate gives true and a request lacking either key
    // gives false. `value` throws on anything but an object, hence the check before it.
    if (peticion == "SetProfileParameter")
        return datos.is_object() && datos.value("parameterCategory", nlohmann::json()) == "SimpleOutput" &&
               datos.value("parameterName", nlohmann::json()) == "VBitrate";
    // Whatever no rule above turned away counts as held by the snapshot, so a new kind of request
    // that a restore does not cover has to be excluded here.
    return obs::puerta_unica::cambio_de(peticion) == obs::puerta_unica::Cambio::ninguno &&
           peticion != "SetStreamServiceSettings" && peticion != "SetRecordDirectory";
}

}  // namespace

// Entry i is matched with step i of the plan, up to the shorter of the two lists, and the first
// match settles the answer.
bool vuelve_con_respaldo(const Diario& diario) {
    for (std::size_t i = 0; i < diario.entradas.size() && i < diario.plan.pasos.size(); ++i) {
        const Entrada& e = diario.entradas[i];
        if (!e.ok) continue;
        const auto& que = diario.plan.pasos[i].accion.que;
        if (const auto* o = std::get_if<accion::Obs>(&que); o && e.inversoObs) {
            // A `completo` inverse counts whatever the request was; one made of stored requests
            // counts only if the snapshot holds what the step changed.
            if (e.inversoObs->tipo == Inverso::Tipo::completo) return true;
            if (e.inversoObs->tipo == Inverso::Tipo::peticiones && en_la_instantanea(o->peticion, o->datos)) return true;
        }
        if (std::holds_alternative<accion::David>(que) && e.respaldoDavid) {
            const auto c = chat::camino_de(*e.respaldoDavid);
            if (c == chat::Camino::respaldo || c == chat::Camino::disenos) return true;
        }
    }
    return false;
}

// False also covers a missing backups folder and a journal that cannot be opened without
// confirmation, so it does not prove that the plan left the snapshot unneeded.
bool vuelve_con_respaldo(std::string_view archivo) {
    auto carpeta = obs::respaldo::carpeta_respaldos();
    if (!carpeta.ok()) return false;
    auto diario = abrir_diario(*carpeta, archivo);
    return diario.ok() && vuelve_con_respaldo(*diario);
}

}  // namespace agente::plan
