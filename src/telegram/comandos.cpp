#include "telegram/comandos.hpp"

#include "agente/plan/estado.hpp"
#include "obs/estado.hpp"
#include "obs/mod/autoclip.hpp"
#include "telegram/aviso.hpp"
#include "telegram/bot.hpp"

namespace telegram {

namespace {

Bot bot_de(const lib::Llamada& l) {
    if (!l.estados) return bot_real(nullptr, nullptr, nullptr);
    return bot_real(l.estados->de<EstadoTelegram>(), l.estados->de<obs::EstadoObs>(),
                    l.estados->de<agente::EstadoAgente>());
}

lib::Respuesta respuesta(lib::Resultado<nlohmann::ordered_json> r) {
    if (!r) return lib::rechazo(r.error());
    return lib::en_orden(std::move(*r));
}

QCoro::Task<lib::Respuesta> telegram_estado(lib::Llamada l) { co_return lib::en_orden(co_await estado_bot(bot_de(l))); }

QCoro::Task<lib::Respuesta> telegram_guardar_token(lib::Llamada l) {
    co_return respuesta(co_await guardar_token(bot_de(l), l.texto("token")));
}

QCoro::Task<lib::Respuesta> telegram_encender(lib::Llamada l) { co_return respuesta(co_await encender(bot_de(l))); }

QCoro::Task<lib::Respuesta> telegram_apagar(lib::Llamada l) { co_return lib::en_orden(co_await apagar(bot_de(l))); }

QCoro::Task<lib::Respuesta> telegram_olvidar(lib::Llamada l) { co_return lib::en_orden(co_await olvidar(bot_de(l))); }

}  // namespace

// Contracts (every answer is the status {configurado, bot, vinculado,
// encendido, codigo, vence, mensajes}: the bot's user name or null, whether a
// chat is linked, whether the update loop runs, the six-digit link code on
// offer and its expiry in Unix seconds while it runs unlinked, else null, and
// the last messages of the linked chat [{de: "tu"|"david", texto}]):
//   telegram_estado {} → the status; a code that expired is replaced first.
//   telegram_guardar_token {token} → the status; checks the token's form
//     ("Eso no parece un token de @BotFather (123456789:AA…)") and asks
//     Telegram for the bot's name (its fixed failure texts) before saving it
//     with no chat linked and the bot to stay off at the next launch; a bot
//     that runs keeps running with its old token until it is stopped.
//   telegram_encender {} → the status; starts the bot ("Primero pega el token
//     del bot" without settings, or the settings write's failure); nothing
//     changes when it runs already.
//   telegram_apagar {} → the status; stops the bot, which then stays off at
//     the next launch. Answers at once, without waiting for the loop.
//   telegram_olvidar {} → the status; stops the bot and deletes telegram.json.
// The loop tells the front end what it does with "david://telegram" {tipo:
// escuchando {bot} | vinculado {chat_id} | intruso | caido {motivo} | codigo
// {codigo, vence} | mensaje {de, texto}}.
void registrar(lib::Tabla& tabla, lib::Estados& estados) {
    estados.instalar<EstadoTelegram>();
    estados.instalar<obs::EstadoObs>();
    estados.instalar<agente::EstadoAgente>();
    // The autoclip's live warnings reach the linked chat through this bot.
    auto autoclip = estados.instalar<obs::mod::EstadoAutoclip>();
    if (!autoclip->avisar_telegram)
        autoclip->avisar_telegram = avisador(bot_real(estados.instalar<EstadoTelegram>(), estados.instalar<obs::EstadoObs>(),
                                                      estados.instalar<agente::EstadoAgente>()));
    const std::vector<std::string> e{"EstadoTelegram"};
    tabla.agregar(lib::asincrono("telegram_estado", {}, &telegram_estado, e));
    tabla.agregar(lib::asincrono("telegram_guardar_token", {{"token", lib::Lector::Texto}}, &telegram_guardar_token, e));
    tabla.agregar(lib::asincrono("telegram_encender", {}, &telegram_encender, e));
    tabla.agregar(lib::asincrono("telegram_apagar", {}, &telegram_apagar, e));
    tabla.agregar(lib::asincrono("telegram_olvidar", {}, &telegram_olvidar, e));
}

void arrancar_al_inicio(lib::Estados& estados) {
    arrancar_bot_al_inicio(bot_real(estados.instalar<EstadoTelegram>(), estados.instalar<obs::EstadoObs>(),
                                    estados.instalar<agente::EstadoAgente>()));
}

}  // namespace telegram
