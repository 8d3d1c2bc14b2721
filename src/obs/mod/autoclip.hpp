#pragma once
// The autoclip switch: on a second OBS session of its own (never the main
// connection) the watcher listens to the microphone and the stream, with the
// chat reader beside it when a channel is given. The slot holds the running
// watcher's stop handle and the microphone it listens to.
//
// A start holds the slot's lock from its check to its store, so two starts
// that overlap never leave two watchers (one of them beyond reach of the
// switch). When OBS goes away while watching, the watcher says so, keeps
// trying the last good address, and goes on as the same watcher once OBS is
// back.

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "chat_twitch/cola_chat.hpp"
#include "chat_twitch/detector_chat.hpp"
#include "lib/base/resultado.hpp"
#include "obs/estado.hpp"
#include "obs/parada.hpp"
#include "obs/vigia/detector_sonido.hpp"
#include "obs/vigia/evento.hpp"

namespace obs::mod {

// Outputs (64) and InputVolumeMeters (65536).
inline constexpr std::uint64_t SUSCRIPCION_AUTOCLIP = 65600;

struct EstadoAutoclip {
    // Extra: the name of the microphone input the watcher listens to.
    Ranura<std::string> ranura;

    // Where the live warnings go besides the page: the Telegram bot sets it
    // when it registers; without it nothing is sent.
    std::function<void(vigia::AvisoTelegram)> avisar_telegram;
    // How the chat reader starts for a channel (set when the commands
    // register; tests bring their own).
    std::function<void(std::string canal, chat_twitch::EmisorChat emisor)> lanzar_chat;
    // The pause between two tries to reach OBS again.
    std::chrono::milliseconds reintento{2000};
    // The chat detector's settings (tests shorten its warm-up).
    chat_twitch::AjustesChat ajustes_chat;
    // Where a saved clip's receipt goes (empty: the backups folder).
    std::function<std::optional<std::filesystem::path>()> carpeta_historial;

    // The clip files the watchers saved since the program started: the page
    // may only play or show these. Touched on the back-end thread only.
    std::set<std::string> clips;
    // How a file or folder is opened (tests bring their own): the shell's code.
    std::function<std::intptr_t(const std::string& ruta)> abrir;
};

// Starts the watcher; answers the microphone it listens to (the running
// one's, with nothing changed, when one runs already) or the error text.
QCoro::Task<lib::Resultado<std::string>> encender_autoclip(std::shared_ptr<EstadoObs> obs,
                                                           std::shared_ptr<EstadoAutoclip> estado,
                                                           std::optional<vigia::Sensibilidad> sensibilidad,
                                                           std::optional<std::string> canal);

// Takes the watcher out of its slot and tells it to stop; does not wait.
QCoro::Task<void> apagar_autoclip(std::shared_ptr<EstadoAutoclip> estado);

// The running watcher's microphone, or nothing.
QCoro::Task<std::optional<std::string>> estado_autoclip(std::shared_ptr<EstadoAutoclip> estado);

// Plays a clip the watcher saved, or shows its folder. Any other path is
// refused: the page never chooses what the system opens.
lib::Resultado<void> abrir_clip(EstadoAutoclip& estado, const std::string& ruta, bool carpeta);

// "baja", "normal", "alta"; null or missing is normal. Anything else: the
// text that lists the three.
lib::Resultado<std::optional<vigia::Sensibilidad>> leer_sensibilidad(const nlohmann::json& valor);

}  // namespace obs::mod
