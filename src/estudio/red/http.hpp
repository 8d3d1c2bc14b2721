#pragma once
// Plain HTTP to devices and helper programs on the streamer's own network
// (lights, the mixer's utility): one client per call, no proxy at all (a
// proxy would send a request meant for 192.168.x.x or 127.0.0.1 elsewhere),
// and one time limit over the whole exchange, body included.
//
// The caller tells two failures apart, because the streamer is told two
// different things: nothing came back (no head), or a head came and the body
// could not be read whole.

#include <QCoroTask>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "lib/base/resultado.hpp"

class QNetworkAccessManager;

namespace estudio::red {

// A device answers a few hundred bytes; anything past this is not one of them.
inline constexpr std::size_t kMaximoCuerpoLocal = 1u << 20;

struct ClienteLocal {
    std::unique_ptr<QNetworkAccessManager> red;
    std::chrono::milliseconds limite{3000};
    ClienteLocal();
    ~ClienteLocal();
};

// A new client with `limite` on each whole request and no proxy.
lib::Resultado<std::unique_ptr<ClienteLocal>> cliente_local(std::chrono::milliseconds limite);

struct RespuestaLocal {
    int estado = 0;
    // The whole body, or the reason it could not be read (cut off by the
    // limit, broken connection, too large).
    lib::Resultado<std::string> cuerpo = std::string();
};

// Sends `metodo` ("GET", "PUT", "POST") to `url`, with `cuerpo` as
// "application/json" when given. Nothing when no answer head arrived within
// the limit or the request could not be sent at all.
QCoro::Task<std::optional<RespuestaLocal>> enviar_local(ClienteLocal& cliente, std::string metodo, std::string url,
                                                        std::optional<std::string> cuerpo);

}  // namespace estudio::red
