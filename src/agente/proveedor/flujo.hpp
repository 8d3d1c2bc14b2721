#pragma once
// The model's streamed reply, as plain data: the server-sent events are cut
// out of the received bytes, applied one by one to the reply's state, and the
// state turns into one RespuestaModelo (or one Spanish text) at the end. No
// network here: the transport (cliente.hpp) only feeds bytes in.
//
// What the server sends is bounded before anything is allocated for it: a
// block index above kIndiceMaximo or an event that grows past kEventoMaximo
// ends the reply as a broken stream, so a peer cannot make us reserve
// whatever it names. So does a reply that grows past what one turn can use:
// more than kTextoMaximo bytes of text (text, thinking, signatures and the
// blocks as they start, all counted together), a tool input of more than
// kEntradaMaxima bytes or nested deeper than the page's arguments may be, or
// more than kLlamadasMaximas tool calls.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agente/proveedor/ajustes.hpp"
#include "lib/base/resultado.hpp"

namespace agente::proveedor {

inline constexpr std::size_t kIndiceMaximo = 1024;
inline constexpr std::size_t kEventoMaximo = 8u << 20;
inline constexpr std::size_t kTextoMaximo = 1u << 20;
inline constexpr std::size_t kEntradaMaxima = 256u << 10;
inline constexpr std::size_t kLlamadasMaximas = 64;

inline constexpr const char* kTardo = "La IA tardó demasiado en contestar. Prueba otra vez.";
inline constexpr const char* kCallada = "La IA se quedó callada demasiado tiempo. Prueba otra vez.";
inline constexpr const char* kSaturado = "El servicio de IA está saturado. Prueba en un momento.";
inline constexpr const char* kVacio = "El servicio de IA contestó vacío.";
inline constexpr const char* kRechazoClave = "El servicio de IA rechazó la clave.";
inline constexpr const char* kReconectar = "La IA de david pidió volver a conectarse. Mándamelo otra vez.";
inline constexpr const char* kTopeDeGasto =
    "Se alcanzó el límite de gasto de tu plan del servicio de IA. No se puede usar hasta que el plan se renueve o lo amplíes.";
// Followed by when: "en 30 segundos.", "en 2 minutos."…
inline constexpr std::string_view kEspera = "El servicio de IA está ocupado. Prueba otra vez ";
inline constexpr std::string_view kSinConexion = "No pude hablar con el servicio de IA: ";
inline constexpr std::string_view kCortada = "Se cortó la conexión con el servicio de IA: ";
inline constexpr std::string_view kErrorEvento = "El servicio de IA devolvió un error: ";

// The descriptions of the two bounds, after kCortada.
inline constexpr const char* kIndiceFuera = "el índice de bloque pasa de 1024";
inline constexpr const char* kEventoGrande = "un evento pasa de 8 MiB";
inline constexpr const char* kSinCierre = "la respuesta acabó sin su cierre";
inline constexpr const char* kTextoGrande = "la respuesta pasa de 1 MiB de texto";
inline constexpr const char* kEntradaGrande = "la entrada de una herramienta pasa de 256 KiB";
inline constexpr const char* kEntradaHonda = "la entrada de una herramienta anida demasiados niveles";
inline constexpr const char* kDemasiadasLlamadas = "la respuesta pide más de 64 herramientas";

struct UsoModelo {
    std::uint64_t entrada = 0;
    std::uint64_t salida = 0;
    std::uint64_t cache = 0;
    std::uint64_t escrito = 0;
    std::uint64_t escrito1h = 0;
    double dolares = 0.0;
    bool estimado = false;

    // Field by field, as a turn adds up its requests.
    UsoModelo& operator+=(const UsoModelo& otro);
    bool operator==(const UsoModelo&) const = default;
};

struct LlamadaHerramienta {
    std::string id;
    std::string nombre;
    nlohmann::json entrada = nlohmann::json::object();
    bool operator==(const LlamadaHerramienta&) const = default;
};

struct RespuestaModelo {
    std::string texto;
    std::vector<LlamadaHerramienta> llamadas;
    std::string modelo;
    UsoModelo uso;
    nlohmann::json contenido = nlohmann::json::array();
    bool rechazada = false;
    bool cortada = false;
    bool operator==(const RespuestaModelo&) const = default;
};

struct EstadoFlujo {
    std::vector<nlohmann::json> bloques;
    std::string modelo;
    std::string stop_reason;
    std::uint64_t entrada = 0;
    std::uint64_t salida = 0;
    std::uint64_t cache = 0;
    std::uint64_t escrito = 0;
    std::uint64_t escrito1h = 0;
    bool cerrado = false;  // "message_stop" came
    std::size_t texto = 0;     // bytes counted against kTextoMaximo
    std::size_t llamadas = 0;  // tool blocks started
};

// Applies one event (its text, line feeds only). An error text ends the reply.
std::optional<std::string> leer_evento(EstadoFlujo& estado, std::string_view evento);

// Appends `fragmento` to the string member `miembro` of `bloque` (a missing
// or non-string member counts as ""; a null block becomes an object first).
void anadir_a_miembro(nlohmann::json& bloque, const char* miembro, std::string_view fragmento);

// Turns the gathered input fragments into "input"; a second call does nothing.
// Input that is not JSON becomes {}; input nested too deep ends the reply
// (the error text).
std::optional<std::string> cerrar_bloque(nlohmann::json& bloque);

std::vector<LlamadaHerramienta> llamadas_herramienta(const std::vector<nlohmann::json>& bloques);

// Input and output prices in dollars per million tokens for the model the
// server reported.
struct Precio {
    double entrada = 0;
    double salida = 0;
};
Precio precio_de(std::string_view modelo);
double coste(std::string_view modelo, const UsoModelo& uso);

// Closes every block and builds the result, or kVacio (or the error of a
// block that cannot be closed).
lib::Resultado<RespuestaModelo> terminar(EstadoFlujo estado);

// Whether a block of the reply may go back to the server in the next request
// as it is: no empty text, thinking only with its signature, a tool call only
// with its id, name and an object as input. The rest would be refused.
bool se_puede_devolver(const nlohmann::json& bloque);

// Cuts events out of the bytes as they come: carriage returns dropped, an
// event ends at a blank line. Linear in the bytes fed; the buffer holds at
// most one unfinished event and the current chunk.
class LectorFlujo {
public:
    // Applies every whole event in `trozo`. An error text ends the reply.
    std::optional<std::string> anadir(std::string_view trozo);
    // The body ended: what is left is one last event; then the result.
    lib::Resultado<RespuestaModelo> acabar();

    const EstadoFlujo& estado() const { return estado_; }

private:
    EstadoFlujo estado_;
    std::string buffer_;
    std::size_t inicio_ = 0;   // start of the unfinished event in buffer_
    std::size_t buscado_ = 0;  // bytes of buffer_ already searched for a blank line
};

// The error text for an answer outside 200..299; `reintentar` is its
// retry-after header (seconds), if any. Under the first rule it also forgets
// the stored device token (see the .cpp for when).
std::string error_http(const Proveedor& ajustes, int estado, std::string_view cuerpo, std::string_view reintentar = {});

// The same rules without touching any file: the text, and whether the token
// is due to be forgotten.
struct TextoHttp {
    std::string texto;
    bool reconectar = false;
};
TextoHttp texto_error_http(std::string_view clave, int estado, std::string_view cuerpo, std::string_view reintentar = {});

}  // namespace agente::proveedor
