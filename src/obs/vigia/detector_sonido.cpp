/*
 * Compares each level with a running average and gathers the hot samples in a sliding window,
 * firing when their summed time is enough. A shot disarms the detector until the window has
 * emptied, so one loud stretch fires once.
 */
#include "obs/vigia/detector_sonido.hpp"

#include <algorithm>

namespace obs::vigia {

AjustesVigia AjustesVigia::de(Sensibilidad s) {
    AjustesVigia a;
    switch (s) {
        case Sensibilidad::Baja:
            a.caliente_ms = 850;
            a.suelo_db = -20.0f;
            a.margen_db = 14.0f;
            break;
        case Sensibilidad::Normal:
            break;
        case Sensibilidad::Alta:
            a.caliente_ms = 400;
            a.suelo_db = -28.0f;
            a.margen_db = 10.0f;
            break;
    }
    return a;
}

std::optional<float> DetectorSonido::muestra(std::uint64_t ahora, float db) {
    const std::uint64_t dt = ultima_muestra_ && ahora > *ultima_muestra_ ? ahora - *ultima_muestra_ : 0;
    ultima_muestra_ = ahora;
    if (!media_) media_ = db;
    const float base = *media_;
    const float diff = db - base;
    const bool caliente = db >= ajustes_.suelo_db && diff >= ajustes_.margen_db;

    while (!ventana_.empty() && ahora - ventana_.front().t > ajustes_.ventana_ms) ventana_.pop_front();
    const bool ventana_vacia = ventana_.empty();
    // Capped at 1 so a long gap brings the average to the new level and not past it; a 100 ms step
    // moves it 1% of the way with the default time constant.
    const float paso = std::min(1.0f, static_cast<float>(dt) / static_cast<float>(ajustes_.media_ms));

    if (!caliente) {
        inicio_caliente_.reset();
        media_ = base + diff * paso;
        if (ventana_vacia) armado_ = true;
        return std::nullopt;
    }

    // The weight is the time the sample stands for, capped so a gap does not count as loudness. At
    // 50 ms per sample, Normal needs 12 hot ones.
    ventana_.push_back({ahora, dt == 0 ? 1 : std::min<std::uint64_t>(dt, 100), db});
    if (!inicio_caliente_) {
        inicio_caliente_ = ahora;
    } else if (ahora - *inicio_caliente_ > ajustes_.congelar_ms) {
        media_ = base + diff * paso;
    }

    if (!armado_) return std::nullopt;
    std::uint64_t caliente_total = 0;
    for (const auto& m : ventana_) caliente_total += m.peso;
    if (caliente_total < ajustes_.caliente_ms) return std::nullopt;
    // The time and hourly limits return without disarming, so a stretch still hot when they lift
    // can fire then.
    if (ultimo_disparo_ && ahora - *ultimo_disparo_ < ajustes_.entre_clips_ms) return std::nullopt;
    while (!disparos_.empty() && ahora - disparos_.front() > 3'599'999) disparos_.pop_front();
    if (disparos_.size() >= ajustes_.clips_por_hora) return std::nullopt;

    float pico = -100.0f;
    for (const auto& m : ventana_) pico = std::max(pico, m.db);
    armado_ = false;
    ultimo_disparo_ = ahora;
    disparos_.push_back(ahora);
    return pico - base;
}

}  // namespace obs::vigia
