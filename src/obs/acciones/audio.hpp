#pragma once
// Volume and mute of a mixer source. The streamer names it in their words
// («micro», «juego») or by its name in any letter case; the name is resolved
// among the inputs that have sound. The panel's own two commands (exact
// input names, no receipt) live beside them.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "obs/acciones/ejecutar.hpp"
#include "obs/audio/cadena.hpp"

namespace obs::acciones {

QCoro::Task<ResultadoObs<std::string>> fuente_del_mezclador(Canal& canal, std::string fuente);
// The same on the inputs and mute probes a snapshot's capture has just read
// under the lock; asks OBS only when the capture could not list the inputs.
QCoro::Task<ResultadoObs<std::string>> fuente_del_mezclador(Canal& canal, const obs::respaldo::Leido& leido,
                                                            std::string fuente);
QCoro::Task<ResultadoRecibo> ajustar_volumen(Canal& canal, std::filesystem::path carpeta, std::string fuente,
                                             double db, std::uint64_t cuando);
// Raises (`paso` > 0) or lowers the level by `paso` dB from what OBS reads
// now, within -60 to 0 dB; the receipt's title says the step it used.
QCoro::Task<ResultadoRecibo> mover_volumen(Canal& canal, std::filesystem::path carpeta, std::string fuente,
                                           double paso, std::uint64_t cuando);
QCoro::Task<ResultadoRecibo> silenciar_fuente(Canal& canal, std::filesystem::path carpeta, std::string fuente,
                                              bool silenciar, std::uint64_t cuando);

// Where a step of `paso` dB from `antes` lands: the level to set and the
// step in words, or no level and the refusal when it would not move.
struct PasoVolumen {
    std::optional<double> objetivo;
    std::string texto;
};
PasoVolumen paso_de_volumen(double antes, double paso);

// The bodies of audio_volumen and audio_listar on a connection already held.
QCoro::Task<ResultadoObs<nlohmann::ordered_json>> volumen_de_entrada(Canal& canal, std::string entrada, double db);
QCoro::Task<ResultadoObs<nlohmann::ordered_json>> listar_audio(Canal& canal);

// The microphone chain as a receipt: its file is the undo record, in place
// of a snapshot. An error passes through unchanged.
ResultadoRecibo recibo_preparar_micro(const ResultadoObs<audio::CadenaMicro>& cadena, std::uint64_t cuando);

// Whether `fuente` is one of the mixer's own words ("micro", "juego", …),
// which the audio actions read as a kind of input rather than a name.
bool palabra_del_mezclador(std::string_view fuente);

}  // namespace obs::acciones
