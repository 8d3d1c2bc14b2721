#pragma once
// The bot's update loop: long polls of getUpdates, the link of one private
// chat through a six-digit code, and each text of the linked chat handed to
// the conversation, whose answer goes back with sendMessage. One message at
// a time; the run ends when its stop handle is used or Telegram refuses the
// token.

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "obs/parada.hpp"
#include "telegram/estado.hpp"
#include "telegram/protocolo.hpp"

namespace telegram {

// The conversation: the text of one message of the linked chat → the answer.
// It never fails: every error is already inside its answer.
using Conversacion = std::function<QCoro::Task<std::string>(std::string)>;

struct Inicio {
    std::string base;
    std::string token;
    std::optional<std::int64_t> chat;  // the linked chat from the settings
    Conversacion conversar;
    std::shared_ptr<EstadoTelegram> estado;
    obs::Escucha escucha;
    obs::Ranura<>::Corrida corrida = 0;
    std::filesystem::path ajustes;      // telegram.json
    std::filesystem::path ruta_offset;  // where the offset survives the program
    // Waits and clocks, replaced by tests.
    std::function<std::uint64_t()> ahora;   // Unix seconds
    std::chrono::milliseconds paso{5000};   // the back-off unit
    std::chrono::milliseconds segundo{1000};  // what one second of a flood wait lasts
    int espera = 25;                        // seconds of each long poll
    std::function<void(const EventoTelegram&)> avisar;  // default: the window event
};

// Emits "david://telegram"; a failure to emit is ignored.
void avisar(const EventoTelegram& evento);

// Back-off after `fallos` consecutive failed polls: min(fallos, 12) × paso.
std::chrono::milliseconds espera_tras(std::uint64_t fallos, std::chrono::milliseconds paso);

QCoro::Task<void> escuchar(Inicio inicio);

}  // namespace telegram
