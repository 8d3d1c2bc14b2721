#include <gtest/gtest.h>

#include <filesystem>

#include "fijacion.hpp"
#include "lib/base/archivos.hpp"
#include "twitch_cuenta/desconectar.hpp"
#include "twitch_cuenta/vigente.hpp"

namespace {

using namespace twitch_cuenta;
using prueba::RespuestaSimple;

struct TwitchVigente : prueba::TwitchPrueba {};

TEST_F(TwitchVigente, TokenQueValeNoEscribeNada) {
    auto s = twitch.sesion_valida();
    s.cuenta.login = "nombre_viejo";
    guardar(s);
    auto v = prueba::correr(sesion_vigente());
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->cuenta.login, "twitchdev");  // as Twitch names it now
    EXPECT_EQ(guardada()->cuenta.login, "nombre_viejo");
    EXPECT_EQ(twitch.pedidos("/oauth2/validate").at(0).cabeceras.at("authorization"), "OAuth " + s.tokens.access_token);
    EXPECT_TRUE(twitch.pedidos("/oauth2/token").empty());
}

TEST_F(TwitchVigente, TokenCaducadoSeRenuevaYSeGuarda) {
    auto s = twitch.sesion_valida();
    guardar(s);
    twitch.caducar(s.tokens.access_token);
    auto v = prueba::correr(sesion_vigente());
    ASSERT_TRUE(v.has_value());
    EXPECT_NE(v->tokens, s.tokens);
    EXPECT_TRUE(twitch.acceso_vale(v->tokens.access_token));
    EXPECT_EQ(guardada(), v);
    EXPECT_FALSE(twitch.refresco_vale(s.tokens.refresh_token));
    const auto campos = prueba::TwitchFalso::campos(twitch.pedidos("/oauth2/token").at(0));
    EXPECT_EQ(campos, (std::vector<std::pair<std::string, std::string>>{
                          {"client_id", s.client_id}, {"grant_type", "refresh_token"}, {"refresh_token", s.tokens.refresh_token}}));
}

TEST_F(TwitchVigente, SinSesionOSinTokensNoHayNada) {
    EXPECT_FALSE(prueba::correr(sesion_vigente()).has_value());
    auto s = twitch.sesion_valida();
    guardar(s);
    twitch.caducar(s.tokens.access_token);
    twitch.guion_token = {{200, R"({"access_token":"solo"})"}};
    EXPECT_FALSE(prueba::correr(sesion_vigente()).has_value());
    EXPECT_EQ(guardada(), s);
    auto r = prueba::correr(renovar_tokens(twitch.bases(), s));
    EXPECT_TRUE(r.ok());  // the refresh token was not spent by the odd answer above
}

// Twitch's refresh tokens are single use: the new pair is on disk before
// anything else can fail.
TEST_F(TwitchVigente, ElParNuevoSeGuardaAunqueLoSiguienteFalle) {
    auto s = twitch.sesion_valida();
    guardar(s);
    twitch.caducar(s.tokens.access_token);
    twitch.guion_validar = {{401, R"({"status":401,"message":"invalid access token"})"},
                            {503, R"({"status":503,"message":"Service Unavailable"})"}};
    EXPECT_FALSE(prueba::correr(sesion_vigente()).has_value());
    auto g = guardada();
    ASSERT_TRUE(g.has_value());
    EXPECT_NE(g->tokens, s.tokens);
    EXPECT_TRUE(twitch.refresco_vale(g->tokens.refresh_token));
}

// Two callers that find the token refused at once refresh it once: a spent
// refresh token used again would end the whole sign-in at Twitch.
TEST_F(TwitchVigente, DosRenovacionesALaVezUsanElTokenUnaSolaVez) {
    auto s = twitch.sesion_valida();
    guardar(s);
    twitch.caducar(s.tokens.access_token);
    std::optional<lib::Resultado<SesionTwitch>> a, b;
    auto tomar = [](BasesTwitch bs, SesionTwitch s, std::optional<lib::Resultado<SesionTwitch>>* d) -> QCoro::Task<void> {
        d->emplace(co_await renovar_tokens(bs, s));
    };
    auto ta = tomar(twitch.bases(), s, &a);
    auto tb = tomar(twitch.bases(), s, &b);
    prueba::hasta([&] { return a.has_value() && b.has_value(); });
    ASSERT_TRUE(a->ok());
    ASSERT_TRUE(b->ok());
    EXPECT_EQ((*a)->tokens, (*b)->tokens);
    EXPECT_EQ(twitch.pedidos("/oauth2/token").size(), 1u);
    EXPECT_FALSE(twitch.concesion_terminada());
}

struct TwitchSalir : prueba::TwitchPrueba {};

TEST_F(TwitchSalir, RetiraLosDosTokensYBorraLaSesion) {
    guardar_app();
    auto s = twitch.sesion_valida();
    guardar(s);
    auto e = prueba::correr(desconectar());
    EXPECT_EQ(estado_a_json(e).dump(),
              R"({"clientId":"abcdefghij0123456789","clientIdDeFabrica":false,"cuenta":null,"aviso":null})");
    EXPECT_FALSE(std::filesystem::exists(ruta_sesion()));
    const auto revocados = twitch.pedidos("/oauth2/revoke");
    ASSERT_EQ(revocados.size(), 2u);
    EXPECT_EQ(prueba::TwitchFalso::campos(revocados[0]),
              (std::vector<std::pair<std::string, std::string>>{{"client_id", s.client_id}, {"token", s.tokens.access_token}}));
    EXPECT_EQ(prueba::TwitchFalso::campos(revocados[1])[1].second, s.tokens.refresh_token);
    EXPECT_FALSE(twitch.acceso_vale(s.tokens.access_token));
    EXPECT_FALSE(twitch.refresco_vale(s.tokens.refresh_token));
}

TEST_F(TwitchSalir, SiTwitchNoConfirmaLoDiceYBorraIgual) {
    auto s = twitch.sesion_valida();
    guardar(s);
    twitch.guion_revocar = {{200, ""}, {500, R"({"status":500,"message":"Internal Server Error"})"}};
    auto e = prueba::correr(desconectar());
    EXPECT_EQ(e.cuenta, std::nullopt);
    EXPECT_EQ(e.aviso, std::string(kRevocacionFallida));
    EXPECT_FALSE(std::filesystem::exists(ruta_sesion()));
    // A token Twitch no longer takes counts as withdrawn.
    guardar(s);
    twitch.guion_revocar = {{400, R"({"status":400,"message":"Invalid token"})"}, {200, ""}};
    EXPECT_EQ(prueba::correr(desconectar()).aviso, std::nullopt);
}

TEST_F(TwitchSalir, SinSesionLegibleNoAvisaATwitch) {
    EXPECT_EQ(prueba::correr(desconectar()).cuenta, std::nullopt);
    ASSERT_TRUE(lib::escribir_archivo_atomico(ruta_sesion(), "dpapi:cortado").ok());
    prueba::correr(desconectar());
    EXPECT_TRUE(twitch.pedidos("/oauth2/revoke").empty());
    EXPECT_FALSE(std::filesystem::exists(ruta_sesion()));
}

// A sign-out while a refresh is under way waits for it, then withdraws the
// pair the refresh just stored: nothing of the sign-in is left anywhere.
TEST_F(TwitchSalir, GanaAUnaRenovacionEnCurso) {
    auto s = twitch.sesion_valida();
    guardar(s);
    twitch.caducar(s.tokens.access_token);
    std::optional<lib::Resultado<SesionTwitch>> r;
    std::optional<EstadoTwitch> e;
    auto renovar = [](BasesTwitch bs, SesionTwitch s, std::optional<lib::Resultado<SesionTwitch>>* d) -> QCoro::Task<void> {
        d->emplace(co_await renovar_tokens(bs, s));
    };
    auto salir = [](std::optional<EstadoTwitch>* d) -> QCoro::Task<void> { d->emplace(co_await desconectar()); };
    auto tr = renovar(twitch.bases(), s, &r);
    auto ts = salir(&e);
    prueba::hasta([&] { return r.has_value() && e.has_value(); });
    EXPECT_EQ(e->cuenta, std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(ruta_sesion()));
    EXPECT_EQ(twitch.pedidos("/oauth2/token").size(), 1u);
    EXPECT_EQ(twitch.tokens_vivos(), 0u);
    EXPECT_FALSE(twitch.concesion_terminada());
    // And a refresh that starts after the sign-out finds nothing to renew.
    auto tarde = prueba::correr(renovar_tokens(twitch.bases(), s));
    ASSERT_FALSE(tarde.ok());
    EXPECT_EQ(tarde.error(), kSesionCaducada);
}

}  // namespace
