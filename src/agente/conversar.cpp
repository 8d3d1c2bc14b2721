/*
 * Answers one message of the user as a single JSON object whose "tipo" tells the two forms apart.
 * conversar first lets the sign-up run, then looks for provider settings: with them it runs an
 * agent turn and respuesta_agente writes the result; without them chat::decidir chooses by rules.
 * A turn that fails is returned as a failure and does not fall back to the rules.
 */
#include "agente/conversar.hpp"

#include "agente/proveedor/ajustes.hpp"
#include "chat/decidir.hpp"
#include "chat/eleccion.hpp"
#include "chat/leer.hpp"
#include "nube/alta.hpp"
#include "obs/estado.hpp"

namespace agente {

// ordered_json keeps keys in insertion order, so the order of these assignments is the order of
// the output. Moving a line moves its key.
nlohmann::ordered_json respuesta_agente(const ResultadoTurno& r) {
    using O = nlohmann::ordered_json;
    O o;
    o["tipo"] = "agente";
    o["texto"] = r.texto;
    // The key is written even without a plan. O(nullptr) gives both branches of the conditional
    // the same type.
    o["plan"] = r.plan ? plan::plan_en_json(*r.plan) : O(nullptr);
    O miradas = O::array();
    for (const auto& m : r.miradas) {
        O x;
        x["titulo"] = m.titulo;
        x["detalle"] = m.detalle;
        x["ok"] = m.ok;
        x["ms"] = m.ms;
        miradas.push_back(std::move(x));
    }
    o["miradas"] = std::move(miradas);
    o["apuntado"] = r.apuntado;
    o["modelo"] = r.modelo;
    O consumo;
    consumo["entrada"] = r.consumo.entrada;
    consumo["salida"] = r.consumo.salida;
    consumo["cache"] = r.consumo.cache;
    consumo["escrito"] = r.consumo.escrito;
    consumo["escrito1h"] = r.consumo.escrito1h;
    consumo["dolares"] = r.consumo.dolares;
    consumo["estimado"] = r.consumo.estimado;
    o["consumo"] = std::move(consumo);
    O tiempos;
    tiempos["verObs"] = r.tiempos.ver_obs;
    tiempos["modelo"] = r.tiempos.modelo;
    tiempos["total"] = r.tiempos.total;
    o["tiempos"] = std::move(tiempos);
    o["contexto"] = r.contexto;
    if (r.permiso) {
        O p;
        p["id"] = r.permiso->id;
        O lecturas = O::array();
        for (const auto& l : r.permiso->lecturas) {
            O x;
            x["id"] = l.id;
            x["es"] = l.es;
            x["en"] = l.en;
            lecturas.push_back(std::move(x));
        }
        p["lecturas"] = std::move(lecturas);
        o["permiso"] = std::move(p);
    } else {
        o["permiso"] = nullptr;
    }
    o["chequeo"] = r.chequeo ? obs::chequeo::escribir_chequeo(*r.chequeo) : O(nullptr);
    return o;
}

// The parameters are taken by value because the coroutine suspends: its frame then owns them,
// whatever the caller does with its own copies.
QCoro::Task<lib::Resultado<nlohmann::ordered_json>> conversar(std::shared_ptr<obs::EstadoObs> obs,
                                                             std::shared_ptr<EstadoAgente> agente,
                                                             std::vector<Vuelta> historial, std::string mensaje) {
    // A failed sign-up is not this message's problem: without settings the
    // rule-based answer still comes.
    (void)co_await nube::asegurar_alta();
    // Asked after the sign-up has finished, so the settings are looked up as they stand then.
    if (auto ajustes = proveedor::config()) {
        // The arguments can be moved away because this branch always returns; the rule-based path
        // below uses them only when it was not entered.
        EntradaTurno e{std::move(historial), std::move(mensaje), std::move(obs), std::move(agente), std::move(*ajustes)};
        auto r = co_await turno(std::move(e));
        if (!r.ok()) co_return lib::falla(r.error());
        co_return respuesta_agente(*r);
    }
    const auto contexto = co_await chat::contexto_para(obs, mensaje);
    const chat::Eleccion eleccion = chat::decidir(mensaje, contexto);
    nlohmann::ordered_json o;
    o["tipo"] = "clasica";
    o["respuesta"] = chat::eleccion_en_json(eleccion);
    // An action that only looks is answered at once, and the answer is kept
    // with the conversation: a card that only named it would be a dead end.
    if (const auto* plan = std::get_if<chat::Plan>(&eleccion); plan && plan->efecto == "lee") {
        // `plan` points into `eleccion`, which lives in the coroutine's frame and so outlasts the
        // wait below. Any choice other than a "lee" plan gets no "informe" key.
        nlohmann::json argumentos = nlohmann::json::object();
        for (const auto& [clave, valor] : plan->argumentos) argumentos[clave] = valor;
        const chat::Informe informe = co_await chat::leer(std::string(plan->accion), std::move(argumentos), obs);
        o["informe"] = chat::informe_en_json(informe);
    }
    co_return o;
}

}  // namespace agente
