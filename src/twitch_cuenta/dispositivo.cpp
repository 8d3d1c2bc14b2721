/*
 * Runs the device-code sign-in as two coroutines joined by a detached launch. The first requests a
 * code, checks the answer and returns what the streamer must see; the second polls the token
 * endpoint until Twitch decides or time runs out, then checks the token and stores the session.
 * Both rely on the sign-out counter: its value is read before the first request, compared before
 * each poll and compared again under the session lock, so a sign-out in between wins. Each way out
 * of the polling loop emits one event, because nobody awaits the task's result.
 */
#include "twitch_cuenta/dispositivo.hpp"

#include <algorithm>
#include <chrono>

#include "json/campos.hpp"
#include "json/lector.hpp"
#include "lib/eventos.hpp"
#include "lib/panico.hpp"
#include "plataforma/reloj.hpp"
#include "twitch_cuenta/cliente.hpp"
#include "twitch_cuenta/desconectar.hpp"

namespace twitch_cuenta {

namespace {

constexpr const char* kNoSeEntiende = "su respuesta no se entiende";
constexpr const char* kGrantDispositivo = "urn:ietf:params:oauth:grant-type:device_code";
// Twitch has answered "invalid device code" for a moment while the streamer
// was still approving, and then completed the same code; an expired, used or
// unknown code keeps getting it. A few in a row end the wait.
constexpr int kCodigosInvalidosSeguidos = 3;
// A deadline further than this is not Twitch's (it gives 30 minutes).
constexpr std::uint64_t kCaducidadMaxima = 24 * 3600;

// Built outside the coroutines: GCC 12 cannot put a braced list of pairs
// made from string literals into a coroutine frame.
using Campos = std::vector<std::pair<std::string, std::string>>;

lib::http::Peticion peticion_validar(const BasesTwitch& b, const std::string& token) {
    lib::http::Peticion p;
    p.url = b.oauth + "/oauth2/validate";
    p.cabeceras = {{"Authorization", "OAuth " + token}};
    return p;
}

Campos campos_dispositivo(const std::string& client_id) {
    return {{"client_id", client_id}, {"scopes", std::string(kPermisoSeguidores)}};
}

Campos campos_token(const std::string& client_id, const std::string& device_code) {
    return {{"client_id", client_id},
            {"scopes", std::string(kPermisoSeguidores)},
            {"device_code", device_code},
            {"grant_type", kGrantDispositivo}};
}

void emitir_fallo(const std::string& motivo) {
    lib::emitir(kEventoTwitch, nlohmann::json{{"tipo", "fallo"}, {"motivo", motivo}});
}

}  // namespace

// All three fields may be absent, so an error body holding only a message still parses; the caller
// tells success from refusal by whether both tokens are there.
lib::Resultado<RespuestaToken> leer_respuesta_token(std::string_view cuerpo) {
    auto r = json::leer<RespuestaToken>(cuerpo);
    if (!r.ok()) return lib::falla(kNoSeEntiende);
    return std::move(r).valor();
}

QCoro::Task<lib::Resultado<std::optional<Cuenta>>> validar_token(BasesTwitch bases, std::string access_token) {
    auto r = co_await pedir(peticion_validar(bases, access_token), solo(access_token));
    if (!r.ok()) co_return lib::falla(r.error());
    // An empty account is a definite "this token is no good", kept apart from the error results,
    // where the token's state is unknown or its permission is lacking.
    if (r->estado == 401) co_return std::optional<Cuenta>{};
    // Any other refusal or a fault at Twitch says nothing about the token.
    if (!es_exito(r->estado)) co_return lib::falla(std::string(kNoContesto) + "respondió " + estado_con_frase(r->estado));
    auto v = json::leer<RespuestaValidar>(r->cuerpo);
    if (!v.ok()) co_return lib::falla(std::string(kAlgoRaro) + kNoSeEntiende);
    // Checked before the account fields, so a token without the follower permission gives
    // kSinPermiso even when login or user_id is missing too. An absent scope list counts as no
    // permission.
    const auto& ambitos = v->scopes;
    if (!ambitos || std::find(ambitos->begin(), ambitos->end(), kPermisoSeguidores) == ambitos->end())
        co_return lib::falla(kSinPermiso);
    if (!v->login || !v->user_id) co_return std::optional<Cuenta>{};
    co_return std::optional<Cuenta>{Cuenta{*v->login, *v->user_id}};
}

QCoro::Task<lib::Resultado<nlohmann::ordered_json>> conectar() {
    auto client_id = leer_client_id();
    if (!client_id) co_return lib::falla(kFaltaClientId);
    const BasesTwitch b = bases();
    // Read before the first suspension: a sign-out while the code is being requested already makes
    // the polling task stop.
    const std::uint64_t gen = generacion();
    auto r = co_await enviar_formulario(b.oauth + "/oauth2/device", campos_dispositivo(*client_id), {});
    if (!r.ok()) co_return lib::falla(r.error());
    if (!es_exito(r->estado)) {
        co_return lib::falla("Twitch rechazó el Client ID (" + estado_con_frase(r->estado) +
                             "). ¿Es de una app «Pública» registrada en " + std::string(kConsolaDesarrolladores) + "?");
    }
    auto d = json::leer<RespuestaDispositivo>(r->cuerpo);
    if (!d.ok()) co_return lib::falla(std::string(kAlgoRaro) + kNoSeEntiende);
    // The streamer is sent to this address: only Twitch's own site over https.
    if (!es_direccion_de_twitch(d->verification_uri)) co_return lib::falla(std::string(kAlgoRaro) + kDireccionAjena);
    nlohmann::ordered_json respuesta = nlohmann::ordered_json::object();
    respuesta["codigoUsuario"] = d->user_code;
    respuesta["url"] = d->verification_uri;
    respuesta["caducaEnS"] = d->expires_in;
    RespuestaDispositivo copia = *d;
    // Zero would make the task poll without a pause. The polling task applies the same minimum
    // again for itself.
    if (copia.interval == 0) copia.interval = 1;
    // The task runs on its own after this answer is returned, so it receives its own copies of
    // everything it needs. That is also why esperar_autorizacion takes its parameters by value.
    lib::lanzar(esperar_autorizacion(b, *client_id, std::move(copia), gen));
    co_return respuesta;
}

QCoro::Task<void> esperar_autorizacion(BasesTwitch b, std::string client_id, RespuestaDispositivo d,
                                       std::uint64_t generacion_inicial) {
    plataforma::Reloj& reloj = plataforma::reloj();
    // The monotonic clock keeps the deadline independent of changes to the system time. The clamp
    // bounds the wait at both ends: 0 becomes 1 second, 1800 stays as it is and 100000 becomes
    // 86400.
    const auto limite = reloj.monotono() + std::chrono::seconds(std::clamp<std::uint64_t>(d.expires_in, 1, kCaducidadMaxima));
    std::uint64_t intervalo = std::max<std::uint64_t>(d.interval, 1);
    int invalidos = 0;
    for (;;) {
        // The wait comes first, so even the first poll respects Twitch's interval. The counter and
        // the deadline are checked after it, since either may have changed during the sleep.
        co_await reloj.esperar(std::chrono::seconds(intervalo));
        if (generacion() != generacion_inicial) {
            emitir_fallo(kDesconectadaEntretanto);
            co_return;
        }
        if (reloj.monotono() >= limite) {
            emitir_fallo(kCodigoCaducado);
            co_return;
        }
        auto r = co_await enviar_formulario(b.oauth + "/oauth2/token", campos_token(client_id, d.device_code),
                                            solo(d.device_code));
        // A request that fails outright ends the sign-in with its text; only answers from Twitch
        // can keep the loop going.
        if (!r.ok()) {
            emitir_fallo(r.error());
            co_return;
        }
        auto t = leer_respuesta_token(r->cuerpo);
        if (!t.ok()) {
            emitir_fallo(std::string(kAlgoRaro) + t.error());
            co_return;
        }
        // Decided by the body, not the HTTP status: without both tokens the message says what to
        // do. An absent message equals none of the texts below and ends as "sin motivo".
        if (!t->access_token || !t->refresh_token) {
            const std::optional<std::string>& m = t->message;
            if (m == "authorization_pending") {
                // Only refusals in a row count, so a pending answer starts the count afresh.
                invalidos = 0;
                continue;
            }
            if (m == "slow_down") {
                // The longer interval lasts for the rest of the wait: starting at 5 seconds, two
                // such answers make it 15.
                intervalo += 5;
                continue;
            }
            if (m == "invalid device code") {
                // With a limit of 3, the first two refusals keep polling and the third ends the
                // wait.
                if (++invalidos < kCodigosInvalidosSeguidos) continue;
                emitir_fallo(kCodigoCaducado);
                co_return;
            }
            if (m == "access_denied") {
                emitir_fallo(kCancelada);
                co_return;
            }
            if (m == "expired_token") {
                emitir_fallo(kCodigoCaducado);
                co_return;
            }
            emitir_fallo(std::string(kNoDioToken) + (m ? *m : std::string("sin motivo")));
            co_return;
        }
        Tokens tokens{*t->access_token, *t->refresh_token};
        // The token answer does not say whose token it is; this call supplies the login and user
        // id that the stored session needs, and confirms the permission.
        auto cuenta = co_await validar_token(b, tokens.access_token);
        if (!cuenta.ok()) {
            emitir_fallo(cuenta.error());
            co_return;
        }
        if (!*cuenta) {
            emitir_fallo(kTokenNoVale);
            co_return;
        }
        SesionTwitch s{client_id, std::move(tokens), **cuenta};
        {
            auto guardia = co_await cerrojo_sesion().tomar();
            // The check at the top of the loop is out of date by now, after two network calls and
            // the wait for the lock. Repeating it under the lock that desconectar holds means a
            // sign-out comes either before it and is seen here, or after the save and removes the
            // file.
            if (generacion() != generacion_inicial) {
                // Released by hand, so that the revocation's network call does not run with the
                // session locked.
                guardia.soltar();
                // The streamer signed out meanwhile: this access goes back too.
                (void)co_await revocar(b, client_id, s.tokens.access_token);
                emitir_fallo(kDesconectadaEntretanto);
                co_return;
            }
            // A new sign-in replaces whatever pair was held in memory.
            olvidar_sesion_en_memoria();
            auto guardado = guardar_sesion(ruta_sesion(), s);
            if (!guardado.ok()) {
                emitir_fallo(guardado.error());
                co_return;
            }
        }
        // Emitted once the locked block has ended and the file is written, so a front end that
        // reacts by asking for the status finds the new session.
        lib::emitir(kEventoTwitch, nlohmann::json{{"tipo", "conectada"}, {"login", s.cuenta.login}});
        co_return;
    }
}

}  // namespace twitch_cuenta
