#include "twitch_cuenta/vigente.hpp"

#include "lib/eventos.hpp"
#include "twitch_cuenta/cliente.hpp"
#include "twitch_cuenta/dispositivo.hpp"

namespace twitch_cuenta {

namespace {

std::vector<std::pair<std::string, std::string>> campos_refresco(const SesionTwitch& s) {
    return {{"client_id", s.client_id}, {"grant_type", "refresh_token"}, {"refresh_token", s.tokens.refresh_token}};
}

lib::Falla<FalloSesion> fallo(std::string texto, bool definitivo) {
    return lib::falla(FalloSesion{std::move(texto), definitivo});
}

// A warning about the session goes to the Twitch card at once, and stays in
// the status until it is cleared.
void avisar(const std::string& texto) {
    fijar_aviso_sesion(texto);
    lib::emitir(kEventoTwitch, nlohmann::json{{"tipo", "aviso"}, {"motivo", texto}});
}

}  // namespace

QCoro::Task<lib::Resultado<std::optional<SesionTwitch>, FalloSesion>> sesion_vigente() {
    std::optional<SesionTwitch> s;
    {
        auto guardia = co_await cerrojo_sesion().tomar();
        s = sesion_en_uso();
    }
    if (!s) co_return std::optional<SesionTwitch>{};
    const BasesTwitch b = bases();
    auto v = co_await validar_token(b, s->tokens.access_token);
    if (!v.ok()) co_return fallo(v.error(), false);
    if (*v) {
        s->cuenta = **v;
        co_return std::optional<SesionTwitch>(std::move(s));
    }
    auto renovada = co_await renovar_tokens(b, *s);
    if (!renovada.ok()) co_return lib::falla(renovada.error());
    co_return std::optional<SesionTwitch>(std::move(renovada).valor());
}

QCoro::Task<lib::Resultado<SesionTwitch, FalloSesion>> renovar_tokens(BasesTwitch b, SesionTwitch sesion) {
    // The whole exchange runs under the session lock: two refreshes with the
    // same single-use token would end the sign-in at Twitch, and a sign-out
    // waits for this one and then withdraws the pair it stored.
    auto guardia = co_await cerrojo_sesion().tomar();
    auto guardada = sesion_en_uso();
    if (!guardada) co_return fallo(kSesionCaducada, true);  // signed out meanwhile
    if (guardada->tokens != sesion.tokens) co_return *guardada;  // another caller renewed it already
    auto r = co_await enviar_formulario(b.oauth + "/oauth2/token", campos_refresco(*guardada),
                                        solo(guardada->tokens.refresh_token));
    if (!r.ok()) co_return fallo(r.error(), false);
    auto t = leer_respuesta_token(r->cuerpo);
    if (!t.ok()) co_return fallo(std::string(kAlgoRaro) + t.error(), false);
    if (!t->access_token || !t->refresh_token) {
        if (t->message == "missing client secret") {
            // The refresh token was not spent: once the app is public, it works.
            avisar(kAppNoPublica);
            co_return fallo(kAppNoPublica, true);
        }
        if (es_exito(r->estado)) co_return fallo(std::string(kAlgoRaro) + "faltan los tokens", false);
        if (r->estado == 400 || r->estado == 401) co_return fallo(kSesionCaducada, true);
        co_return fallo(std::string(kNoContesto) + "respondió " + estado_con_frase(r->estado), false);
    }
    SesionTwitch nueva = *guardada;
    nueva.tokens = Tokens{*t->access_token, *t->refresh_token};
    // Stored the moment it arrives: the old pair is spent now. When the disk
    // does not take it, it stays in memory as the session in use.
    if (!guardar_sesion_en_uso(nueva).ok()) {
        if (auto a = aviso_sesion()) avisar(*a);
    } else if (aviso_sesion() == std::optional<std::string>(kAppNoPublica)) {
        fijar_aviso_sesion(std::nullopt);
    }
    guardia.soltar();
    auto v = co_await validar_token(b, nueva.tokens.access_token);
    if (!v.ok()) co_return fallo(v.error(), false);
    if (!*v) co_return fallo(kSesionCaducada, true);
    if (**v != nueva.cuenta) {
        nueva.cuenta = **v;
        auto g = co_await cerrojo_sesion().tomar();
        auto ahora = sesion_en_uso();
        if (ahora && ahora->tokens == nueva.tokens) (void)guardar_sesion_en_uso(nueva);
    }
    co_return nueva;
}

}  // namespace twitch_cuenta
