#pragma once
// The HTTP side of the cloud API: one client per call with the program's
// User-Agent and an 8-second limit on the whole exchange, the bearer header,
// and the rule that turns an error answer into the user's text.
//
// What a server sends is read with care: the body is capped (a larger body
// counts as unreadable, like a cut one), and a redirect is followed only to
// the same origin, so the device token never travels to another host.

#include <QNetworkRequest>
#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/base/resultado.hpp"

class QNetworkAccessManager;

namespace nube {

inline constexpr const char* kAgenteUsuario = "david/" DAVID_VERSION;
inline constexpr std::chrono::milliseconds kLimitePeticion{8000};
inline constexpr std::size_t kMaximoCuerpo = 4u << 20;

struct ClienteHttp {
    std::unique_ptr<QNetworkAccessManager> red;
    std::chrono::milliseconds limite = kLimitePeticion;
    ClienteHttp();
    ~ClienteHttp();
    ClienteHttp(ClienteHttp&&) noexcept;
};

// A new client. Fails with a short text when the network stack has no TLS.
lib::Resultado<std::unique_ptr<ClienteHttp>> cliente_http();

// A request to `url` with the client's settings (User-Agent, same-origin
// redirects only).
QNetworkRequest nueva_peticion(std::string_view url);

// Adds "Authorization: Bearer <token>" and remembers the token as a secret, so
// that no log line ever shows it.
void con_token(QNetworkRequest& peticion, std::string_view token);

struct RespuestaHttp {
    int estado = 0;
    // The body as one JSON value; null when empty, cut off by the limit,
    // larger than kMaximoCuerpo or not JSON.
    nlohmann::json valor;
    bool es_json = false;  // the body came whole and parsed (it may be the value null itself)
};

// Sends the request (GET without body, POST with "application/json" with it)
// and reads the answer. None when no answer head came within the client's
// limit or the request could not be sent at all.
QCoro::Task<std::optional<RespuestaHttp>> enviar(ClienteHttp& cliente, QNetworkRequest peticion,
                                                 std::optional<std::string> cuerpo);

// "404 Not Found"; "599 <unknown status code>" for an unregistered code.
std::string estado_con_frase(int estado);

// The error rule: the first 200 characters of a non-empty text at
// error.message of the answer, else `antes` + estado_con_frase + `despues`.
std::string texto_de_error(const nlohmann::json& valor, int estado, std::string_view antes,
                           std::string_view despues);

}  // namespace nube
