#pragma once
// The bot's update loop: long polls of getUpdates, the link of one private
// chat through a six-digit code, and each text of the linked chat handed to
// the conversation, whose answer goes back with sendMessage. One message at
// a time; the run ends when its stop handle is used or Telegram refuses the
// token.
//
// A broken or hostile Bot API must neither stop nor spin it: every wait is cut
// to an hour (kEsperaMaxima), polls start at least `piso` apart, and strangers
// never hold up the owner (their one answer per run never waits out a flood
// limit, and few go out per minute).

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
    std::chrono::milliseconds piso{1000};   // the least time from one poll's start to the next
    // How the loop sleeps (default: on its stop handle). Tests record the
    // waits and shorten them; the sleep must still end on a stop.
    std::function<QCoro::Task<bool>(const obs::Escucha&, std::chrono::milliseconds)> dormir;
};

// Answers to strangers: one per chat and run, and at most this many a minute
// in all, so a flood of strangers neither delays the owner nor earns the bot
// a flood wait from Telegram.
inline constexpr unsigned kRespuestasExtranosPorMinuto = 20;
inline constexpr std::size_t kChatsContestados = 10000;
// At most one `intruso` event in this many seconds (each one makes the front
// end read the status again).
inline constexpr std::uint64_t kIntervaloIntruso = 10;

// Emits "david://telegram"; a failure to emit is ignored.
void avisar(const EventoTelegram& evento);

// Back-off after `fallos` consecutive failed polls: min(fallos, 12) × paso.
std::chrono::milliseconds espera_tras(std::uint64_t fallos, std::chrono::milliseconds paso);

QCoro::Task<void> escuchar(Inicio inicio);

}  // namespace telegram
