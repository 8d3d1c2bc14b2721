#pragma once
// Reading Twitch chat lines (IRC with IRCv3 tags): who wrote a chat message
// and what, and which lines are alerts (a subscription, a renewal, gifted
// subscriptions, a raid, cheered bits). Pure functions: no state between
// lines, nothing reported.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "obs/alertas/tipos.hpp"

namespace chat_twitch {

// The tags of one line in their order; keys point into the line, values are
// unescaped copies. Keys may repeat: a lookup takes the first.
using Etiquetas = std::vector<std::pair<std::string_view, std::string>>;

// The tag text between "@" and the first space, split and unescaped.
Etiquetas leer_etiquetas(std::string_view texto);

// The value of the first tag `clave`, or "" (absent and empty read the same).
std::string_view etiqueta(const Etiquetas& etiquetas, std::string_view clave);

// "2000" → "Nivel 2", "3000" → "Nivel 3", "Prime" → "Prime", anything else "Nivel 1".
std::string nombre_plan(std::string_view plan);

obs::alertas::Alerta nueva_alerta(obs::alertas::TipoAlerta tipo, std::string_view quien, std::string detalle);
obs::alertas::Alerta alerta_bits(std::string_view quien, std::uint64_t bits);

// The bits of a cheer: an optional "+" and decimal digits that fit in 64 bits.
std::optional<std::uint64_t> leer_bits(std::string_view texto);

// The alert a chat line carries, if any.
std::optional<obs::alertas::Alerta> alerta_de_linea(std::string_view linea);

// A chat message: the sender's login (from the prefix) and the text.
struct Privmsg {
    std::string nombre;
    std::string texto;
    bool operator==(const Privmsg&) const = default;
};
std::optional<Privmsg> leer_privmsg(std::string_view linea);

// What a line means for the connection itself (beside the chat and alerts):
// a PING to answer, our JOIN confirmed (its echo or the room's state),
// Twitch's RECONNECT, a refused login, or a channel Twitch says is suspended.
enum class Control { Nada, Ping, Unido, Reconectar, Rechazado, Suspendido };
Control control_de_linea(std::string_view linea, std::string_view canal);

// Whether a tagged line came from a partner channel of a shared chat session
// (its source room is another one): it is not the streamer's chat.
bool de_otro_canal(const Etiquetas& etiquetas);

}  // namespace chat_twitch
