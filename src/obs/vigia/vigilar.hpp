#pragma once
// The autoclip watcher: on an OBS session of its own it follows the
// microphone's level and the stream's on-air state, polls the stream status
// for dropped frames while live, and reads the chat messages the autoclip chat
// reader forwards. Loud or lively moments save a clip from the replay buffer
// (or add their value to the clip just saved), the live warnings go out, and
// when a stream ends with clips the best three are summed up.
//
// `Vigia` is the watcher's state and decisions, fed one OBS message or chat
// message at a time; `vigilar` is the loop around it on a live session, and
// `tarea_vigia` the task the autoclip switch starts.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat_twitch/cola_chat.hpp"
#include "chat_twitch/detector_chat.hpp"
#include "obs/acciones/ejecutar.hpp"
#include "obs/cliente.hpp"
#include "obs/parada.hpp"
#include "obs/vigia/avisos_directo.hpp"
#include "obs/vigia/detector_sonido.hpp"
#include "obs/vigia/evento.hpp"

namespace obs::vigia {

// Reinforcement windows and the list's hourly limit.
inline constexpr std::uint64_t REFUERZO_CHAT_MS = 25'000;
inline constexpr std::uint64_t REFUERZO_SONIDO_MS = 15'000;
inline constexpr std::uint64_t HORA_MS = 3'600'000;
inline constexpr std::size_t CLIPS_POR_HORA = 20;
inline constexpr std::uint64_t SONDEO_MS = 10'000;
inline constexpr std::chrono::milliseconds ESPERA_OBS{500};
// With a chat queue the OBS wait is cut in slices this long, so that a chat
// message never waits behind a quiet OBS for more than this.
inline constexpr std::chrono::milliseconds ESPERA_CON_CHAT{100};

struct ClipGuardado {
    std::uint64_t t = 0;
    std::string ruta;
    std::optional<float> sobreBaseDb;
    std::optional<float> chatX;
    std::uint64_t segundo = 0;
};

// sobreBaseDb / 12 + chatX / 3, and 1 more when both are there.
float puntuacion(const ClipGuardado& clip);
// The end-of-stream picks: by score (ties keep the list's order), at least
// 90 s apart, at most three, by second.
std::vector<MejorClip> mejores_clips(const std::vector<ClipGuardado>& clips);

// The level of `entrada` in a meters event's data (the loudest channel), or
// none when the input is missing or gives no number.
std::optional<float> nivel_de(const nlohmann::json& datos, const std::string& entrada);
// 20·log10, never below -100; -100 for what is not above 0 or not finite.
float a_decibelios(float nivel);

// What the decisions ask of the outside world.
struct Puerto {
    // "GetStreamStatus"'s answer, or none when the request failed.
    std::function<QCoro::Task<std::optional<nlohmann::json>>()> estado_stream;
    // One clip save at the Unix time given.
    std::function<QCoro::Task<acciones::ResultadoRecibo>(std::uint64_t cuando)> guardar_clip;
    std::function<void(EventoAutoclip)> publicar;
    // Milliseconds of the watcher's run, and the wall clock for receipts.
    std::function<std::uint64_t()> ahora_ms;
    // The watcher's milliseconds of a monotonic instant (a chat message's
    // arrival); none: messages are taken as arriving when they are handed over.
    std::function<std::uint64_t(std::chrono::steady_clock::time_point)> ms_de;
    std::function<std::uint64_t()> ahora_unix;
};

class Vigia {
public:
    Vigia(std::string entrada, AjustesVigia ajustes, chat_twitch::AjustesChat ajustes_chat, bool en_directo,
          Puerto puerto);

    // Publishes `escuchando`.
    void empezar();
    // One OBS message as it came: only meters and stream-state events count.
    QCoro::Task<void> mensaje_obs(nlohmann::json mensaje);
    // One chat message, judged by its own arrival: messages that waited in
    // the queue are not a burst because they are handed over together.
    QCoro::Task<void> mensaje_chat(chat_twitch::MensajeChat mensaje);

    // The on-air state read afresh (after OBS came back): a stream that ended
    // meanwhile is summed up as if OBS had said so.
    void fijar_directo(bool en_directo);

    bool en_directo() const { return en_directo_; }
    const std::vector<ClipGuardado>& clips() const { return clips_; }

    // What a detector's trigger leads to: a new clip, or its value added to
    // the clip just saved.
    QCoro::Task<void> decidir_sonido(float sobre);
    QCoro::Task<void> decidir_chat(float x);

private:
    QCoro::Task<void> medidores(nlohmann::json datos);
    void estado_salida(const nlohmann::json& datos);
    QCoro::Task<void> guardar(std::optional<float> sobre, std::optional<float> x);
    std::size_t clips_ultima_hora(std::uint64_t ahora) const;

    std::string entrada_;
    Puerto puerto_;
    bool en_directo_;
    DetectorSonido sonido_;
    chat_twitch::DetectorChat hype_;
    AvisosDirecto avisos_;
    std::vector<ClipGuardado> clips_;
    std::uint64_t ultimo_sondeo_ = 0;
    std::uint64_t ultimo_chat_ = 0;
};

// The loop on a live session until the stop (none) or an OBS error (its
// text), feeding `vigia`. The session is borrowed; `chat` is the chat queue
// when there is one.
QCoro::Task<std::optional<std::string>> vigilar(ClienteObs& conexion, Vigia& vigia, const Escucha& parada,
                                                chat_twitch::ReceptorChat* chat);

// The watcher's door to one session: the stream status and the clip save on
// whatever session `conexion` holds at the time of the call.
Puerto puerto_de(std::shared_ptr<std::optional<ClienteObs>> conexion, Publicador publicador);

}  // namespace obs::vigia
