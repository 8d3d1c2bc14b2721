#pragma once
// Whether the profile OBS has on can stream at all: a server to send to and,
// for the platforms OBS knows, a stream key. A profile made from nothing in
// OBS («Perfil → Nuevo» without its wizard) has neither, and OBS's start then
// fails with no word to the program. The answer that tells it carries the key
// itself, so it is read by one request of its own (the gate lets that form
// through for this origin alone, and no other request for it), and only
// whether each value is there is kept: the key never leaves this file.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "obs/canal.hpp"

namespace obs {

struct ServicioEmision {
    std::string tipo;      // "rtmp_common", "rtmp_custom", …
    bool servidor = false;  // a server to send to
    bool clave = false;     // a stream key
    // A custom server may carry its key inside its address: only a platform
    // OBS knows needs one of its own.
    bool listo() const { return servidor && (clave || tipo != "rtmp_common"); }
    bool operator==(const ServicioEmision&) const = default;
};

// GetStreamServiceSettings, with no data, built by this reader alone.
Pedido pedido_servicio_emision();

// From that request's answer (responseData): the kind and whether a server
// and a key are there. Nothing when the answer has no settings object.
std::optional<ServicioEmision> leer_servicio_emision(const nlohmann::json& datos);

// Where the streamer sets them, in OBS's own Spanish words.
inline constexpr const char* DONDE_SERVICIO =
    "en OBS, en Ajustes → Emisión (el «Servidor» y la «Clave de retransmisión»)";

// What the profile `perfil` lacks to stream, said for the streamer, or
// nothing when it has what it needs. `perfil` empty: the profile OBS has on.
std::optional<std::string> falta_para_emitir(const ServicioEmision& s, const std::string& perfil);

// Reads it on the channel; nothing when OBS did not answer it.
QCoro::Task<std::optional<ServicioEmision>> servicio_emision(Canal& canal);

}  // namespace obs
