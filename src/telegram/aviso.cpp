#include "telegram/aviso.hpp"

#include "agente/plan/estado.hpp"
#include "lib/panico.hpp"
#include "obs/ajustes_telegram.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "telegram/cliente.hpp"
#include "telegram/protocolo.hpp"

namespace telegram {

QCoro::Task<void> enviar_aviso(Bot bot, obs::vigia::AvisoTelegram aviso) {
    if (!bot.estado || !bot.agente) co_return;
    bool en_marcha = false;
    {
        auto g = co_await bot.estado->tarea.cerrojo().tomar();
        en_marcha = bot.estado->tarea.llena();
    }
    const auto ajustes = obs::leer_ajustes_telegram(bot.ajustes);
    if (!ajustes || !ajustes->chatId || !en_marcha) co_return;
    // Inside a flood wait Telegram would only refuse it again.
    if (std::chrono::steady_clock::now() < bot.estado->envio_libre) co_return;
    std::string base = bot.base;
    std::string token = ajustes->token;
    std::string texto = aviso.texto;
    const std::int64_t chat = *ajustes->chatId;
    // A flood wait this warning meets holds every later send too (the next
    // warning, the bot's answers): Telegram would refuse them inside it.
    auto al_esperar = [estado = bot.estado, ahora_unix = bot.ahora](std::int64_t s) {
        const std::int64_t segundos = acotar_reintento(s);
        estado->envio_libre = std::chrono::steady_clock::now() + std::chrono::seconds(segundos);
        estado->envio_libre_unix =
            (ahora_unix ? ahora_unix() : obs::respaldo::ahora_unix()) + static_cast<std::uint64_t>(segundos);
    };
    auto enviado =
        co_await enviar_mensaje(std::move(base), std::move(token), chat, std::move(texto), std::move(al_esperar));
    // Only a message Telegram took may leave a fix waiting for its «sí».
    if (!enviado) co_return;
    const std::uint64_t ahora = bot.ahora ? bot.ahora() : obs::respaldo::ahora_unix();
    auto g = co_await bot.agente->cerrojo_pendiente_chat.tomar();
    bot.agente->pendiente_chat = agente::PendienteChat{agente::ArregloPendiente{aviso.tipo, ahora + agente::VIDA_ARREGLO_S}};
}

std::function<void(obs::vigia::AvisoTelegram)> avisador(Bot bot) {
    return [bot = std::move(bot)](obs::vigia::AvisoTelegram aviso) { lib::lanzar(enviar_aviso(bot, std::move(aviso))); };
}

}  // namespace telegram
