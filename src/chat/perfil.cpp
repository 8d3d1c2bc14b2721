#include "chat/perfil.hpp"

#include <chrono>
#include <functional>
#include <vector>

#include "chat/decidir.hpp"
#include "lib/base/cerrojo.hpp"
#include "obs/estado.hpp"
#include "obs/leer.hpp"
#include "obs/peticion.hpp"
#include "plataforma/reloj.hpp"

namespace chat {

bool arranca_con_perfil(std::string_view accion) {
    return accion == "obs.iniciar_emision" || accion == "obs.iniciar_grabacion";
}

QCoro::Task<std::optional<std::string>> perfil_en_obs(std::shared_ptr<obs::EstadoObs> estado) {
    if (!estado) co_return std::nullopt;
    auto reloj = estado->reloj;
    const auto limite = reloj->monotono() + LIMITE_CONTEXTO;
    lib::CerrojoAsync::Armar armar = [reloj, limite](std::function<void()> aviso) {
        return std::shared_ptr<void>(reloj->alarma(limite, std::move(aviso)));
    };
    auto espera = estado->conexion->tomar_hasta(std::move(armar));
    auto acceso = co_await std::move(espera);
    if (!acceso || !(*acceso)->has_value()) co_return std::nullopt;
    obs::ClienteObs& cliente = ***acceso;
    if (cliente.cerrada()) co_return std::nullopt;
    const auto queda = std::chrono::duration_cast<std::chrono::milliseconds>(limite - reloj->monotono());
    if (queda.count() <= 0) co_return std::nullopt;
    std::vector<obs::protocolo::PeticionLote> peticiones(1);
    peticiones[0].tipo = "GetProfileList";
    auto lote = co_await obs::protocolo::lote(cliente, std::move(peticiones), queda);
    acceso->soltar();
    if (!lote.ok() || lote->size() != 1 || !(*lote)[0].ok()) co_return std::nullopt;
    auto nombre = obs::leer::texto(*(*lote)[0], "currentProfileName");
    if (!nombre || nombre->empty()) co_return std::nullopt;
    co_return nombre;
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

QCoro::Task<void> con_perfil(Eleccion* eleccion, std::shared_ptr<obs::EstadoObs> estado) {
    auto* plan = std::get_if<Plan>(eleccion);
    if (!plan || !arranca_con_perfil(plan->accion)) co_return;
    const auto perfil = co_await perfil_en_obs(std::move(estado));
    nombrar_perfil(*plan, perfil);
}

}  // namespace chat
