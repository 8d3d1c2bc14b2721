#include "obs/mod/productores.hpp"

#include <QCoroTimer>

#include <chrono>
#include <memory>

#include "chat_twitch/lector.hpp"
#include "lib/panico.hpp"
#include "obs/parada.hpp"
#include "obs/vigia/evento.hpp"
#include "twitch_cuenta/seguidores.hpp"
#include "twitch_cuenta/vigente.hpp"

namespace obs::mod {

namespace {

using namespace std::chrono_literals;

// The listener has a stop handle of its own; this stops it as soon as the
// queue closes, and lets go once the listener has ended.
QCoro::Task<void> vigilar(std::shared_ptr<alertas::EmisorAlertas> emisor, Parada parada) {
    for (;;) {
        if (!parada.tarea_viva()) co_return;
        if (emisor->cerrada()) {
            parar_tarea(parada);
            co_return;
        }
        co_await QCoro::sleepFor(500ms);
    }
}

QCoro::Task<void> seguidores(alertas::EmisorAlertas emisor_propio) {
    auto emisor = std::make_shared<alertas::EmisorAlertas>(std::move(emisor_propio));
    auto buscando = twitch_cuenta::sesion_vigente();
    auto vigente = co_await std::move(buscando);
    // Without a usable session the engine runs on the chat alone; the
    // sending end goes here. A session Twitch refused for good is said.
    if (!vigente.ok() && vigente.error().definitivo)
        alertas::emitir(alertas::Caido{twitch_cuenta::kPrefijoCaido + vigente.error().texto});
    if (!vigente.ok() || !*vigente || emisor->cerrada()) co_return;
    std::optional<twitch_cuenta::SesionTwitch> sesion = std::move(vigente).valor();
    twitch_cuenta::SalidaSeguidores salida;
    salida.seguidor = [emisor](const std::string& quien) {
        return emisor->ofrecer(alertas::Alerta{alertas::TipoAlerta::Seguidor, quien, twitch_cuenta::kDetalleSeguidor});
    };
    salida.cerrada = [emisor] { return emisor->cerrada(); };
    salida.caido = [](const std::string& motivo) { alertas::emitir(alertas::Caido{motivo}); };
    auto [parada, escucha] = nueva_parada();
    lib::lanzar(vigilar(emisor, std::move(parada)));
    // Started in a statement of its own (GCC 12 and temporaries).
    auto escuchando = twitch_cuenta::escuchar_seguidores(std::move(salida), twitch_cuenta::bases(), std::move(*sesion),
                                                          std::move(escucha));
    co_await std::move(escuchando);
}

}  // namespace

void lanzar_lector_chat(std::string canal, alertas::EmisorAlertas emisor) {
    lib::lanzar(chat_twitch::leer_chat_alertas(std::move(canal), std::move(emisor)));
}

void lanzar_seguidores(alertas::EmisorAlertas emisor) { lib::lanzar(seguidores(std::move(emisor))); }

void lanzar_chat_autoclip(std::string canal, chat_twitch::EmisorChat emisor) {
    chat_twitch::AjustesLector ajustes;
    ajustes.informar = [](alertas::EventoAlerta e) {
        if (const auto* c = std::get_if<alertas::Conectado>(&e)) vigia::emitir(vigia::ChatConectado{c->canal});
        if (const auto* c = std::get_if<alertas::Caido>(&e)) vigia::emitir(vigia::ChatCaido{c->motivo});
    };
    lib::lanzar(chat_twitch::leer_chat_autoclip(std::move(canal), std::move(emisor), std::move(ajustes)));
}

}  // namespace obs::mod
