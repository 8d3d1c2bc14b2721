#pragma once
// Choosing the device of the camera a montage made ("david · Cámara", or
// "david · Camera" in English, perhaps with a suffix that made it unique).
// Only those sources are changed this way: a camera of the streamer's own is
// theirs to set in OBS.
//
// The caller holds the OBS connection lock from the listing to the answer.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "obs/canal.hpp"
#include "obs/error.hpp"

namespace obs::montaje {

struct CamaraDisponible {
    std::string nombre;  // as OBS shows it
    std::string id;      // the source's video_device_id
    bool operator==(const CamaraDisponible&) const = default;
};

namespace textos {
inline constexpr std::string_view NO_ES_PROPIA = "Sólo se elige la cámara de las fuentes que creó david";
inline constexpr std::string_view YA_NO_APARECE = "Esa cámara ya no aparece en OBS: ¿se desconectó?";
inline constexpr std::string_view NO_RELEIDA = "OBS aceptó la cámara pero al releer no está puesta";
}  // namespace textos

// Nothing for a name a montage gives its camera (at most 60 characters);
// else the refusal.
std::optional<std::string> camara_propia(std::string_view fuente);

// The devices OBS offers for the source, in OBS's order (disabled ones and
// those without an id left out). Fails when the source is not a video
// capture source: "«<fuente>» no es una cámara".
QCoro::Task<ResultadoObs<std::vector<CamaraDisponible>>> camaras_de_fuente(std::string fuente, Canal& canal);

// Sets the device `id` (matched byte for byte among the listed ones) and
// reads it back.
QCoro::Task<ResultadoObs<CamaraDisponible>> elegir_camara(std::string fuente, std::string id, Canal& canal);

// {"nombre":…,"id":…}.
nlohmann::ordered_json escribir_camara(const CamaraDisponible& camara);

}  // namespace obs::montaje
