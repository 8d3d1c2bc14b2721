#pragma once
// Twitch on loopback, answering as Twitch does (see the wire reference of the
// project's peers): the OAuth device flow; token refresh (single-use refresh
// tokens, the old access token ends with the refresh, reusing a spent refresh
// token ends the whole grant, a confidential app is refused without its
// secret); validate; revoke (access tokens only: a refresh token is "Invalid
// token", and the refresh token of a revoked access token still works);
// Helix's EventSub subscription request; and the EventSub WebSocket with its
// welcome, keepalives, notifications, reconnect requests (subscriptions move
// with the session; creating one again is a 409), revocations (the socket
// stays open), silence, and Twitch's own closes: 4001 for anything the client
// sends, 4003 when the session has no subscription once the keepalive window
// after its welcome has passed, 4004 when a reconnect request was not
// followed within 30 s, 4007 for a reconnect whose old socket was already
// closed. Its timings run on its clock (the tests share their fake one with
// it). Everything it received is kept. While it lives, the program's Twitch
// addresses point at it.

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fakes/estudio/http_simple.hpp"
#include "fakes/ws_falso.hpp"
#include "plataforma/reloj.hpp"
#include "twitch_cuenta/direcciones.hpp"
#include "twitch_cuenta/sesion.hpp"

namespace prueba {

class TwitchFalso {
public:
    TwitchFalso();
    ~TwitchFalso();
    TwitchFalso(const TwitchFalso&) = delete;
    TwitchFalso& operator=(const TwitchFalso&) = delete;

    twitch_cuenta::BasesTwitch bases() const;

    // ---- OAuth ----
    std::string client_id = "abcdefghij0123456789";
    std::string login = "twitchdev";
    std::string user_id = "141981764";
    std::uint64_t expira_en = 1800;
    std::uint64_t intervalo = 5;
    // The verification address given with each code (the user code follows).
    std::string verificacion = "https://www.twitch.tv/activate?device-code=";
    // The scopes a token carries on validate (null when empty).
    std::vector<std::string> permisos = {"moderator:read:followers"};
    // A confidential app: codes and tokens as usual, but a refresh without
    // the app's secret is refused ("missing client secret").
    bool confidencial = false;

    // The last code the device endpoint handed out.
    std::string ultimo_codigo_usuario() const;
    void aprobar();   // the streamer approves the last code
    // Scripted answers that come before the fake's own logic, oldest first.
    std::deque<RespuestaSimple> guion_token;
    std::deque<RespuestaSimple> guion_validar;
    std::deque<RespuestaSimple> guion_revocar;
    std::deque<RespuestaSimple> guion_helix;
    // Runs once, as the next subscription request arrives and before it is
    // answered (a test moves the clock here to play a slow Helix).
    std::function<void()> antes_de_helix;

    // A session whose tokens the fake takes now.
    twitch_cuenta::SesionTwitch sesion_valida();
    // Twitch stops taking this access token (it expired); its refresh token
    // still works.
    void caducar(const std::string& access_token);
    bool acceso_vale(const std::string& access_token) const;
    bool refresco_vale(const std::string& refresh_token) const;
    // Access and refresh tokens Twitch would still take.
    std::size_t tokens_vivos() const { return accesos_.size() + refrescos_.size(); }
    // Whether a reused refresh token ended the grant.
    bool concesion_terminada() const { return concesion_terminada_; }
    // The streamer disconnects the app in Twitch's settings: every token
    // ends, and each subscription is revoked (authorization_revoked).
    void desconectar_app();

    // The clock of the EventSub timings (the system's until a test gives one).
    void usar_reloj(std::shared_ptr<plataforma::Reloj> reloj) { reloj_ = std::move(reloj); }

    // Requests to one path ("/oauth2/token", "/helix/eventsub/subscriptions"…).
    std::vector<PedidoSimple> pedidos(const std::string& ruta) const;
    // Form fields (or query fields) of a request, in order.
    static std::vector<std::pair<std::string, std::string>> campos(const PedidoSimple& p);

    // ---- EventSub ----
    ServidorWs& eventsub() { return ws_; }
    std::uint32_t keepalive = 10;
    // The open session's id ("" when none), and its connection.
    std::string sesion_abierta() const;
    ConexionFalsa* conexion_de(const std::string& sesion) const;
    // Subscriptions per session (a reconnect moves them).
    std::size_t suscripciones(const std::string& sesion) const;

    // A follow on the session that holds the subscription; the message id is
    // made up when not given (send the same id twice for a resend).
    void seguidor(const std::string& nombre, const std::string& login, std::string id = {});
    void seguidor_crudo(nlohmann::json evento, std::string id = {});
    void mandar_keepalive();
    // session_reconnect on the open session; the client's new connection
    // gets a welcome with a new id and the old session's subscriptions.
    void reconectar();
    void reconectar_a(const std::string& url);
    // A revocation of every subscription, with this status; the socket stays.
    void revocar(const std::string& estado = "authorization_revoked");
    void enviar_crudo(const std::string& texto);
    // Twitch closes the open session with one of its own codes (4000–4007)
    // and that code's reason.
    void cerrar_sesion(std::uint16_t codigo);

private:
    RespuestaSimple atender(const PedidoSimple& p);
    RespuestaSimple token(const PedidoSimple& p);
    RespuestaSimple helix(const PedidoSimple& p);
    void al_abrir(ConexionFalsa& c);
    void cerrar_con(ConexionFalsa& c, std::uint16_t codigo);
    std::string nuevo_id(const char* prefijo);
    nlohmann::json metadatos(const std::string& tipo, std::string id = {}) const;
    std::pair<std::string, std::string> nuevo_par();

    struct Codigo {
        std::string device_code;
        std::string user_code;
        bool aprobado = false;
        bool usado = false;
    };
    std::vector<Codigo> codigos_;
    std::set<std::string> accesos_;
    std::set<std::string> refrescos_;
    std::set<std::string> refrescos_usados_;
    bool concesion_terminada_ = false;
    std::uint64_t contador_ = 0;
    std::map<std::string, ConexionFalsa*> sesiones_;
    std::map<std::string, std::set<std::string>> subs_;
    std::map<int, std::string> sesion_de_conexion_;
    std::map<std::string, std::string> acceso_de_refresco_;
    std::string de_reconexion_;  // the session a reconnect moves away from
    std::shared_ptr<plataforma::Reloj> reloj_ = plataforma::reloj_sistema();
    // Per connection: the unused-session check, the reconnect's grace time.
    std::map<int, std::unique_ptr<plataforma::Alarma>> sin_uso_;
    std::unique_ptr<plataforma::Alarma> gracia_;
    ServidorWs ws_;
    std::unique_ptr<HttpSimple> http_;
};

}  // namespace prueba
