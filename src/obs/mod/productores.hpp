#pragma once
// The alerts engine's two producers as the program starts them: the chat
// reader for the channel, and the follower listener when a usable Twitch
// session exists. Each ends by itself once the alerts queue is closed.

#include <string>

#include "chat_twitch/cola_chat.hpp"
#include "obs/alertas/cola.hpp"

namespace obs::mod {

void lanzar_lector_chat(std::string canal, alertas::EmisorAlertas emisor);
void lanzar_seguidores(alertas::EmisorAlertas emisor);
// The autoclip chat reader: its messages to the watcher, its reports as
// the autoclip's chatConectado and chatCaido.
void lanzar_chat_autoclip(std::string canal, chat_twitch::EmisorChat emisor);

}  // namespace obs::mod
