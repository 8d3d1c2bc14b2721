#include <gtest/gtest.h>

#include <filesystem>

#include "fijacion.hpp"
#include "lib/base/archivos.hpp"
#include "twitch_cuenta/desconectar.hpp"
#include "twitch_cuenta/dispositivo.hpp"
#include "twitch_cuenta/vigente.hpp"

namespace unidad_twitch_cuenta_vigente_test {

namespace {

using namespace twitch_cuenta;
using prueba::RespuestaSimple;

struct TwitchVigente : prueba::TwitchPrueba {
    std::optional<SesionTwitch> vigente() {
        auto v = prueba::correr(sesion_vigente());
        if (!v.ok()) return std::nullopt;
        return *v;
    }
};

TEST_F(TwitchVigente, TokenQueValeNoEscribeNada) {
    auto s = twitch.sesion_valida();
    s.cuenta.login = "nombre_viejo";
    guardar(s);
    auto v = vigente();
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
    auto v = vigente();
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
    auto sin = prueba::correr(sesion_vigente());
    ASSERT_TRUE(sin.ok());
    EXPECT_FALSE(sin->has_value());
    auto s = twitch.sesion_valida();
    guardar(s);
    twitch.caducar(s.tokens.access_token);
    twitch.guion_token = {{200, R"({"access_token":"solo"})"}};
    auto raro = prueba::correr(sesion_vigente());
    ASSERT_FALSE(raro.ok());
    EXPECT_FALSE(raro.error().definitivo);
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
    EXPECT_FALSE(vigente().has_value());
    auto g = guardada();
    ASSERT_TRUE(g.has_value());
    EXPECT_NE(g->tokens, s.tokens);
    EXPECT_TRUE(twitch.refresco_vale(g->tokens.refresh_token));
}

// A refreshed pair the disk would not take is the only pair that works now
// (Twitch ended the old one with the refresh). It stays in use, the write is
// tried again at the next read, and the streamer is told meanwhile: the old
// refresh token is never spent a second time.
TEST_F(TwitchVigente, UnParQueElDiscoNoTomoSigueEnUsoYSeReintenta) {
    guardar_app();
    auto s = twitch.sesion_valida();
    guardar(s);
    twitch.caducar(s.tokens.access_token);
    fallar_escrituras_sesion_pruebas(2);
    auto v = vigente();
    ASSERT_TRUE(v.has_value());
    EXPECT_NE(v->tokens, s.tokens);
    EXPECT_EQ(guardada(), s);  // the disk still holds the spent pair
    const auto estado = leer_estado();
    ASSERT_TRUE(estado.aviso.has_value());
    EXPECT_EQ(estado.aviso->rfind(kParSinGuardar, 0), 0u) << *estado.aviso;
    EXPECT_EQ(estado.cuenta, std::optional<std::string>("twitchdev"));
    ASSERT_EQ(eventos_de(kEventoTwitch).size(), 1u);
    EXPECT_EQ(eventos_de(kEventoTwitch)[0]["tipo"], "aviso");

    // The next use: the write fails once more, the pair in memory still serves.
    auto otra = vigente();
    ASSERT_TRUE(otra.has_value());
    EXPECT_EQ(otra->tokens, v->tokens);
    EXPECT_EQ(guardada(), s);
    // And the one after: the disk takes it, and the warning goes.
    auto tercera = vigente();
    ASSERT_TRUE(tercera.has_value());
    EXPECT_EQ(guardada()->tokens, v->tokens);
    EXPECT_EQ(leer_estado().aviso, std::nullopt);
    EXPECT_EQ(twitch.pedidos("/oauth2/token").size(), 1u);
    EXPECT_FALSE(twitch.concesion_terminada());
}

// A confidential app gets codes and tokens, and fails only at the refresh
// with "missing client secret": the streamer is told what to change, and the
// refresh token, which Twitch did not spend, stays.
TEST_F(TwitchVigente, UnaAppConfidencialSeDiceQueTieneQueSerPublica) {
    twitch.confidencial = true;
    auto s = twitch.sesion_valida();
    guardar(s);
    twitch.caducar(s.tokens.access_token);
    auto v = prueba::correr(sesion_vigente());
    ASSERT_FALSE(v.ok());
    EXPECT_EQ(v.error().texto, kAppNoPublica);
    EXPECT_TRUE(v.error().definitivo);
    EXPECT_EQ(leer_estado().aviso, std::optional<std::string>(kAppNoPublica));
    EXPECT_EQ(eventos_de(kEventoTwitch).at(0)["motivo"], kAppNoPublica);
    EXPECT_EQ(guardada(), s);
    EXPECT_TRUE(twitch.refresco_vale(s.tokens.refresh_token));
    // Once the app is public, the same refresh token renews and the warning goes.
    twitch.confidencial = false;
    ASSERT_TRUE(vigente().has_value());
    EXPECT_EQ(leer_estado().aviso, std::nullopt);
}

TEST_F(TwitchVigente, UnRefrescoRechazadoEsDefinitivoYUnFalloDeTwitchNo) {
    auto s = twitch.sesion_valida();
    guardar(s);
    twitch.caducar(s.tokens.access_token);
    twitch.guion_token = {{503, R"({"status":503,"message":"Service Unavailable"})"}};
    auto caido = prueba::correr(sesion_vigente());
    ASSERT_FALSE(caido.ok());
    EXPECT_FALSE(caido.error().definitivo);
    EXPECT_TRUE(twitch.refresco_vale(s.tokens.refresh_token));
    twitch.desconectar_app();
    auto fin = prueba::correr(sesion_vigente());
    ASSERT_FALSE(fin.ok());
    EXPECT_EQ(fin.error().texto, kSesionCaducada);
    EXPECT_TRUE(fin.error().definitivo);
}

// Two callers that find the token refused at once refresh it once: a spent
// refresh token used again would end the whole sign-in at Twitch.
TEST_F(TwitchVigente, DosRenovacionesALaVezUsanElTokenUnaSolaVez) {
    auto s = twitch.sesion_valida();
    guardar(s);
    twitch.caducar(s.tokens.access_token);
    using R = lib::Resultado<SesionTwitch, FalloSesion>;
    std::optional<R> a, b;
    auto tomar = [](BasesTwitch bs, SesionTwitch s, std::optional<R>* d) -> QCoro::Task<void> {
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

// Twitch's revocation takes the access token only; the refresh token behind
// it stays valid at Twitch (it leaves this PC with the session), so the
// streamer is told where to disconnect the app.
TEST_F(TwitchSalir, RetiraElAccesoBorraLaSesionYDiceDondeDesconectarLaApp) {
    guardar_app();
    auto s = twitch.sesion_valida();
    guardar(s);
    auto e = prueba::correr(desconectar());
    EXPECT_EQ(e.cuenta, std::nullopt);
    EXPECT_EQ(e.aviso, std::optional<std::string>(kAccesoRetirado));
    EXPECT_FALSE(std::filesystem::exists(ruta_sesion()));
    const auto revocados = twitch.pedidos("/oauth2/revoke");
    ASSERT_EQ(revocados.size(), 1u);
    EXPECT_EQ(prueba::TwitchFalso::campos(revocados[0]),
              (std::vector<std::pair<std::string, std::string>>{{"client_id", s.client_id}, {"token", s.tokens.access_token}}));
    EXPECT_FALSE(twitch.acceso_vale(s.tokens.access_token));
    EXPECT_TRUE(twitch.refresco_vale(s.tokens.refresh_token));  // as Twitch does
}

// Whatever stops Twitch from confirming (an error, an app it no longer
// knows, or "Invalid token": the access token was already dead, its refresh
// token maybe not),
// the session still leaves this PC and the streamer is told where to end it.
TEST_F(TwitchSalir, SiTwitchNoConfirmaLoDiceYBorraIgual) {
    const RespuestaSimple casos[] = {
        {500, R"({"status":500,"message":"Internal Server Error"})"},
        {400, R"({"status":400,"message":"Invalid token"})"},
        {404, R"({"status":404,"message":"client does not exist"})"},
    };
    for (const auto& caso : casos) {
        auto s = twitch.sesion_valida();
        guardar(s);
        twitch.guion_revocar = {caso};
        auto e = prueba::correr(desconectar());
        EXPECT_EQ(e.cuenta, std::nullopt);
        EXPECT_EQ(e.aviso, std::optional<std::string>(kRevocacionFallida)) << caso.estado;
        EXPECT_FALSE(std::filesystem::exists(ruta_sesion()));
    }
    // An access token a refresh already ended: Twitch says "Invalid token".
    auto s = twitch.sesion_valida();
    guardar(s);
    twitch.caducar(s.tokens.access_token);
    EXPECT_EQ(prueba::correr(desconectar()).aviso, std::optional<std::string>(kRevocacionFallida));
}

TEST_F(TwitchSalir, SinSesionLegibleNoAvisaATwitch) {
    EXPECT_EQ(prueba::correr(desconectar()).cuenta, std::nullopt);
    ASSERT_TRUE(lib::escribir_archivo_atomico(ruta_sesion(), "dpapi:cortado").ok());
    EXPECT_EQ(prueba::correr(desconectar()).aviso, std::nullopt);
    EXPECT_TRUE(twitch.pedidos("/oauth2/revoke").empty());
    EXPECT_FALSE(std::filesystem::exists(ruta_sesion()));
}

// The pair held in memory (the disk would not take it) is the one withdrawn,
// and it is forgotten.
TEST_F(TwitchSalir, RetiraElParQueSoloEstabaEnMemoria) {
    auto s = twitch.sesion_valida();
    guardar(s);
    twitch.caducar(s.tokens.access_token);
    fallar_escrituras_sesion_pruebas(5);
    auto v = prueba::correr(sesion_vigente());
    ASSERT_TRUE(v.ok() && v->has_value());
    auto e = prueba::correr(desconectar());
    EXPECT_EQ(e.aviso, std::optional<std::string>(kAccesoRetirado));
    EXPECT_EQ(prueba::TwitchFalso::campos(twitch.pedidos("/oauth2/revoke").at(0))[1].second, (*v)->tokens.access_token);
    EXPECT_EQ(leer_estado().cuenta, std::nullopt);
    EXPECT_EQ(leer_estado().aviso, std::nullopt);
}

// A sign-out while a refresh is under way waits for it, then withdraws the
// access token the refresh just stored: nothing of the sign-in is left on
// this PC, and Twitch ended the old pair and the new access token.
TEST_F(TwitchSalir, GanaAUnaRenovacionEnCurso) {
    auto s = twitch.sesion_valida();
    guardar(s);
    twitch.caducar(s.tokens.access_token);
    using R = lib::Resultado<SesionTwitch, FalloSesion>;
    std::optional<R> r;
    std::optional<EstadoTwitch> e;
    auto renovar = [](BasesTwitch bs, SesionTwitch s, std::optional<R>* d) -> QCoro::Task<void> {
        d->emplace(co_await renovar_tokens(bs, s));
    };
    auto salir = [](std::optional<EstadoTwitch>* d) -> QCoro::Task<void> { d->emplace(co_await desconectar()); };
    auto tr = renovar(twitch.bases(), s, &r);
    auto ts = salir(&e);
    prueba::hasta([&] { return r.has_value() && e.has_value(); });
    EXPECT_EQ(e->cuenta, std::nullopt);
    EXPECT_EQ(e->aviso, std::optional<std::string>(kAccesoRetirado));
    EXPECT_FALSE(std::filesystem::exists(ruta_sesion()));
    EXPECT_EQ(twitch.pedidos("/oauth2/token").size(), 1u);
    // The refresh's own check of its new token may come after the sign-out
    // withdrew it: then the refresh fails, and nothing is stored either way.
    const std::string retirado = prueba::TwitchFalso::campos(twitch.pedidos("/oauth2/revoke").at(0))[1].second;
    EXPECT_NE(retirado, s.tokens.access_token);
    if (r->ok()) {
        EXPECT_EQ(retirado, (*r)->tokens.access_token);
    }
    EXPECT_FALSE(twitch.acceso_vale(retirado));
    EXPECT_FALSE(twitch.concesion_terminada());
    // And a refresh that starts after the sign-out finds nothing to renew.
    auto tarde = prueba::correr(renovar_tokens(twitch.bases(), s));
    ASSERT_FALSE(tarde.ok());
    EXPECT_EQ(tarde.error().texto, kSesionCaducada);
}

}  // namespace

}  // namespace unidad_twitch_cuenta_vigente_test
