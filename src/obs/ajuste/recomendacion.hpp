#pragma once
// The output recommendation: which output size, frame rate and video bitrate
// the streamer's upload can carry on a platform, explained in a few plain
// sentences. The arithmetic is a pure function over plain data so every case
// of the ladder can be checked without OBS; `recomendar` only adds the canvas
// read around it.

#include <QCoroTask>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "obs/canal.hpp"
#include "obs/error.hpp"

namespace obs::ajuste {

enum class Plataforma { Twitch, Youtube, Kick };
enum class Prioridad { Fluidez, Nitidez };

struct Recomendacion {
    std::uint64_t ancho = 0;
    std::uint64_t alto = 0;
    std::uint64_t fps = 0;
    std::uint64_t kbps = 0;
    std::vector<std::string> porque;
    bool operator==(const Recomendacion&) const = default;
};

inline constexpr std::string_view SIN_SUBIDA =
    "Escribe tu velocidad de subida en Mbps (la da cualquier test de velocidad)";
inline constexpr std::string_view SIN_LIENZO = "OBS no dijo el tamaño de su lienzo";

// The words the front end sends; nothing for any other word.
std::optional<Plataforma> plataforma_de(std::string_view palabra);
std::optional<Prioridad> prioridad_de(std::string_view palabra);

// The canvas as OBS reported it (absent when OBS did not say) and the upload
// in Mbps. Refusals are `Rechazada` with the text to show.
ResultadoObs<Recomendacion> calcular(Plataforma plataforma, Prioridad prioridad, double subida_mbps,
                                     std::optional<std::uint64_t> lienzo_ancho,
                                     std::optional<std::uint64_t> lienzo_alto);

// Reads the canvas ("GetVideoSettings") and computes; a failed read is passed on unchanged.
QCoro::Task<ResultadoObs<Recomendacion>> recomendar(Canal& canal, Plataforma plataforma, Prioridad prioridad,
                                                    double subida_mbps);

nlohmann::ordered_json recomendacion_en_json(const Recomendacion& r);

}  // namespace obs::ajuste
