#pragma once
// The alerts engine: while it runs, the Twitch chat reader and the follower
// listener offer alerts to a 64-place queue, and the alert loop shows them
// one by one on the alerts layer, over an OBS session of its own (never the
// main connection), telling the page about each with `david://alerta`.
//
// The engine's slot holds its stop handle and the channel it runs for. Each
// run has its own identity: an ending loop empties the slot only while it
// still holds its own run, so an old run that ends late never switches off a
// newer one.

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lib/base/resultado.hpp"
#include "obs/alertas/cola.hpp"
#include "obs/alertas/tipos.hpp"
#include "obs/cliente.hpp"
#include "obs/estado.hpp"
#include "obs/parada.hpp"

namespace obs::mod {

struct EstadoAlertas {
    // Extra: the normalised channel name the engine runs for.
    Ranura<std::string> ranura;

    // How the producers start, each given its sending end of the queue; they
    // end by themselves once the queue is closed. Set when the commands
    // register (the Twitch readers); tests bring their own. A producer that
    // is not set simply lets its sending end go.
    std::function<void(std::string canal, alertas::EmisorAlertas emisor)> lanzar_chat;
    std::function<void(alertas::EmisorAlertas emisor)> lanzar_seguidores;
};

inline constexpr std::string_view SIN_OBS_PREVIO = "Conéctame con OBS primero: toca la píldora de OBS arriba.";

// "«<canal>» no es un nombre de canal de Twitch: …", quoting what was sent.
std::string canal_no_valido(std::string_view canal);

// Starts the engine for `canal`; answers the channel it runs for (the running
// one, unchanged, when it already runs) or the error text.
QCoro::Task<lib::Resultado<std::string>> encender(std::shared_ptr<EstadoObs> obs, std::shared_ptr<EstadoAlertas> estado,
                                                   std::string canal);

// The running engine's channel, or nothing when it is off.
QCoro::Task<std::optional<std::string>> estado_alertas(std::shared_ptr<EstadoAlertas> estado);

// Takes the engine out of its slot and tells its loop to stop; does not wait.
QCoro::Task<void> apagar(std::shared_ptr<EstadoAlertas> estado);

// The alert loop of run `corrida`: shows each alert, reports it, and at the
// stop (or the queue's end) closes the queue and its OBS session, empties the
// slot if it still holds this run, and reports `apagado`.
QCoro::Task<void> bucle_alertas(ClienteObs cliente, Escucha parada, alertas::ReceptorAlertas receptor,
                                std::shared_ptr<EstadoAlertas> estado, Ranura<std::string>::Corrida corrida);

// The test alert: the sample of `tipo` in the user's language, shown at once
// over the main connection. Nothing is emitted or recorded.
QCoro::Task<lib::Resultado<void>> probar_alerta(std::shared_ptr<EstadoObs> obs, alertas::TipoAlerta tipo, bool ingles);

}  // namespace obs::mod
