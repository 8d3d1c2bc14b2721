#pragma once
// obs-websocket 5 over JSON: op codes, the messages we build and the rules for
// reading what OBS sends. Plain C++ over nlohmann::json, shared by the client
// and by the fake OBS of the tests. The asynchronous exchanges that use these
// (handshake, request, batch) are declared in obs/peticion.hpp.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace obs::protocolo {

using nlohmann::json;

enum Op : std::uint64_t {
    HELLO = 0,
    IDENTIFY = 1,
    IDENTIFIED = 2,
    REIDENTIFY = 3,
    EVENT = 5,
    REQUEST = 6,
    REQUEST_RESPONSE = 7,
    REQUEST_BATCH = 8,
    REQUEST_BATCH_RESPONSE = 9,
};

// EventSubscription bits we name somewhere.
inline constexpr std::uint64_t EVENTOS_OUTPUTS = 1u << 6;
inline constexpr std::uint64_t EVENTOS_VOLUMEN = 1u << 16;

// Close code OBS uses when the Identify's authentication is wrong.
inline constexpr std::uint16_t CIERRE_AUTENTICACION = 4009;

// Every request id we send starts with this, then the connection's counter.
inline constexpr std::string_view PREFIJO_ID = "david-";

// Compact JSON text; nlohmann::json keeps object members in ascending order,
// so "d" comes before "op" and requestData's members are sorted too.
std::string escribir(const json& mensaje);


// "op" when it is an unsigned integer.
std::optional<std::uint64_t> op_de(const json& mensaje);

// The Hello's "authentication": ("challenge", "salt") when both are texts.
std::optional<std::pair<std::string, std::string>> leer_autenticacion(const json& autenticacion);

// obs-websocket's answer to a challenge:
// b64(sha256(b64(sha256(password + salt)) + challenge)).
std::string autenticacion(std::string_view contrasena, std::string_view salt, std::string_view challenge);

json identify(const std::optional<std::string>& autenticacion, std::optional<std::uint64_t> mascara_eventos);

json request(std::string_view id, std::string_view tipo, const std::optional<json>& datos);
// The same request as escribir(request(…)) writes it, without building the
// message first: every request the client sends goes through here.
std::string texto_request(std::string_view id, std::string_view tipo, const std::optional<json>& datos);

// One request inside a batch.
// Who built a request. Every request that writes settings into OBS is judged
// by the whole table at the last gate before the wire, whoever built it; only
// a snapshot this program signed puts back what it captured (its numbers
// still checked), since what it holds came from OBS itself. Each origin sends
// only the request types its list names (politica_peticiones.hpp).
enum class Origen : std::uint8_t {
    david,             // the program's own writers (scene building, widgets, the microphone chain,
                       // the design pages, the chat's actions…)
    plan,              // a plan's step the model wrote
    respaldo,          // a snapshot put back that this program did not sign
    respaldo_firmado,  // a snapshot this program signed
    deshacer,          // an undo kept in a plan's journal on disk
    alertas,           // the alerts layer's event to OBS's browser plugin, its one request
    perfil_puente,     // the removal of the profile the live bitrate change passes through
    servicio_emision,  // whether the profile has a server and a stream key (obs/servicio_emision.hpp)
};

struct PeticionLote {
    std::string tipo;
    std::optional<json> datos;
    Origen origen = Origen::david;
};

// A batch run serially (executionType 0), going on after a failed request
// unless `parar_al_fallar` (haltOnFailure: OBS runs nothing after the first
// request that fails). Inner ids are "<id>.<position>".
json request_batch(std::string_view id, const std::vector<PeticionLote>& peticiones, bool parar_al_fallar = false);
std::string id_en_lote(std::string_view id_lote, std::size_t posicion);

// What one requestStatus/responseData pair means.
struct Contestacion {
    bool exito = false;
    json datos;                    // responseData, or null (success)
    std::uint64_t codigo = 0;      // refusal: "code" when unsigned, else 0
    std::string comentario;        // refusal: "comment" when a text, else "sin detalle"
};
Contestacion leer_contestacion(const json& d);
// The same, taking responseData out of `d` instead of copying it (answers
// such as GetVersion or a whole scene list are large).
Contestacion leer_contestacion(json&& d);

// Whether a message is the response (op 7) to request `id`: its "d" is an
// object with members, has "requestStatus", and its "requestId" is exactly `id`.
bool es_respuesta_a(const json& mensaje, std::string_view id);
bool es_respuesta_de_lote_a(const json& mensaje, std::string_view id);

// The results of a batch response, one per request in request order. A
// request whose result is missing gets nothing.
std::vector<std::optional<Contestacion>> leer_lote(const json& mensaje, std::string_view id, std::size_t cuantas);

}  // namespace obs::protocolo
