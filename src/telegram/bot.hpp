#pragma once
// Starting and stopping the bot, and what the front end is told about it:
// the start with its link code, the start at launch, the status record and
// the bodies of the five Telegram commands.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "lib/base/resultado.hpp"
#include "obs/ajustes_telegram.hpp"
#include "obs/mod/telegram_chat.hpp"
#include "telegram/bucle.hpp"
#include "telegram/estado.hpp"

namespace obs {
struct EstadoObs;
}
namespace agente {
struct EstadoAgente;
}

namespace telegram {

namespace textos {
inline constexpr std::string_view SIN_TOKEN = "Primero pega el token del bot";
inline constexpr std::string_view TOKEN_FORMA = "Eso no parece un token de @BotFather (123456789:AA…)";
}  // namespace textos

// Everything a start, a status or a command reaches; tests bring their own.
struct Bot {
    std::shared_ptr<EstadoTelegram> estado;
    std::shared_ptr<obs::EstadoObs> obs;
    std::shared_ptr<agente::EstadoAgente> agente;
    std::filesystem::path ajustes;      // telegram.json
    std::filesystem::path ruta_offset;  // telegram-offset
    std::string base;                   // the Bot API's base address
    std::function<std::uint64_t()> ahora;
    // The loop's waits and events (tests shorten them).
    std::chrono::milliseconds paso{5000};
    std::chrono::milliseconds segundo{1000};
    int espera = 25;
    std::chrono::milliseconds piso{1000};
    std::function<void(const EventoTelegram&)> avisar;
    obs::mod::EntornoTelegram charla;
    // How the settings are written (tests make it fail).
    std::function<lib::Resultado<void>(const std::filesystem::path&, const obs::AjustesTelegram&)> escribir;
};
// The real one: the managed states given, the data folder's files, api.telegram.org.
Bot bot_real(std::shared_ptr<EstadoTelegram> estado, std::shared_ptr<obs::EstadoObs> obs,
             std::shared_ptr<agente::EstadoAgente> agente);

// The status record, keys in this order: configurado, bot, vinculado,
// encendido, codigo, vence (Unix seconds, or null), mensajes ([{de, texto}]),
// espera (Unix seconds while Telegram makes the running bot wait, else null).
// An expired code of a running, unlinked bot is replaced first.
QCoro::Task<nlohmann::ordered_json> estado_bot(Bot bot);

// Starts the update loop unless one runs. The settings are written before
// the slot is filled, so a failed write leaves nothing that looks on.
QCoro::Task<lib::Resultado<void>> arrancar_bot(Bot bot);

// The launch step: starts the bot when telegram.json says so; a failure is
// only printed on standard error.
void arrancar_bot_al_inicio(Bot bot);

QCoro::Task<lib::Resultado<nlohmann::ordered_json>> guardar_token(Bot bot, std::string token);
QCoro::Task<lib::Resultado<nlohmann::ordered_json>> encender(Bot bot);
QCoro::Task<nlohmann::ordered_json> apagar(Bot bot);
QCoro::Task<nlohmann::ordered_json> olvidar(Bot bot);

}  // namespace telegram
