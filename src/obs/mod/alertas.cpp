/*
 * Claims a slot, opens an OBS session and launches a detached loop that shows queued alerts until
 * it is stopped. `encender` builds the queue, gives its sending ends to the producers and its
 * receiving end to `bucle_alertas`. The slot ties the calls together: starting, asking and ending
 * look at it under its lock, and stopping goes through it. `probar_alerta` stands apart and
 * touches neither slot nor queue.
 */
#include "obs/mod/alertas.hpp"

#include "chat/ejemplo_alerta.hpp"
#include "lib/panico.hpp"
#include "lib/redactor.hpp"
#include "obs/alertas/capa.hpp"
#include "obs/montaje/widgets.hpp"
#include "obs/peticion.hpp"

namespace obs::mod {

using alertas::Alerta;

namespace {

// The engine's own session, subscribed to no event at all: the loop only
// sends requests, and OBS's events would only fill the session's ring.
QCoro::Task<ResultadoObs<ClienteObs>> abrir_sesion(UltimaConexion destino, std::shared_ptr<plataforma::Reloj> reloj) {
    if (destino.contrasena) lib::recordar_secreto(*destino.contrasena);
    auto abriendo = cliente::abrir(destino.url, std::move(reloj));
    auto abierto = co_await std::move(abriendo);
    if (!abierto) co_return abierto;
    ClienteObs sesion = std::move(abierto).valor();
    auto saludando = protocolo::identificarse(std::uint64_t{0}, sesion, destino.contrasena);
    auto saludo = co_await std::move(saludando);
    if (!saludo) co_return lib::Falla<ErrorObs>{saludo.error()};
    co_return sesion;
}

}  // namespace

std::string canal_no_valido(std::string_view canal) {
    return "«" + std::string(canal) + "» no es un nombre de canal de Twitch: sólo letras, números y _, de 3 a 25.";
}

QCoro::Task<lib::Resultado<std::string>> encender(std::shared_ptr<EstadoObs> obs, std::shared_ptr<EstadoAlertas> estado,
                                                   std::string canal_pedido) {
    // The normalised name is what the slot stores, the chat reader gets and the caller is
    // answered; the refusal quotes the text as it was sent.
    auto canal = montaje::canal_normalizado(canal_pedido);
    if (!canal) co_return lib::falla(canal_no_valido(canal_pedido));

    {
        // A running engine answers here, before the last connection is looked at. The lock is let
        // go at the end of the block, so the slot must be checked again before it is filled.
        auto guardia = co_await estado->ranura.cerrojo().tomar();
        if (const auto* actual = estado->ranura.extra()) co_return *actual;
    }
    std::optional<UltimaConexion> ultima;
    {
        auto acceso = co_await obs->ultima_conexion->tomar();
        ultima = *acceso;
    }
    if (!ultima) co_return lib::falla(std::string(SIN_OBS_PREVIO));

    // The slot is taken before the OBS session opens, so a second start that
    // comes meanwhile answers this channel instead of starting another engine;
    // a failed opening lets go of it again (only of this run).
    std::optional<std::pair<Escucha, Ranura<std::string>::Corrida>> lleno;
    {
        // Check and fill share one hold of the lock: of two starts that both found the slot empty
        // above, the second finds the first one's channel here.
        auto guardia = co_await estado->ranura.cerrojo().tomar();
        if (const auto* actual = estado->ranura.extra()) co_return *actual;
        lleno = estado->ranura.llenar(*canal);
    }
    auto [escucha, corrida] = std::move(*lleno);

    auto abriendo = abrir_sesion(*ultima, obs->reloj);
    auto cliente = co_await std::move(abriendo);
    if (!cliente) {
        estado->ranura.soltar_si_es(corrida);
        co_return lib::falla(cliente.error().mensaje);
    }

    auto cola = alertas::nueva_cola();
    // The producers start only once the session is open, so a failed opening leaves no reader
    // running.
    if (estado->lanzar_chat) estado->lanzar_chat(*canal, std::move(cola.chat));
    if (estado->lanzar_seguidores) estado->lanzar_seguidores(std::move(cola.seguidores));
    lib::lanzar(bucle_alertas(std::move(cliente).valor(), std::move(escucha), std::move(cola.receptor), estado, corrida));
    co_return *canal;
}

QCoro::Task<std::optional<std::string>> estado_alertas(std::shared_ptr<EstadoAlertas> estado) {
    auto guardia = co_await estado->ranura.cerrojo().tomar();
    if (const auto* canal = estado->ranura.extra()) co_return *canal;
    co_return std::nullopt;
}

QCoro::Task<void> apagar(std::shared_ptr<EstadoAlertas> estado) { co_await estado->ranura.apagar(); }

QCoro::Task<void> bucle_alertas(ClienteObs cliente, Escucha parada, alertas::ReceptorAlertas receptor,
                                std::shared_ptr<EstadoAlertas> estado, Ranura<std::string>::Corrida corrida) {
    for (;;) {
        // Waits for an alert or the stop, whichever `siguiente` reports; a result that holds no
        // `Alerta` ends the loop.
        alertas::Siguiente siguiente = co_await receptor.siguiente(parada);
        auto* alerta = std::get_if<Alerta>(&siguiente);
        if (!alerta) break;
        auto mostrando = alertas::mostrar_alerta(cliente, *alerta);
        auto mostrada = co_await std::move(mostrando);
        // An alert that could not be shown does not end the loop: it is reported with its error
        // text and the next one is taken.
        alertas::Manejada m{std::move(*alerta), mostrada.ok(), std::nullopt};
        if (!mostrada) m.error = mostrada.error().mensaje;
        alertas::emitir(std::move(m));
    }
    receptor.cerrar();
    cliente::cerrar(std::move(cliente));
    {
        // The slot is emptied before `Apagado` goes out, so a listener that asks for the state on
        // hearing it no longer finds this run.
        auto guardia = co_await estado->ranura.cerrojo().tomar();
        estado->ranura.soltar_si_es(corrida);
    }
    alertas::emitir(alertas::Apagado{});
}

QCoro::Task<lib::Resultado<void>> probar_alerta(std::shared_ptr<EstadoObs> obs, alertas::TipoAlerta tipo, bool ingles) {
    Alerta muestra = chat::alerta_de_ejemplo(tipo, ingles);
    // The main connection's lock is held until the sample has been shown, so its other users wait
    // meanwhile.
    auto conexion = co_await obs->conexion->tomar();
    if (!conexion->has_value()) co_return lib::falla(std::string(textos::NO_CONECTADO));
    auto mostrando = alertas::mostrar_alerta(**conexion, std::move(muestra));
    auto r = co_await std::move(mostrando);
    if (!r) co_return lib::falla(r.error().mensaje);
    co_return lib::Nada{};
}

}  // namespace obs::mod
