#pragma once
// The loud-moment detector of the autoclip watcher: fed the microphone level
// many times a second, it fires when the streamer has been clearly louder
// than usual for long enough, with how far the loudest sample stood above the
// running average. Plain state: no clock of its own (the watcher passes its
// milliseconds), no input or output, never fails.

#include <cstdint>
#include <deque>
#include <optional>

namespace obs::vigia {

enum class Sensibilidad { Baja, Normal, Alta };

struct AjustesVigia {
    std::uint64_t caliente_ms = 600;      // hot time inside the window needed to fire
    std::uint64_t ventana_ms = 1500;      // window of hot samples
    std::uint64_t entre_clips_ms = 30000; // least time between two triggers
    std::uint64_t media_ms = 10000;       // time constant of the running average
    std::uint64_t congelar_ms = 5000;     // the average stays still this long into a hot stretch
    std::uint64_t clips_por_hora = 20;
    float suelo_db = -24.0f;              // a hot sample is at least this loud
    float margen_db = 12.0f;              // … and at least this far above the average

    // The settings of a sensitivity (Normal when none is given).
    static AjustesVigia de(Sensibilidad s);
};

class DetectorSonido {
public:
    explicit DetectorSonido(AjustesVigia ajustes) : ajustes_(ajustes) {}

    // One level sample at `ahora` (ms, never decreasing). The dB above the
    // average when this sample completes a loud moment.
    std::optional<float> muestra(std::uint64_t ahora, float db);

private:
    struct MuestraCaliente {
        std::uint64_t t;
        std::uint64_t peso;
        float db;
    };
    AjustesVigia ajustes_;
    std::optional<std::uint64_t> ultima_muestra_;
    std::optional<float> media_;
    std::optional<std::uint64_t> inicio_caliente_;
    std::optional<std::uint64_t> ultimo_disparo_;
    std::deque<MuestraCaliente> ventana_;
    std::deque<std::uint64_t> disparos_;
    bool armado_ = true;
};

}  // namespace obs::vigia
