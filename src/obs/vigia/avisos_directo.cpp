/*
 * Decides from microphone levels and frame counters when a warning is due. The level path and the
 * frame path share no state, so their calls may interleave freely. Each warning has its own brake
 * against repeats or noise: a flag for silence, a pause for saturation, a minimum of new frames
 * for drops.
 */
#include "obs/vigia/avisos_directo.hpp"

#include <cmath>

namespace obs::vigia {

namespace {

constexpr float kSilencioDb = -60.0f;
constexpr std::uint64_t kSilencioMs = 60'000;
constexpr std::uint64_t kVentanaSaturacionMs = 3'000;
constexpr float kFuerteDb = -9.0f;
constexpr float kParteFuerte = 0.4f;
constexpr std::size_t kMinimoMuestras = 30;
constexpr std::uint64_t kPausaSaturacionMs = 120'000;
constexpr std::uint64_t kMinimoFrames = 60;
constexpr float kPorcentajePerdido = 2.0f;

}  // namespace

float un_decimal(float valor) { return std::round(valor * 10.0f) / 10.0f; }

AvisosDeMuestra AvisosDirecto::muestra(std::uint64_t ahora, float db, const std::string& entrada) {
    AvisosDeMuestra salida;
    if (db < kSilencioDb) {
        if (!inicio_silencio_) inicio_silencio_ = ahora;
        // Silence that starts at 5,000 ms warns at 65,000 with 60 seconds, once; a sample at -60
        // dB or louder rearms it. `ahora` must not go backwards, or this unsigned subtraction
        // wraps.
        const std::uint64_t silencio = ahora - *inicio_silencio_;
        if (silencio >= kSilencioMs && !avisado_) {
            avisado_ = true;
            salida.mudo = MicroMudo{silencio / 1000};
        }
    } else {
        inicio_silencio_.reset();
        avisado_ = false;
    }

    muestras_.push_back({ahora, db});
    while (!muestras_.empty() && ahora - muestras_.front().t > kVentanaSaturacionMs) muestras_.pop_front();
    const std::size_t n = muestras_.size();
    if (n >= kMinimoMuestras &&
        (!ultimo_aviso_saturacion_ || ahora - *ultimo_aviso_saturacion_ >= kPausaSaturacionMs)) {
        std::size_t fuertes = 0;
        float suma = 0;
        for (const auto& m : muestras_)
            if (m.db > kFuerteDb) {
                ++fuertes;
                suma += m.db;
            }
        // With 30 samples in the window, 13 loud ones are enough and 11 are not. The mean leaves
        // out the quieter samples.
        if (fuertes > 0 && static_cast<float>(fuertes) >= kParteFuerte * static_cast<float>(n)) {
            ultimo_aviso_saturacion_ = ahora;
            salida.satura = MicroSatura{un_decimal(suma / static_cast<float>(fuertes)), entrada};
        }
    }
    return salida;
}

// The time of the last saturation warning is kept, so its two-minute pause carries over into the
// next stream.
void AvisosDirecto::sin_directo() {
    inicio_silencio_.reset();
    muestras_.clear();
}

std::optional<FramesPerdidos> AvisosDirecto::frames(std::uint64_t perdidos, std::uint64_t total) {
    std::optional<FramesPerdidos> salida;
    if (frames_previos_) {
        // A counter that went down counts as no new frames instead of wrapping to a huge number.
        const std::uint64_t nuevos = total > frames_previos_->total ? total - frames_previos_->total : 0;
        const std::uint64_t perdidos_nuevos = perdidos > frames_previos_->perdidos ? perdidos - frames_previos_->perdidos : 0;
        if (nuevos >= kMinimoFrames) {
            // From 10 dropped of 1,000 to 16 of 1,200 is 6 in 200 new frames, 3%, which warns.
            const float porcentaje = static_cast<float>(perdidos_nuevos) / static_cast<float>(nuevos) * 100.0f;
            if (porcentaje >= kPorcentajePerdido) salida = FramesPerdidos{un_decimal(porcentaje)};
        }
    }
    // Moves on even after a poll with too few frames, so short polls do not add up.
    frames_previos_ = Cuentas{perdidos, total};
    return salida;
}

void AvisosDirecto::sin_frames() { frames_previos_.reset(); }

}  // namespace obs::vigia
