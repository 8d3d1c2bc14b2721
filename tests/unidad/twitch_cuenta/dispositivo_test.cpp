/*
 * Drives the sign-in by device code against the loopback Twitch and a fake clock, from the request
 * for a code to the closing event. conectar() returns the code and the address at once, while a
 * background wait polls for the token and reports its end in a kEventoTwitch event. A test
 * therefore scripts the fake first (answers, interval, expiry), then connects, then approves,
 * since approval goes to the latest code issued. What it checks afterwards is the event, the
 * stored session, the requests the fake received and the time waited on the clock.
 */
#include <gtest/gtest.h>

#include <set>

#include "fijacion.hpp"
#include "twitch_cuenta/desconectar.hpp"
#include "twitch_cuenta/dispositivo.hpp"

namespace unidad_twitch_cuenta_dispositivo_test {

namespace {

using namespace std::chrono_literals;
using namespace twitch_cuenta;
using prueba::RespuestaSimple;

// The status goes into both the HTTP reply and its JSON body. The scripted refusals all use 400,
// so only the message decides how the wait goes on.
RespuestaSimple oauth(int estado, const std::string& mensaje) {
    return {estado, nlohmann::json{{"status", estado}, {"message", mensaje}}.dump()};
}

struct TwitchEntrar : prueba::TwitchPrueba {
    // Returns a value, so it cannot use the ASSERT macros, which need a void function. A failed
    // connect is recorded with its error and gives a null JSON.
    nlohmann::json conectar_bien() {
        auto r = prueba::correr(conectar());
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
        return r.ok() ? nlohmann::json(*r) : nlohmann::json();
    }
    // Waits for the closing event and insists that it is the only one. Tests that run several
    // sign-ins must clear the events in between or wait in their own way.
    nlohmann::json fin() {
        prueba::hasta([&] { return !eventos_de(kEventoTwitch).empty(); });
        // Lets queued work finish, so that a second event sent just after the first is counted
        // too.
        prueba::vaciar_eventos();
        EXPECT_EQ(eventos_de(kEventoTwitch).size(), 1u);
        return eventos_de(kEventoTwitch).front();
    }
    // Goes through fin(), so it also needs exactly one event, and that one must be a failure.
    std::string motivo() {
        auto e = fin();
        EXPECT_EQ(e.value("tipo", ""), "fallo");
        return e.value("motivo", "");
    }
};

// The fixture has removed the client ID file and nothing saves one here, so conectar() must fail
// before any request goes out.
TEST_F(TwitchEntrar, SinClientIdNoPideNada) {
    auto r = prueba::correr(conectar());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Falta el Client ID de la app de Twitch");
    EXPECT_TRUE(twitch.pedidos("/oauth2/device").empty());
}

TEST_F(TwitchEntrar, ClientIdRechazado) {
    // Twenty letters pass the local format check, so the refusal has to come from the Twitch side.
    ASSERT_TRUE(guardar_client_id("zzzzzzzzzzzzzzzzzzzz").ok());
    auto r = prueba::correr(conectar());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(),
              "Twitch rechazó el Client ID (400 Bad Request). ¿Es de una app «Pública» registrada en dev.twitch.tv?");
}

TEST_F(TwitchEntrar, UnaDireccionQueNoEsDeTwitchNoSeDaNiSeEspera) {
    guardar_app();
    // The first has the right host but plain http; the second is https, but its host merely begins
    // like Twitch's.
    for (const char* v : {"http://www.twitch.tv/activate?c=", "https://twitch.tv.ejemplo.com/?c="}) {
        twitch.verificacion = v;
        auto r = prueba::correr(conectar());
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "Twitch contestó algo raro: la dirección para autorizar no es de Twitch");
    }
    // Gives a wait started by mistake its chance to run before the check that no token was asked
    // for.
    prueba::vaciar_eventos();
    EXPECT_TRUE(twitch.pedidos("/oauth2/token").empty());
}

TEST_F(TwitchEntrar, AprobadoTrasEsperarGuardaLaSesion) {
    guardar_app();
    twitch.guion_token = {oauth(400, "authorization_pending"), oauth(400, "authorization_pending")};
    auto respuesta = conectar_bien();
    twitch.aprobar();
    // Comparing the dumped text also catches an extra field or a number sent as a string. The JSON
    // object sorts its keys, so the order written here does not matter.
    EXPECT_EQ(respuesta.dump(), nlohmann::json({{"codigoUsuario", twitch.ultimo_codigo_usuario()},
                                                {"url", twitch.verificacion + twitch.ultimo_codigo_usuario()},
                                                {"caducaEnS", 1800}})
                                    .dump());
    auto e = fin();
    EXPECT_EQ(e.value("tipo", ""), "conectada");
    EXPECT_EQ(e.value("login", ""), "twitchdev");
    // Three polls 5 s apart: two pending answers from the script, then the approved one.
    EXPECT_EQ(reloj.esperado(), 15s);
    auto s = guardada();
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->client_id, twitch.client_id);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(s->cuenta, (Cuenta{"twitchdev", "141981764"}));
    EXPECT_TRUE(twitch.acceso_vale(s->tokens.access_token));
    // The form fields, in order, form-encoded.
    const auto dispositivo = twitch.pedidos("/oauth2/device").at(0);
    EXPECT_EQ(dispositivo.cabeceras.at("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(prueba::TwitchFalso::campos(dispositivo),
              (std::vector<std::pair<std::string, std::string>>{{"client_id", twitch.client_id},
                                                                 {"scopes", "moderator:read:followers"}}));
    const auto poll = twitch.pedidos("/oauth2/token").at(0);
    EXPECT_EQ(prueba::TwitchFalso::campos(poll).at(3),
              (std::pair<std::string, std::string>{"grant_type", "urn:ietf:params:oauth:grant-type:device_code"}));
}

TEST_F(TwitchEntrar, ComoTerminaCadaRespuestaDeTwitch) {
    struct Caso {
        const char* nombre;
        // One answer per poll, in order.
        std::vector<RespuestaSimple> guion;
        std::string motivo;
    } casos[] = {
        // Twitch says so for expired, used and unknown codes (and for a moment
        // while still approving): three in a row end the wait.
        {"codigo invalido", {oauth(400, "invalid device code"), oauth(400, "invalid device code"), oauth(400, "invalid device code")},
         "El código caducó sin que se autorizara. Pide otro."},
        {"expired_token", {oauth(400, "expired_token")}, "El código caducó sin que se autorizara. Pide otro."},
        {"access_denied", {oauth(400, "access_denied")}, "Se canceló la autorización en Twitch."},
        {"otro mensaje", {oauth(400, "Invalid grant")}, "Twitch no dio el token: Invalid grant"},
        // Both tokens: on to the check, whatever the message says.
        {"tokens y mensaje", {{200, R"({"access_token":"a","refresh_token":"r","message":"hola"})"}}, "Twitch dio un token que no vale"},
        {"sin refresh ni motivo", {{200, R"({"access_token":"x"})"}}, "Twitch no dio el token: sin motivo"},
        {"no es json", {{200, "<html>"}}, "Twitch contestó algo raro: su respuesta no se entiende"},
    };
    for (auto& c : casos) {
        // motivo() accepts a single event, so the one from the previous case has to go.
        eventos.clear();
        guardar_app();
        twitch.guion_token.assign(c.guion.begin(), c.guion.end());
        conectar_bien();
        EXPECT_EQ(motivo(), c.motivo) << c.nombre;
        // Nothing deletes the file between cases, so a session stored by an earlier one would show
        // here as well.
        EXPECT_FALSE(guardada().has_value()) << c.nombre;
    }
}

// After the one scripted refusal the fake answers for itself. The count stays below three, so the
// wait goes on to the approval.
TEST_F(TwitchEntrar, UnCodigoInvalidoSueltoNoCorta) {
    guardar_app();
    twitch.guion_token = {oauth(400, "invalid device code")};
    conectar_bien();
    twitch.aprobar();
    EXPECT_EQ(fin().value("tipo", ""), "conectada");
}

TEST_F(TwitchEntrar, SlowDownAlargaLaEsperaParaSiempre) {
    guardar_app();
    twitch.guion_token = {oauth(400, "slow_down"), oauth(400, "slow_down"), oauth(400, "authorization_pending")};
    conectar_bien();
    twitch.aprobar();
    EXPECT_EQ(fin().value("tipo", ""), "conectada");
    // Each slow_down adds 5 s to the interval: 5, then 10, then 15. The pending answer does not
    // bring it back down, so the fourth poll waits 15 s again, 45 s in all.
    EXPECT_EQ(reloj.esperado(), 5s + 10s + 15s + 15s);
}

// An interval of 0 is raised to 1 s, so the loop cannot spin. The code has expired by the end of
// that first wait, and the expiry is looked at before polling, so no token request is made.
TEST_F(TwitchEntrar, IntervaloCeroYCaducidadCero) {
    guardar_app();
    twitch.intervalo = 0;
    twitch.expira_en = 0;
    auto r = conectar_bien();
    EXPECT_EQ(r["caducaEnS"], 0);
    EXPECT_EQ(motivo(), "El código caducó sin que se autorizara. Pide otro.");
    EXPECT_TRUE(twitch.pedidos("/oauth2/token").empty());
    EXPECT_EQ(reloj.esperado(), 1s);
}

TEST_F(TwitchEntrar, TokenSinPermisoNoTocaLaSesionAnterior) {
    guardar_app();
    const SesionTwitch anterior{"otraapp0000000000000", {"a0", "r0"}, {"antes", "7"}};
    guardar(anterior);
    // Approval still yields a token, but without the follower scope, so it fails the check made
    // before storing.
    twitch.permisos = {};
    conectar_bien();
    twitch.aprobar();
    EXPECT_EQ(motivo(), "Ese token no tiene permiso para ver seguidores: vuelve a conectar la cuenta.");
    EXPECT_EQ(guardada(), anterior);
}

TEST_F(TwitchEntrar, DosCodigosDosTareasCadaUnaConSuEvento) {
    guardar_app();
    twitch.expira_en = 20;
    conectar_bien();
    conectar_bien();
    twitch.aprobar();  // the second code
    // fin() would reject two events, so this waits for both by count.
    prueba::hasta([&] { return eventos_de(kEventoTwitch).size() == 2; });
    std::multiset<std::string> finales;
    // The two waits may end in either order, hence the multiset. Type and reason are joined: a
    // success has no reason and stays "conectada", a failure becomes "fallo" followed by its text.
    for (const auto& e : eventos_de(kEventoTwitch)) finales.insert(e.value("tipo", "") + e.value("motivo", ""));
    EXPECT_EQ(finales, (std::multiset<std::string>{"conectada", "falloEl código caducó sin que se autorizara. Pide otro."}));
}

// A sign-out while the streamer is still approving wins: the late sign-in
// stores nothing and its tokens are withdrawn.
TEST_F(TwitchEntrar, DesconectarMientrasSeEsperaGana) {
    guardar_app();
    twitch.guion_token = {oauth(400, "authorization_pending")};
    conectar_bien();
    // The sign-out has finished before the approval below, which fixes the order the test depends
    // on.
    prueba::correr(desconectar());
    twitch.aprobar();
    EXPECT_EQ(motivo(), "Se desconectó la cuenta de Twitch mientras esperaba la autorización. Pide otro código.");
    EXPECT_FALSE(guardada().has_value());
}

}  // namespace

}  // namespace unidad_twitch_cuenta_dispositivo_test
