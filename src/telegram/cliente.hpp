#pragma once
// The three Bot API calls of the bot (getMe, getUpdates, sendMessage) and
// deleteWebhook, over the one HTTP door. The token sits in every address, so
// no text of this file ever carries an address or a network library's words:
// every failure is one of the fixed Spanish texts of protocolo.hpp.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lib/base/resultado.hpp"
#include "lib/http.hpp"
#include "telegram/protocolo.hpp"

namespace telegram {

// Each exchange, long poll included, ends within this.
inline constexpr std::chrono::milliseconds kLimite{40000};
inline constexpr int kEsperaSondeo = 25;  // seconds Telegram holds a poll
// A flood wait longer than this is not waited out by a single send.
inline constexpr std::int64_t kEsperaMaximaEnvio = 60;

// The Bot API's base address, "https://api.telegram.org".
std::string base_api();
#ifdef DAVID_DIRECCIONES_PRUEBA
// Test builds only: the fake Bot API listens on loopback at a port chosen at
// run time (nullopt: back to the real one).
void fijar_base_pruebas(std::optional<std::string> base);
#endif

// "{base}/bot{token}/{metodo}".
std::string direccion(std::string_view base, std::string_view token, std::string_view metodo);

// The bot's user name ("tu bot" when getMe gives none), or a fixed text.
QCoro::Task<lib::Resultado<std::string>> nombre_bot(std::string base, std::string token);

// Sends `texto` (cut to 4096 UTF-16 units) as plain text. Sent means a 2xx
// answer with "ok": true; a flood wait is waited out once when it is short.
// `al_esperar` hears every flood wait Telegram gives (seconds, cut by
// acotar_reintento), so that the caller's other sends keep out of it.
QCoro::Task<lib::Resultado<void>> enviar_mensaje(std::string base, std::string token, std::int64_t chat,
                                                 std::string texto,
                                                 std::function<void(std::int64_t)> al_esperar = {});

// One sendMessage on a client the caller keeps (the loop's), never waiting:
// after a flood refusal, `reintentar` holds Telegram's wait in seconds, cut
// by acotar_reintento.
struct Envio {
    lib::Resultado<void> resultado;
    std::optional<std::int64_t> reintentar;
};
QCoro::Task<Envio> intentar_envio(lib::http::Cliente& cliente, std::string base, std::string token,
                                  std::int64_t chat, std::string texto);

// What one getUpdates brought.
struct FalloSondeo {
    enum class Tipo { Red, Raro, Token, Webhook, OtroLector, Esperar, Otro };
    Tipo tipo = Tipo::Red;
    std::string texto;               // for the front end
    std::int64_t reintentar = 0;     // seconds, for Esperar (1 to kEsperaMaxima)
};
using Sondeo = std::variant<std::vector<nlohmann::json>, FalloSondeo>;
QCoro::Task<Sondeo> pedir_updates(lib::http::Cliente& cliente, std::string base, std::string token,
                                  std::int64_t offset, int espera);

// deleteWebhook; true when Telegram said ok.
QCoro::Task<bool> borrar_webhook(lib::http::Cliente& cliente, std::string base, std::string token);

// The query of one poll: offset, timeout, allowed_updates=["message"].
std::string consulta_sondeo(std::int64_t offset, int espera);

}  // namespace telegram
