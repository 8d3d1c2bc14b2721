#pragma once
// The model requests on the wire: one shared HTTP client for the process, the
// POST to "{base}/messages", and the exchange that feeds the streamed reply
// to LectorFlujo as it comes, under two limits measured on the process clock
// (plataforma::reloj): the settings' total limit for the whole exchange and
// kSilencio between chunks.

#include <QNetworkRequest>
#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <vector>

#include "agente/proveedor/ajustes.hpp"
#include "agente/proveedor/flujo.hpp"
#include "lib/base/resultado.hpp"

class QNetworkAccessManager;

namespace agente::proveedor {

inline constexpr std::chrono::seconds kSilencio{120};
inline constexpr std::chrono::seconds kInactivo{90};
// The most of an error answer's body that is read.
inline constexpr std::size_t kMaximoCuerpoError = 1u << 20;

// The shared client, built on first use on the calling (back-end) thread and
// kept until the process ends.
QNetworkAccessManager& cliente();

// POST {base}/messages with the JSON content type and the bearer credential.
QNetworkRequest peticion_http(const Proveedor& ajustes);

// One attempt, never retried: the reply or one Spanish text.
QCoro::Task<lib::Resultado<RespuestaModelo>> pedir_flujo(Proveedor ajustes, nlohmann::json cuerpo);

QCoro::Task<lib::Resultado<RespuestaModelo>> pedir_agente(Proveedor ajustes, std::vector<nlohmann::json> mensajes,
                                                          bool herramientas_permitidas);
QCoro::Task<lib::Resultado<RespuestaModelo>> pedir_disenador(Proveedor ajustes,
                                                             std::vector<nlohmann::json> mensajes);

}  // namespace agente::proveedor
