#pragma once
// The chat-hype detector of the autoclip watcher: fed every chat message, it
// fires when the chat, weighted by laughter and hype words, runs far above its
// usual rate with several different people writing, with how many times the
// usual rate it reached. Plain state: the watcher passes its milliseconds.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace chat_twitch {

struct AjustesChat {
    std::uint64_t ventana_ms = 5000;      // sliding window, and one bucket of the history
    std::uint64_t historial_ms = 600000;  // 120 buckets
    std::uint64_t min_personas = 3;
    std::uint64_t calentamiento_ms = 60000;
    float factor = 3.0f;
    float minimo = 6.0f;
};

// Whether a message weighs double: one of its words is a hype word (exact,
// with case) or laughter ("jaja…", "jsjs…" in any case).
bool mensaje_con_hype(std::string_view texto);

class DetectorChat {
public:
    explicit DetectorChat(AjustesChat ajustes = {}) : ajustes_(ajustes) {}

    // One message at `ahora` (ms, never decreasing). The times the usual rate
    // when this message completes a hype moment.
    std::optional<float> mensaje(std::uint64_t ahora, const std::string& nombre, std::string_view texto);

private:
    // Whether at least `minimo` different senders wrote in the window.
    bool personas_distintas(std::uint64_t minimo) const;
    struct MensajeReciente {
        std::string nombre;
        std::uint64_t t;
        float peso;
    };
    AjustesChat ajustes_;
    std::optional<std::uint64_t> primer_mensaje_;
    std::optional<std::uint64_t> cubo_actual_;
    float cuenta_cubo_ = 0;
    std::deque<float> historial_;
    std::deque<MensajeReciente> ventana_;
    bool armado_ = true;
};

}  // namespace chat_twitch
