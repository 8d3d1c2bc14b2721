#pragma once
// The live bar's one read: whether OBS answers at all, and while it streams,
// for how long, at what bitrate and how many frames it dropped.
//
// A frozen OBS keeps its socket open, so only a request tells it apart from a
// quiet one. The read asks for the stream output's status with one limit of
// 3 s for everything: waiting for the connection and OBS's answer. When
// another command holds the connection all that time, the connection's last
// message decides: OBS talking in the last 3 s (a long restore) is busy, not
// frozen.
//
// The bitrate is the growth of the stream's byte counter between two reads,
// so the first read of a stream has none.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "obs/estado.hpp"

namespace obs::vivo {

inline constexpr std::chrono::milliseconds LIMITE{3000};

enum class Respuesta { responde, no_responde, ocupado, desconectado };

struct Lectura {
    Respuesta obs = Respuesta::desconectado;
    bool emitiendo = false;
    std::uint64_t duracionMs = 0;
    std::optional<std::uint64_t> kbps;
    std::uint64_t perdidos = 0;
    std::uint64_t totales = 0;
    double porcentajePerdidos = 0;
};

// What the read keeps between two calls; only touched on the back-end thread.
struct EstadoVivo {
    struct Muestra {
        std::uint64_t bytes = 0;
        std::chrono::steady_clock::time_point cuando;
    };
    std::optional<Muestra> anterior;
    // The connection's last-message time, from the last read that held it:
    // what tells busy from frozen when another command holds it now.
    std::shared_ptr<const std::chrono::steady_clock::time_point> latido;
};

// GetStreamStatus's answer read at `ahora`; `anterior` is the last sample and
// becomes this one (none while OBS does not stream).
Lectura de_estado_emision(const nlohmann::json& estado, std::optional<EstadoVivo::Muestra>& anterior,
                          std::chrono::steady_clock::time_point ahora);

// Busy or frozen, from when OBS last talked.
Respuesta sin_turno(const std::shared_ptr<const std::chrono::steady_clock::time_point>& latido,
                    std::chrono::steady_clock::time_point ahora);

QCoro::Task<Lectura> leer(std::shared_ptr<EstadoObs> estado, std::shared_ptr<EstadoVivo> vivo);

// {obs: "responde"|"no_responde"|"ocupado"|"desconectado", emitiendo,
// duracionMs, kbps (null: not known yet), perdidos, totales, porcentajePerdidos}.
nlohmann::ordered_json en_json(const Lectura& l);

}  // namespace obs::vivo
