#pragma once
// A small DevTools-protocol client over QWebSocket: enough to evaluate script
// in the program's page and to watch its console.

#include <QString>
#include <QWebSocket>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace prueba {

// Runs the event loop until `listo` is true or the watchdog fires.
bool esperar(const std::function<bool()>& listo, std::chrono::milliseconds limite);

// The DevTools targets listening on `puerto` (GET /json), empty on failure.
nlohmann::json objetivos(int puerto);

class ClienteCdp {
public:
    bool conectar(const QString& url_ws, std::chrono::milliseconds limite);
    // One protocol call; nothing when the answer does not come in time.
    std::optional<nlohmann::json> llamar(const std::string& metodo, nlohmann::json params,
                                         std::chrono::milliseconds limite = std::chrono::seconds(60));
    // Evaluates an expression in the page, awaiting a promise. Value: the
    // `result` object of Runtime.evaluate, with `exceptionDetails` when it threw.
    nlohmann::json evaluar(const std::string& expresion,
                           std::chrono::milliseconds limite = std::chrono::seconds(60));
    // Protocol events received so far.
    const std::vector<nlohmann::json>& eventos() const { return eventos_; }

private:
    QWebSocket ws_;
    int siguiente_ = 1;
    std::map<int, nlohmann::json> respuestas_;
    std::vector<nlohmann::json> eventos_;
};

}  // namespace prueba
