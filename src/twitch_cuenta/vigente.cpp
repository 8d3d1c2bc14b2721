#include "twitch_cuenta/vigente.hpp"

#include "twitch_cuenta/cliente.hpp"
#include "twitch_cuenta/dispositivo.hpp"

namespace twitch_cuenta {

namespace {

std::vector<std::pair<std::string, std::string>> campos_refresco(const SesionTwitch& s) {
    return {{"client_id", s.client_id}, {"grant_type", "refresh_token"}, {"refresh_token", s.tokens.refresh_token}};
}

}  // namespace

QCoro::Task<std::optional<SesionTwitch>> sesion_vigente() {
    std::optional<SesionTwitch> s;
    {
        auto guardia = co_await cerrojo_sesion().tomar();
        s = leer_sesion(ruta_sesion());
    }
    if (!s) co_return std::nullopt;
    const BasesTwitch b = bases();
    auto v = co_await validar_token(b, s->tokens.access_token);
    if (!v.ok()) co_return std::nullopt;
    if (*v) {
        s->cuenta = **v;
        co_return s;
    }
    auto renovada = co_await renovar_tokens(b, *s);
    if (!renovada.ok()) co_return std::nullopt;
    co_return std::move(renovada).valor();
}

QCoro::Task<lib::Resultado<SesionTwitch>> renovar_tokens(BasesTwitch b, SesionTwitch sesion) {
    // The whole exchange runs under the session lock: two refreshes with the
    // same single-use token would end the sign-in at Twitch, and a sign-out
    // waits for this one and then withdraws the pair it stored.
    auto guardia = co_await cerrojo_sesion().tomar();
    auto guardada = leer_sesion(ruta_sesion());
    if (!guardada) co_return lib::falla(kSesionCaducada);  // signed out meanwhile
    if (guardada->tokens != sesion.tokens) co_return *guardada;  // another caller renewed it already
    auto r = co_await enviar_formulario(b.oauth + "/oauth2/token", campos_refresco(*guardada),
                                        solo(guardada->tokens.refresh_token));
    if (!r.ok()) co_return lib::falla(r.error());
    auto t = leer_respuesta_token(r->cuerpo);
    if (!t.ok()) co_return lib::falla(std::string(kAlgoRaro) + t.error());
    if (!t->access_token || !t->refresh_token) co_return lib::falla(kSesionCaducada);
    SesionTwitch nueva = *guardada;
    nueva.tokens = Tokens{*t->access_token, *t->refresh_token};
    // Stored the moment it arrives: the old refresh token is spent now.
    (void)guardar_sesion(ruta_sesion(), nueva);
    guardia.soltar();
    auto v = co_await validar_token(b, nueva.tokens.access_token);
    if (!v.ok()) co_return lib::falla(v.error());
    if (!*v) co_return lib::falla(kSesionCaducada);
    if (**v != nueva.cuenta) {
        nueva.cuenta = **v;
        auto g = co_await cerrojo_sesion().tomar();
        auto ahora = leer_sesion(ruta_sesion());
        if (ahora && ahora->tokens == nueva.tokens) (void)guardar_sesion(ruta_sesion(), nueva);
    }
    co_return nueva;
}

}  // namespace twitch_cuenta
