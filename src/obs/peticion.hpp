#pragma once
// The asynchronous exchanges of obs-websocket 5 on a live ClienteObs: the
// handshake, one request, and a batch of requests. Each needs its connection
// exclusively until it returns.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "obs/cliente.hpp"
#include "obs/error.hpp"
#include "obs/protocolo.hpp"
#include "obs/puerta_unica.hpp"

namespace obs::protocolo {

inline constexpr std::chrono::milliseconds LIMITE_SALUDO{4000};      // Hello, and the answer to Identify
inline constexpr std::chrono::milliseconds LIMITE_RESPUESTA{10000};  // renewed by every message that arrives

// What the last gate refuses from a request alone, before it reads anything
// from OBS (puerta_unica.hpp): a number OBS would take wrongly (rangos.hpp),
// and for a write of settings what the table refuses by itself. Every request
// and batch then passes the whole gate, reads included, before it is sent.
std::optional<ErrorObs> fuera_de_rango(const PeticionLote& p);
std::optional<ErrorObs> fuera_de_rango(std::string_view tipo, const std::optional<nlohmann::json>& datos);

// Hello → Identify → Identified. Sets cliente.version on success.
QCoro::Task<ResultadoObs<void>> identificarse(std::optional<std::uint64_t> mascara_eventos, ClienteObs& cliente,
                                              std::optional<std::string> contrasena);

// One request "david-<n>"; events that arrive meanwhile go into the ring.
// Answers responseData (null when OBS sent none), or the ErrorObs.
QCoro::Task<ResultadoObs<nlohmann::json>> peticion(ClienteObs& cliente, std::string tipo,
                                                   std::optional<nlohmann::json> datos = std::nullopt,
                                                   Origen origen = Origen::david);

// Several independent requests in one round trip, run by OBS one after the
// other, each going on after a failed one. The outer error is the
// connection's (sending, time, closing); each request's own answer or refusal
// is in the list, in request order. A request OBS gave no result for fails
// with a Protocolo error.
using ResultadosLote = std::vector<ResultadoObs<nlohmann::json>>;
QCoro::Task<ResultadoObs<ResultadosLote>> lote(ClienteObs& cliente, std::vector<PeticionLote> peticiones);
// The same within `plazo` altogether, for reads that must not hold a caller
// up for long: when it runs out the batch fails with a Tiempo error and its
// late answer is skipped by whatever request comes next.
QCoro::Task<ResultadoObs<ResultadosLote>> lote(ClienteObs& cliente, std::vector<PeticionLote> peticiones,
                                               std::chrono::milliseconds plazo);
// The batch stopped by OBS at the first request that fails (haltOnFailure),
// for changes that must not go out when a read before them failed. The
// requests after the failed one were not run and fail with NO_SE_ENVIO.
QCoro::Task<ResultadoObs<ResultadosLote>> lote_hasta_fallo(ClienteObs& cliente, std::vector<PeticionLote> peticiones);
// The last gate's verdict on each request, in order (nothing when it may
// go), its reads on this connection within their time. Nothing is sent.
QCoro::Task<std::vector<std::optional<ErrorObs>>> juzgar(ClienteObs& cliente, std::vector<PeticionLote> peticiones);
// The same for a plan's steps, each to go as a batch of its own
// (puerta_unica::juzgar_pasos).
QCoro::Task<std::vector<std::optional<ErrorObs>>> juzgar_pasos(ClienteObs& cliente, std::vector<PeticionLote> pasos,
                                                              std::vector<bool> a_la_vista,
                                                              puerta_unica::EnEsteEquipo equipo);

// Each request judged once by the last gate (its reads within their time):
// a refused one stays home with its own refusal, the others go as one batch
// that goes on after a failed request. When that batch as a whole failed,
// each of its requests carries the link's error.
QCoro::Task<ResultadosLote> lote_por_pedido(ClienteObs& cliente, std::vector<PeticionLote> peticiones);

// The eventData of the first event of type `tipo` after event number `desde`
// (ClienteObs::eventos_guardados) that `cumple` accepts: one the ring already
// holds, or one that arrives within `limite` on the connection's clock.
// Nothing when the time runs out or the connection ends; the next request
// then tells which.
QCoro::Task<std::optional<nlohmann::json>> esperar_evento(ClienteObs& cliente, std::uint64_t desde, std::string tipo,
                                                          std::function<bool(const nlohmann::json&)> cumple,
                                                          std::chrono::milliseconds limite);

}  // namespace obs::protocolo
