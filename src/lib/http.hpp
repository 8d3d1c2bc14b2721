#pragma once
// The one HTTP door for outside peers (Twitch, Telegram, the update feed…):
// one client per peer with a limit over each whole exchange (body included),
// a cap on the body, redirects followed only to the same origin, HTTP/1.1
// only (a bearer token must not sit in an HTTP/2 header table), any method,
// JSON or form bodies and extra headers.
//
// A failure comes back as a kind, never as Qt's text: Qt's texts carry the
// address, and some peers put the token in it (the Telegram Bot API). Each
// caller maps the kind to its own Spanish sentence.
//
// Test builds may send a peer to loopback: `direccion_permitida` accepts an
// http://127.0.0.1 or http://localhost address only there (DAVID_DIRECCIONES_PRUEBA,
// defined for the core library of builds with tests; use the same mark for
// any other test-only door to a peer's address).

#include <QCoroTask>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

class QNetworkAccessManager;

namespace lib::http {

inline constexpr std::size_t kMaximoCuerpo = 4u << 20;

struct Cliente {
    std::unique_ptr<QNetworkAccessManager> red;
    std::chrono::milliseconds limite{15000};
    std::size_t maximo = kMaximoCuerpo;
    Cliente();
    ~Cliente();
    Cliente(Cliente&&) noexcept;
};

// A new client with `limite` on each exchange and `maximo` bytes of body.
// None when the network stack has no TLS.
std::unique_ptr<Cliente> cliente(std::chrono::milliseconds limite, std::size_t maximo = kMaximoCuerpo);

struct Peticion {
    std::string metodo = "GET";  // GET, POST, PUT, PATCH, DELETE
    std::string url;
    std::vector<std::pair<std::string, std::string>> cabeceras;
    std::optional<std::string> cuerpo;
    std::string tipo = "application/json";  // Content-Type of the body, when there is one
};

// Builds an application/x-www-form-urlencoded body (each name and value
// percent-encoded).
std::string formulario(const std::vector<std::pair<std::string, std::string>>& campos);

struct Respuesta {
    int estado = 0;
    std::string cuerpo;
};

enum class Fallo {
    DireccionInvalida,  // not an address this build may reach
    SinRespuesta,       // refused, unreachable, TLS failure: no answer head
    Vencido,            // the limit ran out before the exchange ended
    Grande,             // the body passed the cap
    Cortado,            // a head came but the body broke off
};

using Resultado = std::variant<Respuesta, Fallo>;

// Sends one request. `secretos` are remembered by the redactor first, so
// that no log line ever shows them (a bearer token, a bot token…).
QCoro::Task<Resultado> enviar(Cliente& cliente, Peticion peticion, std::vector<std::string> secretos = {});

// Whether `url` may be reached: https with a host in every build; in test
// builds also http to 127.0.0.1, [::1] or localhost.
bool direccion_permitida(std::string_view url);

}  // namespace lib::http
