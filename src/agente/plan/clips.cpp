/*
 * Writes the plan as four raw steps and hands them to validar_plan, with a context that names the
 * compilers: compilar_obs for the two profile settings and reinicio for the restart. The order
 * carries the meaning: both settings are stored before OBS restarts and reads them, and the buffer
 * is started only afterwards.
 */
#include "agente/plan/clips.hpp"

#include "agente/plan/pasos_obs.hpp"
#include "agente/plan/validar.hpp"

namespace agente::plan {

namespace {

// The value travels as text even for a switch or a number ("true", "30"), since
// SetProfileParameter takes strings.
PasoCrudo perfil(std::string que, std::string nombre, std::string valor) {
    PasoCrudo p;
    p.que = std::move(que);
    p.tipo = "obs";
    p.peticion = "SetProfileParameter";
    p.datos = {{"parameterCategory", "SimpleOutput"}, {"parameterName", std::move(nombre)}, {"parameterValue", std::move(valor)}};
    return p;
}

// The one PC step this plan holds; the program's own, not the model's.
lib::Resultado<Paso> reinicio(const PasoCrudo& crudo, std::size_t, Trabajo&, const Contexto&) {
    // Any other action fails here, so a plan compiled through this function holds no PC step but
    // the restart.
    if (crudo.accion != "reiniciar_obs") return lib::falla(std::string("paso de PC desconocido"));
    Paso p;
    p.que = crudo.que;
    p.accion.que = accion::Pc{"reiniciar_obs", nlohmann::json::object()};
    p.riesgo = Riesgo::cambia;
    p.agente = "base";
    // A restart leaves no earlier state to put back, so the step carries no undo.
    p.reversible = false;
    return p;
}

}  // namespace

lib::Resultado<Plan> plan_activar_clips(bool obs_conectado) {
    if (!obs_conectado) return lib::falla(std::string("david no está conectado a OBS todavía"));
    PasoCrudo reiniciar;
    reiniciar.que = "Reiniciar OBS para que lea el ajuste (se reconecta solo; no se puede emitiendo ni grabando)";
    reiniciar.tipo = "pc";
    reiniciar.accion = "reiniciar_obs";
    PasoCrudo encender;
    encender.que = "Encender la repetición instantánea";
    encender.tipo = "david";
    encender.accion = "obs.activar_clips";
    const std::vector<PasoCrudo> pasos = {
        perfil("Habilitar el búfer de repetición en tu perfil", "RecRB", "true"),
        perfil("Que guarde los últimos 30 segundos", "RecRBTime", "30"),
        std::move(reiniciar),
        std::move(encender),
    };
    Contexto c;
    c.obs_conectado = true;
    c.obs = &compilar_obs;
    c.pc = &reinicio;
    return validar_plan("Habilitar los clips", pasos, c);
}

}  // namespace agente::plan
