#pragma once
// OBS's replay buffer ("repetición instantánea"): turning it on and saving
// the last seconds as a clip. Neither action writes a snapshot: there is
// nothing in OBS's scenes or settings that they change. Besides the two
// commands, the chat, the Stream Deck clip key and the autoclip watcher call
// these on a connection they hold.

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "obs/acciones/ejecutar.hpp"

namespace obs::clips {

enum class EstadoRepeticion { Apagada, Encendida, Deshabilitada };

// After OBS accepted the save, how long to wait for the saved file: OBS
// writes it seconds later on a loaded machine, so only a hung OBS reaches
// this. Each round waits this long for OBS's own word that it saved.
inline constexpr std::chrono::milliseconds ESPERA_CLIP{60000};
inline constexpr std::chrono::milliseconds PAUSA_CLIP{250};

QCoro::Task<ResultadoObs<EstadoRepeticion>> estado_repeticion(Canal& canal);
// OBS's last saved replay; none when the request fails or the path is empty.
QCoro::Task<std::optional<std::string>> ultimo_clip(Canal& canal);

// Saves the buffer and takes the new file from OBS's event that it saved
// (its path), or from OBS's last replay once it differs from the one before
// the save, waiting up to ESPERA_CLIP. With OBS on this machine the file is
// then looked at on the disk, waiting up to ESPERA_CLIP again for OBS to
// finish writing it, and the receipt is verified only when it is there and
// not empty; with OBS on another machine the receipt gives OBS's path,
// unverified. A save OBS accepted answers a receipt even when no file
// appeared (then not verified).
QCoro::Task<acciones::ResultadoRecibo> guardar_clip(Canal& canal, std::uint64_t cuando);
QCoro::Task<acciones::ResultadoRecibo> activar_clips(Canal& canal, std::uint64_t cuando);

}  // namespace obs::clips
