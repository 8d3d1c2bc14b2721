/*
 * Tells the user which OBS profile a stream or recording start will use, and withdraws a stream
 * start that has nowhere to send to. con_perfil drives it: for such a plan it reads OBS once
 * through leer_perfil, adds a sentence to the plan's reason, then lets sin_servicio turn the plan
 * into a refusal. Whatever could not be read stays an empty optional, which changes the wording
 * but never blocks the start.
 */
#include "chat/perfil.hpp"

#include <chrono>
#include <functional>
#include <vector>

#include "chat/decidir.hpp"
#include "lib/base/cerrojo.hpp"
#include "obs/estado.hpp"
#include "obs/leer.hpp"
#include "obs/peticion.hpp"
#include "obs/servicio_emision.hpp"
#include "plataforma/reloj.hpp"

namespace chat {

bool arranca_con_perfil(std::string_view accion) {
    return accion == "obs.iniciar_emision" || accion == "obs.iniciar_grabacion";
}

// The wait for the lock and the batch share one deadline, fixed on entry. Each way out returns
// what was read so far, so a caller cannot tell a missing connection from a slow one.
QCoro::Task<PerfilEnObs> leer_perfil(std::shared_ptr<obs::EstadoObs> estado, bool con_servicio) {
    PerfilEnObs p;
    if (!estado) co_return p;
    auto reloj = estado->reloj;
    const auto limite = reloj->monotono() + LIMITE_CONTEXTO;
    lib::CerrojoAsync::Armar armar = [reloj, limite](std::function<void()> aviso) {
        return std::shared_ptr<void>(reloj->alarma(limite, std::move(aviso)));
    };
    auto espera = estado->conexion->tomar_hasta(std::move(armar));
    auto acceso = co_await std::move(espera);
    if (!acceso || !(*acceso)->has_value()) co_return p;
    obs::ClienteObs& cliente = ***acceso;
    if (cliente.cerrada()) co_return p;
    // The batch gets only what the wait for the lock left over: of a 1000 ms limit with 400 ms
    // spent waiting, 600 ms remain.
    const auto queda = std::chrono::duration_cast<std::chrono::milliseconds>(limite - reloj->monotono());
    if (queda.count() <= 0) co_return p;
    std::vector<obs::protocolo::PeticionLote> peticiones(1);
    peticiones[0].tipo = "GetProfileList";
    if (con_servicio) peticiones.push_back(obs::pedido_servicio_emision());
    auto lote = co_await obs::protocolo::lote(cliente, std::move(peticiones), queda);
    // The answers are already held here, so the lock goes back before they are parsed; `cliente`
    // must not be used past this point.
    acceso->soltar();
    if (!lote.ok() || lote->empty()) co_return p;
    if ((*lote)[0].ok()) {
        auto nombre = obs::leer::texto(*(*lote)[0], "currentProfileName");
        if (nombre && !nombre->empty()) p.nombre = std::move(nombre);
    }
    if (con_servicio && lote->size() == 2 && (*lote)[1].ok()) {
        p.servicio = obs::leer_servicio_emision(*(*lote)[1]);
        // The answer holds the key: only whether it is there stays.
        *(*lote)[1] = nullptr;
    }
    co_return p;
}

QCoro::Task<std::optional<std::string>> perfil_en_obs(std::shared_ptr<obs::EstadoObs> estado) {
    auto p = co_await leer_perfil(std::move(estado), false);
    co_return p.nombre;
}

void nombrar_perfil(Plan& plan, const std::optional<std::string>& perfil) {
    if (!arranca_con_perfil(plan.accion)) return;
    const bool emite = plan.accion == "obs.iniciar_emision";
    std::string t;
    if (perfil) {
        t = (emite ? "Emite con el perfil «" : "Graba con el perfil «") + *perfil + "» de OBS" +
            (emite ? ": a su servidor, con su clave." : ": en su carpeta de grabaciones.");
    } else {
        t = std::string("No pude leer qué perfil tiene OBS puesto: ") +
            (emite ? "emite con el que tenga, a su servidor." : "graba con el que tenga, en su carpeta.");
    }
    plan.razon = plan.razon.empty() ? t : plan.razon + " " + t;
}

void sin_servicio(Eleccion& eleccion, const PerfilEnObs& perfil) {
    auto* plan = std::get_if<Plan>(&eleccion);
    if (!plan || plan->accion != "obs.iniciar_emision" || !perfil.servicio) return;
    auto falta = obs::falta_para_emitir(*perfil.servicio, perfil.nombre.value_or(""));
    // An unread service or a complete one leaves the plan as it is. The assignment below destroys
    // the Plan that `plan` points to, so its steps are moved out while the refusal is being built.
    if (!falta) return;
    // Nothing to start with: the card says where to set it, and offers no start.
    eleccion = Negativa{std::move(*falta), {}, std::move(plan->pasos)};
}

// The caller must keep `eleccion` alive and unchanged while this waits, because `plan` points
// inside it.
QCoro::Task<void> con_perfil(Eleccion* eleccion, std::shared_ptr<obs::EstadoObs> estado) {
    auto* plan = std::get_if<Plan>(eleccion);
    if (!plan || !arranca_con_perfil(plan->accion)) co_return;
    const auto perfil = co_await leer_perfil(std::move(estado), plan->accion == "obs.iniciar_emision");
    // The reason is written first: after sin_servicio `plan` may no longer point to anything.
    nombrar_perfil(*plan, perfil.nombre);
    sin_servicio(*eleccion, perfil);
}

}  // namespace chat
