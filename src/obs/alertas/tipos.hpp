#pragma once
// What every piece of the alerts feature shares: the eight alert kinds, one
// alert, and the event through which the back end tells the page what the
// alerts engine is doing (`david://alerta`).
//
// The texts of an alert are kept as their producer wrote them (a viewer's name
// is data from outside): they are cleaned and cut only on their way into OBS,
// and the page shows them as text.

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "lib/base/resultado.hpp"

namespace obs::alertas {

// The order is fixed: it is the order of the designer's list of alert kinds
// and of every message that lists them.
enum class TipoAlerta { Seguidor, Sub, Resub, Regalo, Raid, Bits, Donacion, Clip };

constexpr std::array<std::pair<TipoAlerta, std::string_view>, 8> variantes_json(TipoAlerta) {
    return {{{TipoAlerta::Seguidor, "seguidor"},
             {TipoAlerta::Sub, "sub"},
             {TipoAlerta::Resub, "resub"},
             {TipoAlerta::Regalo, "regalo"},
             {TipoAlerta::Raid, "raid"},
             {TipoAlerta::Bits, "bits"},
             {TipoAlerta::Donacion, "donacion"},
             {TipoAlerta::Clip, "clip"}}};
}

struct Alerta {
    TipoAlerta tipo = TipoAlerta::Seguidor;
    std::string quien;    // who caused it: the viewer, the raiding channel…
    std::string detalle;  // the line under it: the tier, the months, the viewers, the bits…
    bool operator==(const Alerta&) const = default;
};

// The kind's JSON text ("donacion", without an accent).
std::string_view texto_tipo(TipoAlerta tipo);
void escribir_tipo_alerta(TipoAlerta tipo, nlohmann::ordered_json& destino);

// The kind from a JSON value: its exact text, or the one-member map
// {"raid": null}. Anything else answers the JSON reader's message.
lib::Resultado<TipoAlerta, std::string> leer_tipo_alerta(const nlohmann::json& valor);

// For the command table: the reader's message, or nothing when it reads.
std::optional<std::string> validar_tipo_alerta(const nlohmann::json& valor);

nlohmann::ordered_json alerta_json(const Alerta& alerta);

// The payload of `david://alerta`.
struct Conectado {
    std::string canal;  // the chat reader joined this channel's chat
};
struct Caido {
    std::string motivo;  // a reader's connection to Twitch failed, in its own words
    std::uint64_t reintentoMs = 0;  // how long until it tries again; 0: not said
};
struct Manejada {
    Alerta alerta;
    bool mostrada = false;              // OBS accepted it
    std::optional<std::string> error;   // why not, when it did not
};
struct Apagado {};

using EventoAlerta = std::variant<Conectado, Caido, Manejada, Apagado>;

inline constexpr std::string_view EVENTO = "david://alerta";

// Compact JSON, `tipo` first: {"tipo":"alerta","alerta":{…},"mostrada":true,"error":null}.
nlohmann::ordered_json evento_json(const EventoAlerta& evento);

// Sends the event to the page. Never fails: an event nobody can take is lost.
void emitir(const EventoAlerta& evento);

}  // namespace obs::alertas
