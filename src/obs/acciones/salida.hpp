#pragma once
// Starting and stopping OBS's outputs (virtual camera, recording, streaming)
// and changing the output size, frame rate and bitrate. Only the two setting
// changes write a snapshot first; starting or stopping an output has nothing
// a snapshot could put back. Stopping the stream asks for the typed word
// "terminar": viewers see it drop and nothing undoes it. Starting or stopping
// the stream or a recording reads the state back only once OBS has said the
// output started or stopped, so the receipt tells what really happened.

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "obs/acciones/ejecutar.hpp"
#include "obs/politica_peticiones.hpp"

namespace obs::acciones {

inline constexpr std::string_view PERFIL_PUENTE = politica_peticiones::PERFIL_PUENTE;
inline constexpr std::string_view PALABRA_DETENER = "terminar";

// The one rule for the typed word, wherever it is asked for: "terminar" in
// ASCII letters of any case, with white space of any kind (a non-breaking
// space too) around it.
bool es_palabra_detener(std::string_view escrita);

// How long starting or stopping the stream or a recording waits for OBS to
// report the output started or stopped before reading its state back.
inline constexpr std::chrono::milliseconds ESPERA_SALIDA{10000};
// Status reads, 150 ms apart, until OBS's status agrees with its event.
inline constexpr int LECTURAS_SALIDA = 20;
inline constexpr std::string_view SALIDA_ARRANCADA = "OBS_WEBSOCKET_OUTPUT_STARTED";
inline constexpr std::string_view SALIDA_PARADA = "OBS_WEBSOCKET_OUTPUT_STOPPED";

// Starts or stops an output (`orden`: StartStream, StopRecord,
// StartReplayBuffer…) and reads its status (`estado`: GetStreamStatus,
// GetRecordStatus, GetReplayBufferStatus) back. OBS answers the order before
// the output has started (connecting to the server takes a while) or stopped
// (the file is still being closed), so the read-back waits up to
// ESPERA_SALIDA for OBS's own event saying the output got there: started, or
// stopped (also how a start that failed ends). OBS sends "stopped" a moment
// before its status read agrees, so after that event the state is read again
// a few times. Without the event the state is read once all the same.
// Answers whether the output is active then; `ruta` gets the file OBS names.
QCoro::Task<ResultadoObs<bool>> mandar_y_mirar(Canal& canal, const char* orden, const char* estado,
                                               std::string* ruta = nullptr);

QCoro::Task<ResultadoRecibo> camara_virtual(Canal& canal, bool encender, std::uint64_t cuando);
QCoro::Task<ResultadoRecibo> iniciar_grabacion(Canal& canal, std::uint64_t cuando);
QCoro::Task<ResultadoRecibo> detener_grabacion(Canal& canal, std::uint64_t cuando);
QCoro::Task<ResultadoRecibo> iniciar_emision(Canal& canal, std::uint64_t cuando);
QCoro::Task<ResultadoRecibo> detener_emision(Canal& canal, std::optional<std::string> confirmacion,
                                             std::uint64_t cuando);
QCoro::Task<ResultadoRecibo> cambiar_salida(Canal& canal, std::filesystem::path carpeta, std::uint64_t ancho,
                                            std::uint64_t alto, std::uint64_t fps, std::uint64_t cuando);
QCoro::Task<ResultadoRecibo> cambiar_bitrate(Canal& canal, std::filesystem::path carpeta, std::uint64_t kbps,
                                             std::uint64_t cuando);

// Makes the bitrate already stored in the user's profile reach the running
// stream: OBS rereads the encoder settings on a profile switch, so it goes to
// the temporary profile and back. The user's profile is put back and the
// temporary one removed whatever happens in between.
QCoro::Task<ResultadoObs<void>> bitrate_en_directo(Canal& canal);

// "emitiendo", "grabando", "con la cámara virtual encendida", or none.
QCoro::Task<std::optional<std::string>> salida_activa(Canal& canal);
QCoro::Task<ResultadoObs<std::string>> perfil_actual(Canal& canal);
QCoro::Task<ResultadoObs<void>> esperar_perfil(Canal& canal, std::string nombre);

}  // namespace obs::acciones
