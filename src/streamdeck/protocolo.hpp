#pragma once
// The wire of the Stream Deck local channel: one JSON request line from the
// plugin, one compact JSON reply line back. Plain rules, no I/O: the channel
// (canal.hpp) reads and writes the lines, the key executor runs the actions.
//
// A request is an object {id, token, accion, parametros} (or the same four as
// an array, in that order). Before it sends its token, the plugin asks the
// server to prove that it knows the token too ("saludo" with a random
// challenge `reto`): the answer carries HMAC-SHA-256(token, "david-streamdeck:" +
// reto) in hex, which only a server holding the token can compute.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace streamdeck {

// The pipe's name: \\.\pipe\david-streamdeck on Windows.
inline constexpr std::string_view NOMBRE_TUBERIA = "david-streamdeck";
inline constexpr std::string_view RUTA_WINDOWS = "\\\\.\\pipe\\david-streamdeck";

// A line longer than this, its LF counted, is refused.
inline constexpr std::size_t LARGO_MAXIMO = 4096;
// At most this many accepted requests per connection in any one second.
inline constexpr std::size_t RITMO_MAXIMO = 10;
// Wrong tokens on one connection before it is closed.
inline constexpr std::uint32_t TOKENS_MALOS_POR_CONEXION = 3;

namespace textos {
inline constexpr std::string_view DEMASIADO_LARGO = "Pedido demasiado largo";
inline constexpr std::string_view NO_ES_PEDIDO = "Eso no es un pedido de david";
inline constexpr std::string_view TOKEN_MALO = "Token incorrecto: cópialo otra vez desde david";
inline constexpr std::string_view DEMASIADO_RAPIDO = "Demasiado rápido: espera un segundo";
inline constexpr std::string_view FALTA_ESCENA = "Falta el nombre de la escena (en los ajustes de la tecla)";
inline constexpr std::string_view FRENO =
    "Demasiados tokens incorrectos seguidos: espera unos segundos y copia el token otra vez desde david";
inline constexpr std::string_view RETO_MALO = "El saludo necesita un reto de 64 cifras hexadecimales";
}  // namespace textos

struct Pedido {
    std::uint64_t id = 0;
    std::string token;
    std::string accion;
    nlohmann::json parametros;       // null when absent
    std::optional<std::string> reto;  // only the greeting reads it
};

// The request in one line (its LF and a CR before it already cut off or
// not), or nothing when the line is not a request: malformed JSON, a key given
// twice, an `id` that is not a plain integer of 0..2^64-1, a `token` or
// `accion` that is not a text, no `accion`, more than four array values.
std::optional<Pedido> leer_pedido(std::string_view linea);

// One line taken off the front of what a connection has sent so far: the line
// (its LF taken off, a CR before it left in), nothing yet (`Falta`: no LF in
// the first LARGO_MAXIMO bytes and not more than that many held), or a line
// that is already too long (`Demasiado`: its LF would be past LARGO_MAXIMO).
// Only a whole line is taken off `buffer`.
struct CorteLinea {
    enum class Tipo { Linea, Falta, Demasiado };
    Tipo tipo = Tipo::Falta;
    std::string linea;
};
CorteLinea cortar_linea(std::string& buffer);

struct AccionDeck {
    enum class Tipo { Escena, Clip, Micro, Luz, Estado };
    Tipo tipo = Tipo::Estado;
    std::string escena;  // Escena only: trimmed and checked
    bool operator==(const AccionDeck&) const = default;
};

std::string_view palabra(AccionDeck::Tipo tipo);

// The action of a request, or the refusal's text: "escena" without a usable
// name, or a word that is none of the five (case counts).
std::variant<AccionDeck, std::string> decodificar_accion(const Pedido& pedido);

// What a key gives: its text for the streamer, and a state for "micro" and
// "estado".
struct ResultadoTecla {
    bool ok = false;
    std::string mensaje;
    std::optional<nlohmann::ordered_json> estado;
};
using EjecutorDeck = std::function<QCoro::Task<ResultadoTecla>(AccionDeck)>;

struct RespuestaDeck {
    std::uint64_t id = 0;
    bool ok = false;
    std::string mensaje;
    std::optional<nlohmann::ordered_json> estado;  // left out of the line when empty
};

// Compact JSON with the keys id, ok, mensaje[, estado], and one LF.
std::string linea_respuesta(const RespuestaDeck& r);

// Byte-for-byte equality of two tokens in a time that does not depend on
// where they differ. An empty token never matches.
bool token_igual(std::string_view recibido, std::string_view canal);

// The server's proof for the greeting: lowercase hex of
// HMAC-SHA-256(token, "david-streamdeck:" + reto).
std::string prueba_servidor(std::string_view token, std::string_view reto);
// Whether `reto` is 64 lowercase hexadecimal characters.
bool reto_valido(std::string_view reto);

// 64 lowercase hexadecimal characters from 32 bytes of the system's random
// generator.
std::string token_nuevo();

using Reloj = std::function<std::chrono::steady_clock::time_point()>;

// The acceptance times of one connection: at most RITMO_MAXIMO within any
// second. A time exactly one second old still counts; a time that reads later
// than now counts as zero seconds old.
class VentanaRitmo {
public:
    bool aceptar(std::chrono::steady_clock::time_point ahora);

private:
    std::deque<std::chrono::steady_clock::time_point> tiempos_;
};

}  // namespace streamdeck
