#pragma once
// A fake Telegram Bot API on loopback that answers as api.telegram.org does
// for one bot: /bot<token>/<method> (method names in any case; parameters
// from the query, a form or a JSON body), every answer {"ok", "result"} or
// {"ok":false, "error_code", "description", "parameters"} with the HTTP
// status equal to error_code. getUpdates keeps a queue of updates with
// sequential ids, confirms those below `offset`, holds a long poll until an
// update comes or its timeout passes (one second of `timeout` lasts
// `segundo`), and ends an older poll with 409 when a newer one comes. A
// webhook flag refuses every poll until deleteWebhook. Errors, silence and
// cut answers are scripted per method; every request is logged.
//
// Flood control as Telegram plays it: a 429 with `retry_after` closes its
// method for that many seconds, and every call made before the wait is over
// gets a fresh 429 with the seconds still left (counted, so a test can show a
// client that did not wait).

#include <QObject>
#include <QTcpServer>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class QTcpSocket;
class QTimer;

namespace prueba {

struct PedidoBot {
    std::string metodo;    // lower case, as the server reads it
    std::string consulta;  // the query string as sent
    std::string cuerpo;
    nlohmann::json parametros;  // query, form or JSON, merged
};

struct EnviadoBot {
    std::int64_t chat = 0;
    std::string texto;
    bool con_formato = false;  // parse_mode or entities given
};

class BotFalso : public QObject {
public:
    explicit BotFalso(std::string token, std::chrono::milliseconds segundo = std::chrono::milliseconds(20));
    ~BotFalso() override;

    std::string base() const;
    const std::string& token() const { return token_; }

    // A text message queued as an update; its update_id. `de` 0: same as the chat.
    std::int64_t empujar(std::int64_t chat, std::string texto, bool privado = true, std::int64_t de = 0);
    // A message without text (a photo) from `chat`.
    std::int64_t empujar_sin_texto(std::int64_t chat);
    // The next update id jumps to `id` (Telegram after a week without updates).
    void saltar_a(std::int64_t id) { siguiente_ = id; }

    // The next `veces` calls of `metodo` fail with this answer.
    struct Error {
        int codigo = 400;
        std::string descripcion;
        std::optional<std::int64_t> reintentar;
    };
    void fallar(std::string metodo, Error error, int veces = 1);
    // The next call of `metodo` gets no answer at all, or half a body and a close.
    enum class Modo { Silencio, Cortar, NoJson };
    void raro(std::string metodo, Modo modo);
    // The next call of `metodo` gets this body with HTTP 200, whatever it
    // holds (a broken or hostile Bot API).
    void contestar(std::string metodo, std::string cuerpo);
    // An update queued as it is but for its `update_id`, which the queue gives.
    std::int64_t empujar_update(nlohmann::json update);

    void poner_webhook(bool puesto) { webhook_ = puesto; }
    void bloquear(std::int64_t chat) { bloqueados_.insert(chat); }
    void sin_nombre() { nombre_.reset(); }

    const std::vector<PedidoBot>& pedidos() const { return pedidos_; }
    std::vector<PedidoBot> pedidos_de(const std::string& metodo) const;
    const std::vector<EnviadoBot>& enviados() const { return enviados_; }
    std::size_t pendientes() const { return cola_.size(); }
    std::size_t sondeos_en_espera() const { return espera_ ? 1 : 0; }
    // Calls of `metodo` refused because they came before a flood wait was over.
    std::size_t prematuras(const std::string& metodo) const;

private:
    struct Espera {
        QTcpSocket* socket = nullptr;
        QTimer* reloj = nullptr;
        std::int64_t limite = 100;
    };
    void atender(QTcpSocket* socket);
    void responder(QTcpSocket* socket, const std::string& metodo, const nlohmann::json& p);
    void sondeo(QTcpSocket* socket, const nlohmann::json& p);
    void soltar_espera(bool conflicto);
    nlohmann::json sacar(std::int64_t limite) const;

    QTcpServer servidor_;
    std::string token_;
    std::chrono::milliseconds segundo_;
    std::deque<nlohmann::json> cola_;
    std::int64_t siguiente_ = 1000;
    std::int64_t mensaje_ = 1;
    std::map<std::string, std::deque<Error>> errores_;
    std::map<std::string, Modo> raros_;
    std::map<std::string, std::deque<std::string>> crudos_;
    // Per method, when its flood wait ends, and the calls made before that.
    std::map<std::string, std::chrono::steady_clock::time_point> cerrado_hasta_;
    std::map<std::string, std::size_t> prematuras_;
    bool webhook_ = false;
    std::set<std::int64_t> bloqueados_;
    std::optional<std::string> nombre_ = std::string("mi_bot");
    std::vector<PedidoBot> pedidos_;
    std::vector<EnviadoBot> enviados_;
    std::optional<Espera> espera_;
};

// The body of an answer as the Bot API writes it.
std::string ok_bot(const nlohmann::json& resultado);
std::string error_bot(int codigo, const std::string& descripcion, std::optional<std::int64_t> reintentar = {});

}  // namespace prueba
