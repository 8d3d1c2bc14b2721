#include "telegram/aviso.hpp"

#include "agente/plan/estado.hpp"
#include "lib/panico.hpp"
#include "obs/ajustes_telegram.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "telegram/cliente.hpp"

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
    auto enviado = co_await enviar_mensaje(std::move(base), std::move(token), chat, std::move(texto));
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
