#pragma once
// The Telegram Bot API as the bot speaks it, without the network: the token's
// form, one incoming update, every answer's envelope (`ok`, `error_code`,
// `description`, `parameters.retry_after`), the texts the bot sends, the link
// code, and the window event that tells the front end what the bot does.
// Pure functions over plain data.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace telegram {

namespace textos {
inline constexpr std::string_view NO_CONTESTA =
    "Telegram no contesta: puede que este PC no tenga internet o que algo bloquee api.telegram.org. Comprueba la "
    "conexión y vuelve a encender el bot.";
inline constexpr std::string_view RARO = "Telegram contestó algo raro";
inline constexpr std::string_view TOKEN_MALO = "Telegram no reconoce ese token: cópialo otra vez de @BotFather";
inline constexpr std::string_view OTRO_LECTOR =
    "Otro programa está leyendo los mensajes de este bot (¿david abierto en otro PC?). Ciérralo: "
    "Telegram sólo deja que lea uno.";
inline constexpr std::string_view BLOQUEADO = "Telegram no deja escribir a ese chat: ¿bloqueaste el bot o lo borraste?";
inline constexpr std::string_view SIN_CHAT = "Telegram no encuentra ese chat.";
inline constexpr std::string_view ESPERA_LARGA = "Telegram pide esperar demasiado antes de mandar otro mensaje.";
inline constexpr std::string_view VINCULADO =
    "Listo: este chat queda vinculado a david. Pregúntame lo que quieras, como en la app (escribe /ayuda).";
inline constexpr std::string_view PRIVADO_LARGO =
    "Este bot es privado. Si eres el dueño, mándame el código que enseña david.";
inline constexpr std::string_view PRIVADO = "Este bot es privado.";
inline constexpr std::string_view CODIGO_CADUCADO =
    "Ese código ya caducó. Mira en david el código nuevo y mándamelo.";
inline constexpr std::string_view DEMASIADOS_INTENTOS =
    "Demasiados códigos equivocados desde este chat. Mira en david el código nuevo.";
}  // namespace textos

// Largest text Telegram takes in one message, counted in UTF-16 units (the
// strictest count Telegram uses, so the cut always fits).
inline constexpr std::size_t kMaximoMensaje = 4096;
// What reaches the conversation of one incoming text, in characters.
inline constexpr std::size_t kMaximoEntrada = 500;

// 5 to 15 ASCII digits, ":", 30 to 60 of [A-Za-z0-9_-].
bool token_valido(std::string_view token);

// The first `maximo` UTF-16 units of a UTF-8 text, never half a surrogate pair.
std::string cortar_utf16(std::string_view texto, std::size_t maximo);
// The first `maximo` characters (scalar values).
std::string cortar_caracteres(std::string_view texto, std::size_t maximo);

// One incoming update as the loop uses it.
struct MensajeTelegram {
    std::int64_t update_id = 0;
    std::int64_t chat_id = 0;  // message.chat.id; 0 when missing or not a 64-bit integer
    std::int64_t de = 0;       // message.from.id, the sender; 0 likewise
    bool privado = false;      // message.chat.type is "private"
    std::string texto;         // message.text, at most kMaximoEntrada characters
    bool operator==(const MensajeTelegram&) const = default;
};
// None for an element that is not an object or has no 64-bit `update_id`.
std::optional<MensajeTelegram> leer_update(const nlohmann::json& elemento);

// The updates of one poll the bot takes on, and the offset that confirms them.
struct Lote {
    std::vector<MensajeTelegram> nuevos;  // in the answer's order
    std::int64_t offset = 0;
    bool renumerado = false;  // Telegram started its numbering again
};
// Only updates at or above `offset` are new: an older id is one the bot
// already took on (or a broken server's), and never moves the offset back.
// An id of INT64_MAX cannot be confirmed and is left out; the offset never
// overflows. One exception, because Telegram numbers afresh after a week
// without updates and then ignores an offset that lies ahead of its queue:
// when two answers in a row start with the same old update, the queue was
// renumbered, and the bot follows it. `repetida` carries the first id of the
// last answer that held only old updates from one poll to the next.
Lote elegir_updates(std::int64_t offset, const std::vector<MensajeTelegram>& leidos,
                    std::optional<std::int64_t>& repetida);

// Flood waits: Telegram's `retry_after` is seconds; a longer one than an hour
// comes from a broken or hostile server and is cut to an hour, a zero or
// negative one to a second.
inline constexpr std::int64_t kEsperaMaxima = 3600;
std::int64_t acotar_reintento(std::int64_t segundos);

// One answer of the Bot API, read whatever its HTTP status.
struct Contestacion {
    int estado = 0;                          // HTTP status
    bool ok = false;                         // `ok` is the JSON value true
    int codigo = 0;                          // `error_code`, else the HTTP status
    std::string descripcion;                 // `description` when a text
    std::optional<std::int64_t> reintentar;  // parameters.retry_after, seconds
    nlohmann::json resultado;                // `result`, null when missing
    // Success as the bot counts it: a 2xx status and "ok": true.
    bool entregada() const { return ok && estado >= 200 && estado < 300; }
};
// None when the body is not a JSON object.
std::optional<Contestacion> leer_contestacion(int estado, std::string_view cuerpo);

// Conflicts of getUpdates: a webhook set on the bot, or another poller.
bool es_conflicto_webhook(const Contestacion& c);

// The text after the link command: blanks trimmed, then every leading
// "/vincular" dropped with the blanks after it.
std::string resto_de_vincular(std::string_view texto);

// n mod 1,000,000 as six digits with leading zeros.
std::string codigo_de(std::uint32_t n);

// The payload of the window event "david://telegram".
namespace evento {
struct Escuchando {
    std::string bot;
};
struct Vinculado {
    std::int64_t chat_id = 0;
};
struct Intruso {};
struct Caido {
    std::string motivo;
};
// Telegram asked the bot to wait (flood control): it reads and answers
// nothing before `hasta` (Unix seconds).
struct Esperando {
    std::uint64_t hasta = 0;
};
// A new link code was drawn (the old one expired or was guessed at too often).
struct Codigo {
    std::string codigo;
    std::uint64_t vence = 0;  // Unix seconds
};
// One message in or out of the linked chat, for the front end's list.
struct Mensaje {
    std::string de;  // "tu" or "david"
    std::string texto;
};
}  // namespace evento
using EventoTelegram = std::variant<evento::Escuchando, evento::Vinculado, evento::Intruso, evento::Caido,
                                    evento::Codigo, evento::Mensaje, evento::Esperando>;
// {"tipo": <variant>, ...fields}.
nlohmann::ordered_json evento_en_json(const EventoTelegram& e);

}  // namespace telegram
