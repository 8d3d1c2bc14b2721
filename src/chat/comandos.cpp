#include "chat/comandos.hpp"

#include "chat/decidir.hpp"
#include "obs/estado.hpp"

namespace chat {

namespace {

QCoro::Task<lib::Respuesta> david_decidir(lib::Llamada l) {
    std::string mensaje = l.texto("mensaje");
    auto estado = l.estados ? l.estados->de<obs::EstadoObs>() : nullptr;
    const ContextoObs contexto = co_await contexto_obs(std::move(estado));
    co_return nlohmann::json(eleccion_en_json(decidir(mensaje, contexto)));
}

}  // namespace

// Contract:
//   david_decidir {mensaje} → the Eleccion: {tipo: "plan", accion, titulo,
//     agente, razon, argumentos, confirmacion, efecto, reversible,
//     ejecutable: false, pasos} or {tipo: "negativa", mensaje, enCambio:
//     [{accion, titulo}], pasos}. Never an error of its own: an OBS that
//     cannot be read within 2 seconds, a refusal and a failed argument check
//     are all told inside the answer. Changes nothing in OBS.
void registrar(lib::Tabla& tabla, lib::Estados& estados) {
    estados.instalar<obs::EstadoObs>();
    tabla.agregar(lib::asincrono("david_decidir", {{"mensaje", lib::Lector::Texto}}, &david_decidir, {"EstadoObs"}));
}

}  // namespace chat
