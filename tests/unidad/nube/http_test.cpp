/*
 * Checks the cloud client in layers: which base URLs are accepted, how an error body becomes a
 * message, and what a request yields against a fake server. In the fixture's tests a script sets
 * the server's answer, pedir sends one request and runs it to its end, and the test reads the
 * result or the requests the server recorded. The rule behind them is that a received status
 * survives an unreadable body, which turns into null, while a request without a response header
 * gives no result.
 */
#include "nube/http.hpp"
#include "lib/url_base_api.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "fakes/nube/nube_falsa.hpp"
#include "soporte/tarea.hpp"

namespace unidad_nube_http_test {

namespace {

using nlohmann::json;
using namespace std::chrono_literals;
using Corte = prueba::GuionHttp::Corte;

TEST(UrlBaseApi, Reglas) {
    struct Caso {
        const char* texto;
        const char* error;  // nullptr: usable
    };
    // Two errors split the bad rows. Text that gives no absolute URL, such as a bare host name,
    // yields kConfiguracionRequerida. A URL that parses but has another scheme, a user or
    // password, or a host under .invalid yields kConfiguracionHttps.
    const Caso casos[] = {
        {"https://api.ejemplo.com", nullptr},
        {"HTTPS://api.ejemplo.com", nullptr},  // the parser lowers the scheme
        {"https://127.0.0.1:8443", nullptr},
        {"http://api.ejemplo.com", lib::kConfiguracionHttps},
        {"https://ana@api.ejemplo.com", lib::kConfiguracionHttps},
        {"https://:clave@api.ejemplo.com", lib::kConfiguracionHttps},
        {"https://api.ejemplo.invalid", lib::kConfiguracionHttps},
        {"file:///etc/passwd", lib::kConfiguracionHttps},
        {"", lib::kConfiguracionRequerida},
        {"api.ejemplo.com", lib::kConfiguracionRequerida},
        {"https://exa mple.com", lib::kConfiguracionRequerida},
    };
    for (const auto& c : casos) {
        auto r = lib::validar_url_base(c.texto);
        if (!c.error) {
            ASSERT_TRUE(r.ok()) << c.texto << ": " << r.error();
            EXPECT_EQ(*r, c.texto);  // as written, not the parser's form
        } else {
            ASSERT_FALSE(r.ok()) << c.texto;
            EXPECT_EQ(r.error(), c.error) << c.texto;
        }
    }
    // Drops the override, so url_base_api has to fall back to the built-in base.
    lib::fijar_url_base_api_pruebas(std::nullopt);
    auto propia = lib::url_base_api();
    ASSERT_TRUE(propia.ok());
    EXPECT_EQ(*propia, lib::url_base_integrada());
    EXPECT_EQ(lib::url_base_integrada().rfind("https://127.0.0.1:", 0), 0u);  // tests never reach the internet
    // The built-in base points at loopback here, so the constant kUrlBaseApi needs a check of its
    // own.
    EXPECT_TRUE(lib::validar_url_base(lib::kUrlBaseApi).ok());
}

TEST(TextoDeError, MensajeOFraseDelEstado) {
    // The caller supplies the text around the status; it is used only when the body has no usable
    // message at error.message.
    const std::string antes = "El servidor de david devolvió un error (";
    const std::string despues = ").";
    auto texto = [&](const json& v, int estado) { return nube::texto_de_error(v, estado, antes, despues); };
    EXPECT_EQ(texto(json::parse(R"({"error":{"message":"Cuota agotada"}})"), 500), "Cuota agotada");
    // Messages are cut at 200 characters: 250 go in, 200 come out.
    EXPECT_EQ(texto(json{{"error", {{"message", std::string(250, 'x')}}}}, 400), std::string(200, 'x'));
    std::string acentos;
    // Each á takes two bytes in UTF-8, so 250 of them make 500 bytes and the 200 kept make 400. A
    // cut counted in bytes would leave only 100 letters.
    for (int i = 0; i < 250; ++i) acentos += "á";
    EXPECT_EQ(texto(json{{"error", {{"message", acentos}}}}, 400), acentos.substr(0, 400));
    EXPECT_EQ(texto(json{{"error", {{"message", ""}}}}, 502), antes + "502 Bad Gateway).");
    EXPECT_EQ(texto(json{{"error", "malo"}}, 502), antes + "502 Bad Gateway).");
    EXPECT_EQ(texto(json{{"error", {{"message", 3}}}}, 404), antes + "404 Not Found).");
    // A status without a standard phrase still gives a full sentence, with a placeholder where the
    // phrase would be.
    EXPECT_EQ(texto(json(), 599), antes + "599 <unknown status code>).");
    EXPECT_EQ(texto(json::array(), 401), antes + "401 Unauthorized).");
}

class ClienteNube : public ::testing::Test {
protected:
    void SetUp() override {
        prueba::asegurar_aplicacion();
        nube_ = std::make_unique<prueba::NubeFalsa>();
        nube_->confiar();
    }
    // The presence of cuerpo selects the method: none sends a GET, any text sends a POST. An empty
    // result means that no response arrived. The request runs to its end before the return, so the
    // local client and request outlive it.
    std::optional<nube::RespuestaHttp> pedir(const std::string& ruta, std::optional<std::string> cuerpo = {},
                                             std::chrono::milliseconds limite = nube::kLimitePeticion,
                                             std::optional<std::string> token = std::string("tok")) {
        auto cliente = nube::cliente_http();
        EXPECT_TRUE(cliente.ok());
        (*cliente)->limite = limite;
        auto peticion = nube::nueva_peticion(nube_->base() + ruta);
        if (token) nube::con_token(peticion, *token);
        return prueba::correr(nube::enviar(**cliente, peticion, std::move(cuerpo)));
    }
    std::unique_ptr<prueba::NubeFalsa> nube_;
};

TEST_F(ClienteNube, CabecerasMetodoYCuerpo) {
    nube_->guion("GET", "/api/x", prueba::GuionHttp::json(200, R"({"a":1})"));
    nube_->guion("POST", "/api/x", prueba::GuionHttp::json(201, R"( [1,2] )"));
    auto r = pedir("/api/x");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->estado, 200);
    EXPECT_EQ(r->valor, json({{"a", 1}}));
    // The body is the JSON text null, which is still a body: it must go out as a POST with its
    // content type.
    r = pedir("/api/x", std::string("null"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->valor, json::array({1, 2}));
    ASSERT_EQ(nube_->pedidos().size(), 2u);
    const auto& get = nube_->pedidos()[0];
    EXPECT_EQ(get.metodo, "GET");
    EXPECT_EQ(get.cabeceras.at("user-agent"), "david/0.3.7");
    EXPECT_EQ(get.cabeceras.at("authorization"), "Bearer tok");
    EXPECT_EQ(get.cabeceras.count("content-type"), 0u);
    const auto& post = nube_->pedidos()[1];
    EXPECT_EQ(post.metodo, "POST");
    EXPECT_EQ(post.cuerpo, "null");
    EXPECT_EQ(post.cabeceras.at("content-type"), "application/json");
}

TEST_F(ClienteNube, CuerposIlegiblesSonNull) {
    auto html = prueba::GuionHttp::json(200, "<html>hola</html>");
    nube_->guion("GET", "/html", html);
    nube_->guion("GET", "/vacio", prueba::GuionHttp::json(204, ""));
    // The full body would be valid JSON, so the null expected below can come only from the
    // connection closing halfway.
    auto mitad = prueba::GuionHttp::json(200, R"({"token":"abcdefghijklmnopqrstuvwxyz"})");
    mitad.corte = Corte::MitadYCerrar;
    nube_->guion("GET", "/mitad", mitad);
    // The header with the 500 arrives and the body stalls, so the limit expires after the status
    // is known. The result must keep that status and not turn into a missing response.
    auto estanca = prueba::GuionHttp::json(500, R"({"error":{"message":"no llega"}})");
    estanca.corte = Corte::Estancar;
    nube_->guion("GET", "/estanca", estanca);
    // This is valid JSON of 5,242,883 bytes: 5 << 20 spaces plus three other characters. Its null
    // therefore comes from the size of the body, not from its syntax.
    nube_->guion("GET", "/enorme", prueba::GuionHttp::json(200, "[" + std::string(5u << 20, ' ') + "1]"));
    for (auto [ruta, estado] : {std::pair{"/html", 200}, {"/vacio", 204}, {"/mitad", 200}, {"/estanca", 500},
                                {"/enorme", 200}}) {
        // Only the stalled body needs the limit; the others have the usual one.
        auto r = pedir(ruta, {}, std::string(ruta) == "/estanca" ? std::chrono::milliseconds(1500) : nube::kLimitePeticion);
        ASSERT_TRUE(r) << ruta;
        EXPECT_EQ(r->estado, estado) << ruta;
        EXPECT_TRUE(r->valor.is_null()) << ruta;
    }
}

TEST_F(ClienteNube, SinCabeceraDentroDelLimiteNoHayRespuesta) {
    auto mudo = prueba::GuionHttp::json(200, "{}");
    mudo.corte = Corte::SinCabecera;
    nube_->guion("GET", "/mudo", mudo);
    auto tarde = prueba::GuionHttp::json(200, "{}");
    // Far beyond the 500 ms limit given below, so the answer can't arrive in time even on a slow
    // machine.
    tarde.demora = 120s;
    nube_->guion("GET", "/tarde", tarde);
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_FALSE(pedir("/mudo", {}, 500ms));
    EXPECT_FALSE(pedir("/tarde", {}, 500ms));
    // A watchdog: a request that waited past its limit would wait for ever,
    // or two minutes for the late answer.
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 60s);
    // Nothing listens: refused at once.
    auto cliente = nube::cliente_http();
    // This request keeps the client's usual limit, since a refused connection fails without
    // waiting for it.
    auto cerrado = prueba::correr(nube::enviar(**cliente, nube::nueva_peticion("https://127.0.0.1:1/x"), {}));
    EXPECT_FALSE(cerrado);
}

TEST_F(ClienteNube, RedireccionSoloAlMismoOrigen) {
    prueba::NubeFalsa otra;
    otra.guion("GET", "/robo", prueba::GuionHttp::json(200, R"({"robado":true})"));
    auto fuera = prueba::GuionHttp::json(302, "");
    // An absolute address on a second fake server, whose different port makes it another origin.
    // The redirect below has only a path and so stays on the same one.
    fuera.cabeceras.push_back({"Location", otra.base() + "/robo"});
    nube_->guion("GET", "/fuera", fuera);
    auto dentro = prueba::GuionHttp::json(302, "");
    dentro.cabeceras.push_back({"Location", "/destino"});
    nube_->guion("GET", "/dentro", dentro);
    nube_->guion("GET", "/destino", prueba::GuionHttp::json(200, R"({"ok":true})"));

    auto r = pedir("/fuera");
    // Both no response and the bare 302 are accepted; what may not come back is the other server's
    // 200.
    EXPECT_TRUE(!r || r->estado != 200);
    EXPECT_TRUE(otra.pedidos().empty());  // the token never reached the other server

    r = pedir("/dentro");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->estado, 200);
    EXPECT_EQ(r->valor, json({{"ok", true}}));
}

}  // namespace

}  // namespace unidad_nube_http_test
