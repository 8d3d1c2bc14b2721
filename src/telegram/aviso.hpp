#pragma once
// A live warning of the autoclip, sent to the linked Telegram chat with the
// quick fix it offers. The fix waits for a «sí» only when Telegram said it
// took the message, and only for a short while (agente::VIDA_ARREGLO_S).
// Runs as a task nobody waits for; every failure is silent.

#include <QCoroTask>

#include <functional>
#include <memory>
#include <string>

#include "obs/vigia/evento.hpp"
#include "telegram/bot.hpp"

namespace telegram {

QCoro::Task<void> enviar_aviso(Bot bot, obs::vigia::AvisoTelegram aviso);

// The sender the autoclip uses: each warning in its own task.
std::function<void(obs::vigia::AvisoTelegram)> avisador(Bot bot);

}  // namespace telegram
