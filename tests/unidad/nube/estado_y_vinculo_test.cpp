// The API status commands, the model route and the start-up cloud task,
// against the fake cloud.

#include "crecer/tarea_inicio.hpp"
#include "lib/despacho.hpp"
#include "lib/estados.hpp"
#include "programa/programa.hpp"
#include "lib/url_base_api.hpp"
#include "nube/alta.hpp"
#include "nube/config_ia.hpp"
#include "nube/secreto.hpp"
#include "nube/vincular.hpp"
#include "plataforma/reloj.hpp"
#include "shell_commands/api.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "fakes/nube/nube_falsa.hpp"
#include "soporte/con_nube.hpp"
#include "soporte/tarea.hpp"

namespace unidad_nube_estado_y_vinculo_test {

namespace {

using nlohmann::json;
using Guion = prueba::GuionHttp;
using namespace std::chrono_literals;

// The same value is handed out by the scripted sign-up, written by guardar_token and compared in
// the bearer header, so one constant ties the three together.
const std::string kToken = "dv1." + std::string(36, 'b') + ".firma";

// Each test starts with a working sign-up but no stored token. A test that needs another outcome
// scripts the same method and path again, and the later script is the one served.
class ConNube : public unidad::ConNubeFalsa {
protected:
    void SetUp() override {
        ConNubeFalsa::SetUp();
        nube_->guion("GET", "/api/beta/reto", Guion::json(200, R"({"reto":"r","bits":2})"));
        nube_->guion("POST", "/api/beta/alta", Guion::json(200, json{{"token", kToken}}.dump()));
    }
    // Puts the device in the signed-up state without any sign-up traffic, so the request list
    // stays empty until the code under test runs. The text must go through guardar_secreto,
    // because the file holds a protected secret and not plain JSON.
    void guardar_token(const std::string& token) {
        escribir(nube::ruta_beta(), *nube::guardar_secreto(json{{"token", token}}.dump()));
    }
};

// ---- API status and off switch ---------------------------------------------

TEST_F(ConNube, EstadoDeLaApi) {
    // One server answer with what both commands must make of it. An empty version means that the
    // fetch has to fail with error; a version holding a JSON null is a success, as in the row
    // whose body is the text null.
    struct Caso {
        Guion guion;
        json estado;                    // estado_api
        std::optional<json> version;    // fetch_api_version's value, or its error below
        const char* error = nullptr;
    };
    // Without a usable answer the kill_message key is absent, while an online answer without a
    // message carries it as null. JSON equality tells the two apart, so the rows can't share one
    // form.
    const json fuera = {{"kill_active", false}, {"online", false}};
    // Only a boolean true turns the switch on: the string "true" and the number 1 leave
    // kill_active false. With status 200, a body that parses counts as online whatever its shape,
    // even [1]. The 503 row carries kill_switch true and still gives kill_active false, because a
    // failed status makes the body irrelevant.
    const Caso casos[] = {
        {Guion::json(200, R"({"kill_switch":true,"kill_message":"Volvemos pronto","v":"1"})"),
         {{"kill_active", true}, {"kill_message", "Volvemos pronto"}, {"online", true}},
         json{{"kill_message", "Volvemos pronto"}, {"kill_switch", true}, {"v", "1"}}},
        {Guion::json(200, R"({"kill_switch":"true"})"),
         {{"kill_active", false}, {"kill_message", nullptr}, {"online", true}}, json{{"kill_switch", "true"}}},
        {Guion::json(200, R"({"kill_switch":1})"),
         {{"kill_active", false}, {"kill_message", nullptr}, {"online", true}}, json{{"kill_switch", 1}}},
        {Guion::json(200, "{}"), {{"kill_active", false}, {"kill_message", nullptr}, {"online", true}}, json::object()},
        {Guion::json(200, "[1]"), {{"kill_active", false}, {"kill_message", nullptr}, {"online", true}},
         json::array({1})},
        {Guion::json(200, "null"), {{"kill_active", false}, {"kill_message", nullptr}, {"online", true}}, json()},
        {Guion::json(200, ""), fuera, std::nullopt, shell_commands::kApiRespuestaInvalida},
        {Guion::json(200, "<html>"), fuera, std::nullopt, shell_commands::kApiRespuestaInvalida},
        {Guion::json(503, R"({"kill_switch":true})"), fuera, std::nullopt, shell_commands::kApiNoDisponible},
    };
    for (const auto& c : casos) {
        nube_->guion("GET", "/api/version", c.guion);
        auto version = prueba::correr(shell_commands::version_api());
        if (c.version) {
            ASSERT_TRUE(version.ok()) << c.guion.cuerpo;
            EXPECT_EQ(*version, *c.version);
        } else {
            ASSERT_FALSE(version.ok()) << c.guion.cuerpo;
            EXPECT_EQ(version.error(), c.error);
        }
        EXPECT_EQ(prueba::correr(shell_commands::estado_api()), c.estado) << c.guion.cuerpo;
    }
    // No token, no sign-up: the version is public.
    for (const auto& p : nube_->pedidos()) {
        // SetUp scripts a sign-up that would succeed, so an unwanted one would break no result
        // above and would show only here, as a request to another path.
        EXPECT_EQ(p.ruta, "/api/version");
        EXPECT_EQ(p.cabeceras.count("authorization"), 0u);
    }
    // The two bases fail at different stages. The https one passes the URL rules and fails on
    // connecting, which reads as unavailable; the http one is refused by the rules, and that
    // configuration error reaches the caller unchanged.
    lib::fijar_url_base_api_pruebas("https://127.0.0.1:1");
    auto sin_red = prueba::correr(shell_commands::version_api());
    ASSERT_FALSE(sin_red.ok());
    EXPECT_EQ(sin_red.error(), shell_commands::kApiNoDisponible);
    lib::fijar_url_base_api_pruebas("http://127.0.0.1:1");
    auto sin_base = prueba::correr(shell_commands::version_api());
    ASSERT_FALSE(sin_base.ok());
    EXPECT_EQ(sin_base.error(), lib::kConfiguracionHttps);
}

TEST_F(ConNube, LosComandosDeEstadoResponden) {
    nube_->guion("GET", "/api/version", Guion::json(200, R"({"kill_switch":true,"kill_message":"Apagado"})"));
    lib::Tabla tabla;
    lib::Estados estados;
    programa::registrar_todos(tabla, estados);
    // Through the dispatcher as the bridge calls it, async bodies on this thread.
    auto llamar = [&](const char* nombre) {
        // Success and error land in the same JSON, so a failing command shows up as a mismatch in
        // the comparisons below. The wait is needed because the answer may come after the
        // dispatcher has returned.
        std::optional<json> respuesta;
        const bool hay = lib::despachar_comando(
            tabla, estados, lib::Peticion{nombre}, [&](lib::Respuesta r) { respuesta = r.ok() ? *r : r.error(); },
            [](std::function<void()> f) { f(); });
        // An ASSERT can't stand here: it returns without a value, and this lambda returns JSON.
        EXPECT_TRUE(hay) << nombre;
        prueba::hasta([&] { return respuesta.has_value(); });
        return *respuesta;
    };
    EXPECT_EQ(llamar("shell_kill_switch_status"),
              json({{"kill_active", true}, {"kill_message", "Apagado"}, {"online", true}}));
    EXPECT_EQ(llamar("check_connectivity"), json({{"kill_active", true}, {"kill_message", "Apagado"}, {"online", true}}));
    lib::fijar_url_base_api_pruebas("https://127.0.0.1:1");
    EXPECT_EQ(llamar("shell_kill_switch_status"),
              json({{"kill_active", false}, {"kill_message", nullptr}, {"online", false}}));
    // Online the two commands answer alike. Offline this one leaves kill_message out, while
    // shell_kill_switch_status reports it as null.
    EXPECT_EQ(llamar("check_connectivity"), json({{"kill_active", false}, {"online", false}}));
}

// ---- model route ------------------------------------------------------------

TEST_F(ConNube, RutaDelModelo) {
    EXPECT_EQ(nube::config_ia(), std::nullopt);  // no pair, no token
    guardar_token(kToken);
    // Kept until the end of the test, where it stands for a route obtained before the token was
    // replaced.
    auto propia = nube::config_ia();
    ASSERT_TRUE(propia);
    EXPECT_EQ(propia->url, nube_->base() + "/api/ia/v1");
    EXPECT_EQ(propia->credencial, kToken);
    EXPECT_TRUE(propia->token_del_dispositivo);

    fijar_entorno("DAVID_NUBE_URL", "https://proxy.ejemplo.com/v9");
    EXPECT_TRUE(nube::config_ia()->token_del_dispositivo);  // one of the pair alone is ignored
    fijar_entorno("DAVID_NUBE_SESION", "ses");
    auto par = nube::config_ia();
    ASSERT_TRUE(par);
    EXPECT_EQ(par->url, "https://proxy.ejemplo.com/v9");  // as given
    EXPECT_EQ(par->credencial, "ses");
    EXPECT_FALSE(par->token_del_dispositivo);
    // A 401 from the pair's proxy keeps the device's token.
    EXPECT_FALSE(nube::olvidar_token_tras_401(*par));
    EXPECT_EQ(nube::leer_token(), kToken);

    // The session stays "ses" through this loop, so the URL alone decides. A refused URL is no
    // error: the route falls back to the device's token.
    for (const char* malo : {"http://proxy.ejemplo.com", "ftp://127.0.0.1", "", "https://a:b@proxy.ejemplo.com"}) {
        fijar_entorno("DAVID_NUBE_URL", malo);
        EXPECT_TRUE(nube::config_ia()->token_del_dispositivo) << malo;
    }
    // Plain http is accepted for these loopback hosts, though the loop above refuses it for a
    // named proxy.
    for (const char* local : {"http://127.0.0.1:8080/v1", "http://localhost:3000", "http://[::1]:1"}) {
        fijar_entorno("DAVID_NUBE_URL", local);
        EXPECT_EQ(nube::config_ia()->url, local);
    }
    // The URL left by the loop is a usable one, so only the empty session can cause the fallback.
    fijar_entorno("DAVID_NUBE_SESION", "");
    EXPECT_TRUE(nube::config_ia()->token_del_dispositivo);  // empty counts as absent

    // The device route's 401 forgets the token, unless a new one was stored meanwhile.
    auto anterior = *propia;
    // propia still carries kToken while the file now holds the token with the c's. A late 401 for
    // the old credential must not delete the newer one, so the call returns false; a route read
    // afresh matches the file and removes it.
    guardar_token("dv1." + std::string(36, 'c') + ".nuevo");
    EXPECT_FALSE(nube::olvidar_token_tras_401(anterior));
    EXPECT_TRUE(std::filesystem::exists(nube::ruta_beta()));
    EXPECT_TRUE(nube::olvidar_token_tras_401(*nube::config_ia()));
    EXPECT_FALSE(std::filesystem::exists(nube::ruta_beta()));

    lib::fijar_url_base_api_pruebas("https://nube.invalid");
    // The token was just forgotten, so without storing it again the missing route would prove
    // nothing about the unusable base URL.
    guardar_token(kToken);
    EXPECT_EQ(nube::config_ia(), std::nullopt);
}

// ---- start-up cloud task ----------------------------------------------------

TEST_F(ConNube, ArranqueSeDaDeAltaYVinculaUnaVez) {
    plataforma::RelojFalso reloj;
    plataforma::RelojCambiado cambio(reloj);
    // The empty body matters: status 200 alone is enough for the link to count as done.
    nube_->guion("POST", "/api/beta/vincular", Guion::json(200, ""));
    prueba::correr(crecer::tarea_inicio());
    EXPECT_EQ(nube_->pedidos_a("/api/beta/alta").size(), 1u);
    auto vinculos = nube_->pedidos_a("/api/beta/vincular");
    ASSERT_EQ(vinculos.size(), 1u);
    EXPECT_EQ(vinculos[0].cuerpo, "{}");
    EXPECT_EQ(vinculos[0].cabeceras.at("authorization"), "Bearer " + kToken);
    EXPECT_EQ(leer(nube::ruta_vinculada()), "true");
    // The fake clock adds up the time waited, so zero shows that a successful sign-up goes
    // straight on to the linking.
    EXPECT_EQ(reloj.esperado(), 0ms);

    // A second start: no sign-up, no linking.
    nube_->olvidar();
    prueba::correr(crecer::tarea_inicio());
    EXPECT_TRUE(nube_->pedidos().empty());
}

TEST_F(ConNube, MarcaVaciaCuentaComoVinculada) {
    guardar_token(kToken);
    // The token is present, so only the marker can hold the request back. Its existence counts,
    // not its content, although a successful linking writes "true" in it.
    escribir(nube::ruta_vinculada(), "");
    prueba::correr(nube::vincular());
    EXPECT_TRUE(nube_->pedidos().empty());
}

TEST_F(ConNube, SegundoIntentoConLaMaquinaYSinMarcaSiFalla) {
    guardar_token(kToken);
    // Both attempts get this 500. The second must differ from the first by sending the machine's
    // data, and after it fails no marker may remain, or later starts would skip the linking.
    nube_->guion("POST", "/api/beta/vincular", Guion::json(500, "{}"));
    prueba::correr(nube::vincular());
    auto vinculos = nube_->pedidos_a("/api/beta/vincular");
    ASSERT_EQ(vinculos.size(), 2u);
    auto segundo = json::parse(vinculos[1].cuerpo);
    // The size check pins the body to the single key maquina, so a field added beside it fails the
    // test.
    ASSERT_EQ(segundo.size(), 1u);
    ASSERT_TRUE(segundo.contains("maquina"));
    EXPECT_TRUE(segundo["maquina"].contains("guid"));
    EXPECT_FALSE(std::filesystem::exists(nube::ruta_vinculada()));
}

TEST_F(ConNube, AltaFallidaEsperaCincoMinutosYVinculaSiOtroSeDioDeAlta) {
    plataforma::RelojFalso reloj;
    plataforma::RelojCambiado cambio(reloj);
    // Replaces the successful sign-up from SetUp for both starts below, so no token can come from
    // the task itself.
    nube_->guion("POST", "/api/beta/alta", Guion::json(500, ""));
    nube_->guion("POST", "/api/beta/vincular", Guion::json(200, "{}"));
    prueba::correr(crecer::tarea_inicio());
    EXPECT_EQ(reloj.esperado(), 300s);
    EXPECT_TRUE(nube_->pedidos_a("/api/beta/vincular").empty());  // no token: nothing sent
    EXPECT_FALSE(std::filesystem::exists(nube::ruta_vinculada()));

    // Another cloud call signs the device up during the wait: the linking goes ahead.
    auto alarma = reloj.alarma(reloj.monotono() + 100s, [this] { guardar_token(kToken); });
    prueba::correr(crecer::tarea_inicio());
    EXPECT_EQ(nube_->pedidos_a("/api/beta/vincular").size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(nube::ruta_vinculada()));
}

}  // namespace

}  // namespace unidad_nube_estado_y_vinculo_test
