#pragma once
// Twitch calls through the program's one HTTP door: a 15-second limit on
// every whole exchange (10 s for a revocation), tokens handed to the redactor
// before anything is sent, and the door's failure kinds turned into the
// Spanish words that follow "Twitch no contestó: ".

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/base/resultado.hpp"
#include "lib/http.hpp"
#include "twitch_cuenta/direcciones.hpp"

namespace twitch_cuenta {

inline constexpr const char* kNoContesto = "Twitch no contestó: ";
inline constexpr const char* kAlgoRaro = "Twitch contestó algo raro: ";
inline constexpr const char* kSinConexionSegura = "Este equipo no puede abrir conexiones seguras (TLS) con Twitch.";

// A client with `limite` on each exchange, or the text of why none can be made.
lib::Resultado<std::unique_ptr<lib::http::Cliente>> cliente(std::chrono::milliseconds limite = kLimitePeticion);

inline lib::Resultado<std::unique_ptr<lib::http::Cliente>> cliente_http() { return cliente(); }

// The words for a failure of the door, as they follow kNoContesto.
std::string describir_fallo(lib::http::Fallo fallo, std::chrono::milliseconds limite);

// One request on a new client. The error is the whole text for the streamer:
// kNoContesto + the failure's words, or the client's own text.
QCoro::Task<lib::Resultado<lib::http::Respuesta>> pedir(lib::http::Peticion peticion, std::vector<std::string> secretos,
                                                        std::chrono::milliseconds limite = kLimitePeticion);

// A form POST (application/x-www-form-urlencoded, fields in the given order).
QCoro::Task<lib::Resultado<lib::http::Respuesta>> enviar_formulario(
    std::string url, std::vector<std::pair<std::string, std::string>> campos, std::vector<std::string> secretos,
    std::chrono::milliseconds limite = kLimitePeticion);

// "401 Unauthorized"; "599 <unknown status code>" for a code without a phrase.
std::string estado_con_frase(int estado);

// A list of one secret, made outside coroutines (GCC 12 cannot keep the
// array behind a braced list in a coroutine frame).
inline std::vector<std::string> solo(const std::string& secreto) { return std::vector<std::string>(1, secreto); }

inline bool es_exito(int estado) { return estado >= 200 && estado <= 299; }

}  // namespace twitch_cuenta
