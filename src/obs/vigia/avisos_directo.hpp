#pragma once
// The three live health warnings the autoclip watcher raises while on air: a
// microphone gone silent for a minute, a microphone that saturates, and
// output frames that OBS drops. Plain state fed by the watcher with its own
// milliseconds; no input or output, never fails.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace obs::vigia {

struct MicroMudo {
    std::uint64_t segundos = 0;
    bool operator==(const MicroMudo&) const = default;
};
struct MicroSatura {
    float db = 0;  // mean of the loud samples, one decimal
    std::string entrada;
    bool operator==(const MicroSatura&) const = default;
};
struct FramesPerdidos {
    float porcentaje = 0;  // one decimal
    bool operator==(const FramesPerdidos&) const = default;
};

struct AvisosDeMuestra {
    std::optional<MicroMudo> mudo;
    std::optional<MicroSatura> satura;
};

// Rounds to one decimal, halves away from zero.
float un_decimal(float valor);

class AvisosDirecto {
public:
    // One microphone level while on air: the silence warning first, then the
    // saturation warning, either or both or none.
    AvisosDeMuestra muestra(std::uint64_t ahora, float db, const std::string& entrada);
    // A level measured while off air: the silence timer restarts and the
    // saturation window empties (a warned silence stays warned).
    void sin_directo();
    // The output's dropped and total frames of one status poll.
    std::optional<FramesPerdidos> frames(std::uint64_t perdidos, std::uint64_t total);
    // Off air: the next stream's first poll only sets the counts.
    void sin_frames();

private:
    struct Muestra {
        std::uint64_t t;
        float db;
    };
    struct Cuentas {
        std::uint64_t perdidos;
        std::uint64_t total;
    };
    std::optional<std::uint64_t> inicio_silencio_;
    bool avisado_ = false;
    std::deque<Muestra> muestras_;
    std::optional<std::uint64_t> ultimo_aviso_saturacion_;
    std::optional<Cuentas> frames_previos_;
};

}  // namespace obs::vigia
