/*
 * Plays the account side of Twitch: the OAuth and Helix calls over HTTP and the EventSub sessions
 * over WebSocket. A login goes from a device code, through `aprobar`, to a pair of tokens; a
 * socket that opens gets a session id in its welcome, and a Helix call with a live access token
 * ties a subscription to that id. Notifications then go to the session holding the subscription.
 * The token sets, the session map and the subscriptions are shared by both servers, so what a test
 * changes in one shows in the other.
 */
#include "fakes/twitch/twitch_falso.hpp"

#include <QUrlQuery>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "twitch_cuenta/eventsub.hpp"

namespace prueba {

using nlohmann::json;

namespace {

// OAuth errors carry the status and a message; the Helix ones below add the reason in `error`.
// Both repeat the HTTP status in the body.
RespuestaSimple error_oauth(int estado, const std::string& mensaje) {
    return {estado, json{{"status", estado}, {"message", mensaje}}.dump()};
}

RespuestaSimple error_helix(int estado, const std::string& razon, const std::string& mensaje) {
    return {estado, json{{"error", razon}, {"status", estado}, {"message", mensaje}}.dump()};
}

// A missing header reads as empty, so callers can compare or test a prefix without another check.
std::string cabecera(const PedidoSimple& p, const std::string& nombre) {
    auto it = p.cabeceras.find(nombre);
    return it == p.cabeceras.end() ? std::string() : it->second;
}

// The first match wins, and a missing field looks the same as an empty one. As `campos` puts the
// query first, a name in the query hides the same name in the body.
std::string campo(const std::vector<std::pair<std::string, std::string>>& cs, const std::string& nombre) {
    for (const auto& [n, v] : cs)
        if (n == nombre) return v;
    return {};
}

std::string ruta_sin_consulta(const std::string& ruta) { return ruta.substr(0, ruta.find('?')); }

}  // namespace

TwitchFalso::TwitchFalso() {
    // The HTTP server must exist before `bases()` is called below, since that reads its address.
    http_ = std::make_unique<HttpSimple>([this](const PedidoSimple& p) { return atender(p); });
    ws_.al_abrir = [this](ConexionFalsa& c) { al_abrir(c); };
    // The unused-session alarm holds a raw pointer to the connection, so it goes when the
    // connection closes, and the session leaves the map for the same reason.
    ws_.al_cerrar = [this](ConexionFalsa& c) {
        sin_uso_.erase(c.numero());
        auto it = sesion_de_conexion_.find(c.numero());
        if (it != sesion_de_conexion_.end()) sesiones_.erase(it->second);
    };
    // The client may send nothing but pongs.
    ws_.al_recibir = [this](ConexionFalsa& c, const std::string&) { cerrar_con(c, 4001); };
    // Points the client code at these servers for as long as this object lives; the destructor
    // takes the addresses back.
    if (!twitch_cuenta::fijar_direcciones_pruebas(bases())) throw std::runtime_error("TwitchFalso: addresses refused");
}

TwitchFalso::~TwitchFalso() {
    (void)twitch_cuenta::fijar_direcciones_pruebas(std::nullopt);
    // The alarms and the handlers capture `this`, so they are dropped before the members they use
    // are destroyed.
    sin_uso_.clear();
    gracia_.reset();
    ws_.al_abrir = nullptr;
    ws_.al_cerrar = nullptr;
    ws_.al_recibir = nullptr;
}

twitch_cuenta::BasesTwitch TwitchFalso::bases() const {
    // One HTTP server stands behind both addresses, as `atender` tells OAuth from Helix by the
    // path. Nothing in this class serves the last address.
    return {http_->base(), http_->base(), ws_.url("/ws"), "ws://127.0.0.1:9/"};
}

// One counter numbers every kind of id, so no two share a number: after "dispositivo1" a new pair
// is "acceso2" and "refresco3".
std::string TwitchFalso::nuevo_id(const char* prefijo) { return prefijo + std::to_string(++contador_); }

std::pair<std::string, std::string> TwitchFalso::nuevo_par() {
    std::pair<std::string, std::string> par{nuevo_id("acceso"), nuevo_id("refresco")};
    accesos_.insert(par.first);
    refrescos_.insert(par.second);
    // Remembers which access token belongs to the refresh token, so that a refresh can end both.
    acceso_de_refresco_[par.second] = par.first;
    return par;
}

std::string TwitchFalso::ultimo_codigo_usuario() const { return codigos_.empty() ? std::string() : codigos_.back().user_code; }

// Approves the newest code only; older ones stay pending, and without a code nothing happens.
void TwitchFalso::aprobar() {
    if (!codigos_.empty()) codigos_.back().aprobado = true;
}

// Skips the device login, but the tokens are registered like any others, so validation, refresh
// and Helix accept them.
twitch_cuenta::SesionTwitch TwitchFalso::sesion_valida() {
    auto [a, r] = nuevo_par();
    return {client_id, {a, r}, {login, user_id}};
}

// Only the access token stops working; its refresh token can still be spent for a new pair.
void TwitchFalso::caducar(const std::string& t) { accesos_.erase(t); }
bool TwitchFalso::acceso_vale(const std::string& t) const { return accesos_.count(t) > 0; }
bool TwitchFalso::refresco_vale(const std::string& t) const { return refrescos_.count(t) > 0; }

// Compares the path without its query, so `ruta` must be given without one.
std::vector<PedidoSimple> TwitchFalso::pedidos(const std::string& ruta) const {
    std::vector<PedidoSimple> v;
    for (const auto& p : http_->pedidos())
        if (ruta_sin_consulta(p.ruta) == ruta) v.push_back(p);
    return v;
}

std::vector<std::pair<std::string, std::string>> TwitchFalso::campos(const PedidoSimple& p) {
    std::vector<std::pair<std::string, std::string>> cs;
    auto anadir = [&](const QString& texto) {
        QUrlQuery q(texto);
        for (const auto& [n, v] : q.queryItems(QUrl::FullyDecoded)) cs.emplace_back(n.toStdString(), v.toStdString());
    };
    if (auto i = p.ruta.find('?'); i != std::string::npos) anadir(QString::fromStdString(p.ruta.substr(i + 1)));
    // Twitch reads form bodies; '+' stands for a space there.
    std::string cuerpo = p.cuerpo;
    // Done before the percent decoding, so that an encoded plus survives: "a+b%2Bc" reads as "a
    // b+c". The query above is decoded without this step.
    std::replace(cuerpo.begin(), cuerpo.end(), '+', ' ');
    if (cabecera(p, "content-type").rfind("application/x-www-form-urlencoded", 0) == 0) anadir(QString::fromStdString(cuerpo));
    return cs;
}

// A scripted answer goes out before any check and leaves the tokens and subscriptions as they
// were; with its script empty, the endpoint plays its normal part. The device endpoint has no
// script.
RespuestaSimple TwitchFalso::atender(const PedidoSimple& p) {
    const std::string ruta = ruta_sin_consulta(p.ruta);
    // Takes one answer per call, in the order they were queued.
    auto de_guion = [](std::deque<RespuestaSimple>& g) -> std::optional<RespuestaSimple> {
        if (g.empty()) return std::nullopt;
        auto r = g.front();
        g.pop_front();
        return r;
    };
    if (ruta == "/oauth2/device" && p.metodo == "POST") {
        const auto cs = campos(p);
        if (campo(cs, "client_id") != client_id) return error_oauth(400, "invalid client");
        // Braces evaluate from left to right, so `contador_` already holds the number just given:
        // "dispositivo1" goes with "CODIGO1".
        Codigo c{nuevo_id("dispositivo"), "CODIGO" + std::to_string(contador_)};
        codigos_.push_back(c);
        json j{{"device_code", c.device_code},
               {"expires_in", expira_en},
               {"interval", intervalo},
               {"user_code", c.user_code},
               {"verification_uri", verificacion + c.user_code}};
        return {200, j.dump()};
    }
    if (ruta == "/oauth2/token" && p.metodo == "POST") {
        if (auto r = de_guion(guion_token)) return *r;
        return token(p);
    }
    if (ruta == "/oauth2/validate" && p.metodo == "GET") {
        if (auto r = de_guion(guion_validar)) return *r;
        std::string a = cabecera(p, "authorization");
        // The token is accepted after either scheme word; the Helix call takes "Bearer " alone.
        for (const char* prefijo : {"OAuth ", "Bearer "})
            if (a.rfind(prefijo, 0) == 0) a = a.substr(std::string(prefijo).size());
        if (!acceso_vale(a)) return error_oauth(401, "invalid access token");
        json j{{"client_id", client_id}, {"login", login}, {"user_id", user_id}, {"expires_in", 14157}};
        // With no permissions the field is null, not an empty array.
        j["scopes"] = permisos.empty() ? json(nullptr) : json(permisos);
        return {200, j.dump()};
    }
    if (ruta == "/oauth2/revoke" && p.metodo == "POST") {
        if (auto r = de_guion(guion_revocar)) return *r;
        const auto cs = campos(p);
        if (campo(cs, "client_id") != client_id) return error_oauth(404, "client does not exist");
        // Only access tokens: a refresh token is not one, and the refresh
        // token of a revoked access token still works.
        if (accesos_.erase(campo(cs, "token")) == 0) return error_oauth(400, "Invalid token");
        return {200, "", "text/plain"};
    }
    if (ruta == "/helix/eventsub/subscriptions" && p.metodo == "POST") {
        // The hook runs once, ahead of even a scripted answer. It is cleared before it runs, so it
        // may set a new hook for the next call without losing it. A test can use it to change the
        // state between the client's decision to subscribe and the answer.
        if (auto antes = std::exchange(antes_de_helix, nullptr)) antes();
        if (auto r = de_guion(guion_helix)) return *r;
        return helix(p);
    }
    return error_helix(404, "Not Found", "unknown path");
}

// Serves both grants. A device code gives tokens once, after approval; a refresh token is
// exchanged for a new pair and is spent by it.
RespuestaSimple TwitchFalso::token(const PedidoSimple& p) {
    const auto cs = campos(p);
    const std::string grant = campo(cs, "grant_type");
    if (campo(cs, "client_id") != client_id) return error_oauth(400, "invalid client");
    if (grant == "urn:ietf:params:oauth:grant-type:device_code") {
        auto it = std::find_if(codigos_.begin(), codigos_.end(),
                               [&](const Codigo& c) { return c.device_code == campo(cs, "device_code"); });
        // A code already exchanged is refused like an unknown one, while one not yet approved gets
        // the pending answer and can be asked for again.
        if (it == codigos_.end() || it->usado) return error_oauth(400, "invalid device code");
        if (!it->aprobado) return error_oauth(400, "authorization_pending");
        it->usado = true;
        auto [a, r] = nuevo_par();
        json j{{"access_token", a}, {"expires_in", 14542}, {"refresh_token", r},
               {"scope", permisos}, {"token_type", "bearer"}};
        return {200, j.dump()};
    }
    if (grant == "refresh_token") {
        const std::string viejo = campo(cs, "refresh_token");
        // Looked at before the live set, because a spent token is no longer there and would pass
        // for one merely unknown, leaving the grant alive.
        if (refrescos_usados_.count(viejo)) {
            // A spent refresh token used again ends the whole grant.
            concesion_terminada_ = true;
            accesos_.clear();
            refrescos_.clear();
            return error_oauth(400, "Invalid refresh token");
        }
        if (!refrescos_.count(viejo)) return error_oauth(400, "Invalid refresh token");
        // Checked before the token is spent, so a call refused here leaves the refresh token good
        // for another try.
        if (confidencial && campo(cs, "client_secret").empty()) return error_oauth(400, "missing client secret");
        refrescos_.erase(viejo);
        refrescos_usados_.insert(viejo);
        // The pair ends together: the old access token goes with its refresh token.
        accesos_.erase(acceso_de_refresco_[viejo]);
        acceso_de_refresco_.erase(viejo);
        auto [a, r] = nuevo_par();
        json j{{"access_token", a}, {"expires_in", 14542}, {"refresh_token", r},
               {"scope", permisos}, {"token_type", "bearer"}};
        return {200, j.dump()};
    }
    return error_oauth(400, "unsupported grant type");
}

// Checks the token, the client id and the body in that order, then the session, so a request with
// several defects gets the error of the first one.
RespuestaSimple TwitchFalso::helix(const PedidoSimple& p) {
    std::string a = cabecera(p, "authorization");
    if (a.rfind("Bearer ", 0) != 0) return error_helix(401, "Unauthorized", "OAuth token is missing");
    // 7 is the length of "Bearer ".
    if (!acceso_vale(a.substr(7))) return error_helix(401, "Unauthorized", "Invalid OAuth token");
    if (cabecera(p, "client-id") != client_id) return error_helix(401, "Unauthorized", "Client-Id header is missing");
    if (cabecera(p, "content-type").rfind("application/json", 0) != 0)
        return error_helix(400, "Bad Request", "the body must be JSON");
    // Parsing without exceptions gives a discarded value for broken text; that is not an object,
    // so it ends in the 400 below.
    json b = json::parse(p.cuerpo, nullptr, false);
    if (!b.is_object() || b.value("type", "") != "channel.follow" || b.value("version", "") != "2")
        return error_helix(400, "Bad Request", "unknown type or version");
    const std::string sesion = b["transport"].value("session_id", "");
    auto it = sesiones_.find(sesion);
    // `cerrar_con` takes a session out of the map at once, so a client that subscribes during the
    // close gets this answer too.
    if (it == sesiones_.end() || !it->second->abierta())
        return error_helix(400, "Bad Request", "websocket transport session does not exist or has already disconnected");
    // Duplicates are judged per session: the same type may be held by another session.
    if (subs_[sesion].count("channel.follow")) return error_helix(409, "Conflict", "subscription already exists");
    subs_[sesion].insert("channel.follow");
    // The session is in use now, so the alarm that would close it with 4003 is dropped.
    sin_uso_.erase(it->second->numero());
    json d{{"id", nuevo_id("sub")}, {"status", "enabled"}, {"type", "channel.follow"}, {"version", "2"},
           {"cost", 0}, {"condition", b["condition"]}, {"transport", b["transport"]}};
    return {202, json{{"data", json::array({d})}, {"total", 1}, {"total_cost", 0}, {"max_total_cost", 10}}.dump()};
}

// The time is the same in every message; only the id tells them apart. Passing the same id twice
// lets a test send a repeated message.
json TwitchFalso::metadatos(const std::string& tipo, std::string id) const {
    return json{{"message_id", id}, {"message_type", tipo}, {"message_timestamp", "2024-03-21T17:03:55.498Z"}};
}

void TwitchFalso::al_abrir(ConexionFalsa& c) {
    // Only the presence of `reconnect=` counts; its number is not compared with anything.
    const bool de_reconexion = c.ruta().find("reconnect=") != std::string::npos;
    if (de_reconexion) {
        // A reconnect address is good only while the old socket is open.
        auto* vieja = conexion_de(de_reconexion_);
        if (de_reconexion_.empty() || !vieja || !vieja->abierta()) {
            // No session has been registered for this socket yet, so the close leaves the old
            // session and the pending reconnection untouched.
            cerrar_con(c, 4007);
            return;
        }
    }
    const std::string sesion = nuevo_id("sesion");
    // A raw pointer: the entry has to go when the connection closes, which `al_cerrar` and
    // `cerrar_con` see to.
    sesiones_[sesion] = &c;
    sesion_de_conexion_[c.numero()] = sesion;
    if (de_reconexion) {
        // The subscriptions move to the new session, so notifications follow without a new Helix
        // call. Clearing `de_reconexion_` makes the address work once: a second socket opened on
        // it gets 4007.
        subs_[sesion] = subs_[de_reconexion_];
        subs_.erase(de_reconexion_);
        de_reconexion_.clear();
    } else {
        // A new session must have a subscription within the keepalive window.
        ConexionFalsa* p = &c;
        sin_uso_[c.numero()] = reloj_->alarma(reloj_->monotono() + std::chrono::seconds(keepalive), [this, p, sesion] {
            if (p->abierta() && suscripciones(sesion) == 0) cerrar_con(*p, 4003);
        });
    }
    json j{{"metadata", metadatos("session_welcome", nuevo_id("m"))},
           {"payload",
            {{"session",
              {{"id", sesion},
               {"status", "connected"},
               {"connected_at", "2024-03-21T17:03:55.498Z"},
               {"keepalive_timeout_seconds", keepalive},
               {"reconnect_url", nullptr}}}}}};
    c.enviar(j.dump());
}

// Newest means the highest connection number. Ids cannot be compared as text for this, since
// "sesion10" sorts before "sesion9".
std::string TwitchFalso::sesion_abierta() const {
    std::string ultima;
    for (const auto& [s, c] : sesiones_)
        if (c->abierta() && (ultima.empty() || c->numero() > sesiones_.at(ultima)->numero())) ultima = s;
    return ultima;
}

// An unknown session gives null, so callers can pass the result of `sesion_abierta` directly and
// test the pointer for "none open".
ConexionFalsa* TwitchFalso::conexion_de(const std::string& sesion) const {
    auto it = sesiones_.find(sesion);
    return it == sesiones_.end() ? nullptr : it->second;
}

std::size_t TwitchFalso::suscripciones(const std::string& sesion) const {
    auto it = subs_.find(sesion);
    return it == subs_.end() ? 0 : it->second.size();
}

// The follower's `user_id` is 1337 whatever the name, so calls differ only in name, login and
// message id. An empty `id` gets a fresh one.
void TwitchFalso::seguidor(const std::string& nombre, const std::string& login_, std::string id) {
    seguidor_crudo(json{{"user_id", "1337"}, {"user_login", login_}, {"user_name", nombre},
                        {"broadcaster_user_id", user_id}, {"broadcaster_user_login", login},
                        {"broadcaster_user_name", login}, {"followed_at", "2024-03-21T17:03:55.498Z"}},
                   std::move(id));
}

void TwitchFalso::seguidor_crudo(json evento, std::string id) {
    if (id.empty()) id = nuevo_id("m");
    // To the session that holds the subscription (the newest one).
    ConexionFalsa* destino = nullptr;
    for (const auto& [s, c] : sesiones_)
        if (c->abierta() && suscripciones(s) > 0 && (!destino || c->numero() > destino->numero())) destino = c;
    // With no open session subscribed, the event is lost; it is not queued for a later one.
    if (!destino) return;
    json m = metadatos("notification", id);
    m["subscription_type"] = "channel.follow";
    m["subscription_version"] = "2";
    json j{{"metadata", m},
           {"payload",
            {{"subscription", {{"id", "sub"}, {"status", "enabled"}, {"type", "channel.follow"}, {"version", "2"}}},
             {"event", std::move(evento)}}}};
    destino->enviar(j.dump());
}

void TwitchFalso::mandar_keepalive() {
    // Goes to the newest open session, whether or not it has a subscription.
    if (auto* c = conexion_de(sesion_abierta()))
        c->enviar(json{{"metadata", metadatos("session_keepalive", nuevo_id("m"))}, {"payload", json::object()}}.dump());
}

void TwitchFalso::reconectar() { reconectar_a(ws_.url("/ws?reconnect=" + std::to_string(contador_ + 1))); }

void TwitchFalso::reconectar_a(const std::string& url) {
    const std::string s = sesion_abierta();
    auto* c = conexion_de(s);
    if (!c) return;
    // Set before the message goes out, so that the session is already known when the client opens
    // the new address. `al_abrir` reads it to find the old socket and its subscriptions.
    de_reconexion_ = s;
    // The old socket closes 30 s on, whether the client moved or not (a
    // client that moved has closed it by then).
    gracia_ = reloj_->alarma(reloj_->monotono() + std::chrono::seconds(30), [this, c] {
        if (c->abierta()) cerrar_con(*c, 4004);
    });
    json j{{"metadata", metadatos("session_reconnect", nuevo_id("m"))},
           {"payload",
            {{"session",
              {{"id", s}, {"status", "reconnecting"}, {"keepalive_timeout_seconds", nullptr}, {"reconnect_url", url}}}}}};
    c->enviar(j.dump());
}

// Ends the subscription in every session and tells those still in the map. The sockets stay open
// and the tokens stay valid; `desconectar_app` is the one that ends those as well.
void TwitchFalso::revocar(const std::string& estado) {
    for (auto& [s, subs] : subs_) {
        if (!subs.count("channel.follow")) continue;
        // Only the inner set shrinks; the session's entry stays, so the loop over `subs_` remains
        // valid.
        subs.erase("channel.follow");
        json m = metadatos("revocation", nuevo_id("m"));
        m["subscription_type"] = "channel.follow";
        m["subscription_version"] = "2";
        json j{{"metadata", m},
               {"payload", {{"subscription", {{"id", "sub"}, {"status", estado}, {"type", "channel.follow"}, {"version", "2"}}}}}};
        if (auto* c = conexion_de(s)) c->enviar(j.dump());
    }
}

void TwitchFalso::desconectar_app() {
    concesion_terminada_ = true;
    // Tokens go before the message does, so a client that reacts to the revocation by refreshing
    // or subscribing is already refused.
    accesos_.clear();
    refrescos_.clear();
    revocar("authorization_revoked");
}

void TwitchFalso::cerrar_con(ConexionFalsa& c, std::uint16_t codigo) {
    // The session ends with the close frame, before the socket goes.
    if (auto it = sesion_de_conexion_.find(c.numero()); it != sesion_de_conexion_.end()) sesiones_.erase(it->second);
    sin_uso_.erase(c.numero());
    // The reason text comes from the client's own table of close codes; a code not in it closes
    // with an empty reason.
    const auto* cierre = twitch_cuenta::eventsub::cierre(codigo);
    c.cerrar(codigo, cierre ? std::string(cierre->motivo) : std::string());
}

void TwitchFalso::cerrar_sesion(std::uint16_t codigo) {
    if (auto* c = conexion_de(sesion_abierta())) cerrar_con(*c, codigo);
}

// The text goes out unchecked, so a test can send malformed JSON or unknown message types; with no
// open session nothing is sent.
void TwitchFalso::enviar_crudo(const std::string& texto) {
    if (auto* c = conexion_de(sesion_abierta())) c->enviar(texto);
}

}  // namespace prueba
