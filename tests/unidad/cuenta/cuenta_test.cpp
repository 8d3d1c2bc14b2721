// The account, notices, questionnaire, usage and report commands against the
// fake cloud, through the dispatcher as the page calls them.

#include "cuenta/cuenta.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib/despacho.hpp"
#include "lib/estados.hpp"
#include "nube/alta.hpp"
#include "nube/secreto.hpp"
#include "programa/programa.hpp"
#include "soporte/con_nube.hpp"

namespace unidad_cuenta_cuenta_test {

namespace {

using nlohmann::json;
using Guion = prueba::GuionHttp;

const std::string kToken = "dv1." + std::string(36, 'c') + ".firma";

class ConCuenta : public unidad::ConNubeFalsa {
protected:
    void SetUp() override {
        ConNubeFalsa::SetUp();
        escribir(nube::ruta_beta(), *nube::guardar_secreto(json{{"token", kToken}}.dump()));
        programa::registrar_todos(tabla_, estados_);
    }
    // {ok, value or error text}
    std::pair<bool, json> llamar(const std::string& nombre, json args = json::object()) {
        std::optional<std::pair<bool, json>> respuesta;
        lib::Peticion p{nombre};
        p.args = std::move(args);
        const bool hay = lib::despachar_comando(
            tabla_, estados_, std::move(p),
            [&](lib::Respuesta r) { respuesta = r.ok() ? std::pair{true, *r} : std::pair{false, r.error()}; },
            [](std::function<void()> f) { f(); });
        EXPECT_TRUE(hay) << nombre;
        prueba::hasta([&] { return respuesta.has_value(); });
        return *respuesta;
    }
    json cuerpo_enviado(const std::string& ruta) {
        auto pedidos = nube_->pedidos_a(ruta);
        EXPECT_EQ(pedidos.size(), 1u) << ruta;
        if (pedidos.empty()) return nullptr;
        return pedidos.back().cuerpo.empty() ? json(nullptr) : json::parse(pedidos.back().cuerpo);
    }

    lib::Tabla tabla_;
    lib::Estados estados_;
};

TEST(RevisarUrl, SoloDiscordOTwitchPorHttpsYConLaRutaDeAutorizacion) {
    struct Caso {
        const char* url;
        bool solo_discord;
        const char* esperado;  // nullptr: refused as foreign; "" refused as odd
    };
    const Caso casos[] = {
        {"https://discord.com/oauth2/authorize?client_id=1#x", false,
         "https://discord.com/oauth2/authorize?client_id=1#x"},
        {"https://DISCORD.com:443/oauth2/authorize", false, "https://discord.com/oauth2/authorize"},
        {"https://id.twitch.tv/oauth2/authorize?a=b", false, "https://id.twitch.tv/oauth2/authorize?a=b"},
        {"https://id.twitch.tv/oauth2/authorize", true, nullptr},
        {"http://discord.com/oauth2/authorize", false, nullptr},
        {"https://ptb.discord.com/oauth2/authorize", false, nullptr},
        {"https://discord.com/oauth2/authorize/", false, nullptr},
        {"https://discord.com/x/oauth2/authorize", false, nullptr},
        {"https://discord.com.evil.example/oauth2/authorize", false, nullptr},
        {"", false, ""},
        {"no es una dirección", false, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.url);
        auto r = cuenta::revisar_url(c.url, c.solo_discord);
        if (c.esperado == nullptr) {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error(), cuenta::kDireccionAjena);
        } else if (std::string(c.esperado).empty()) {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error(), cuenta::kDireccionRara);
        } else {
            ASSERT_TRUE(r.ok()) << r.error();
            EXPECT_EQ(*r, c.esperado);
        }
    }
}

TEST(NormalizarCuenta, ProveedorIdiomaCanalEId) {
    EXPECT_EQ(cuenta::proveedor_normalizado("twitch"), "twitch");
    for (const char* p : {"Twitch", " twitch", "discord", "", "otro"}) EXPECT_EQ(cuenta::proveedor_normalizado(p), "discord");
    EXPECT_EQ(cuenta::idioma_normalizado("en"), "en");
    EXPECT_EQ(cuenta::idioma_normalizado("pt"), "pt");
    for (const char* i : {"EN", "pt-BR", "", "fr"}) EXPECT_EQ(cuenta::idioma_normalizado(std::string(i)), "es");
    EXPECT_EQ(cuenta::idioma_normalizado(std::nullopt), "es");
    EXPECT_EQ(cuenta::canal_normalizado(std::string("   ")), std::nullopt);
    EXPECT_EQ(cuenta::canal_normalizado(std::string("\u3000 mi canal \n")), "mi canal");
    EXPECT_EQ(cuenta::canal_normalizado(std::string(100, 'a')), std::string(80, 'a'));
    std::string acentos;
    for (int i = 0; i < 100; ++i) acentos += "á";
    std::string ochenta;
    for (int i = 0; i < 80; ++i) ochenta += "á";
    EXPECT_EQ(cuenta::canal_normalizado(acentos), ochenta);
    EXPECT_TRUE(cuenta::id_servidor_valido(std::string(25, '9')));
    for (std::string id : {std::string(26, '9'), std::string(""), std::string("12 3"), std::string("12a"),
                           std::string("１２")})
        EXPECT_FALSE(cuenta::id_servidor_valido(id)) << id;
}

TEST_F(ConCuenta, EntrarMandaProveedorEIdiomaYDevuelveLaDireccionRevisada) {
    nube_->guion("POST", "/api/beta/login/iniciar",
                 Guion::json(200, R"({"url":"https://ID.twitch.tv/oauth2/authorize?x=1"})"));
    auto r = llamar("david_cuenta_entrar", {{"proveedor", "Twitch"}, {"idioma", "pt"}});
    ASSERT_TRUE(r.first) << r.second;
    EXPECT_EQ(r.second, "https://id.twitch.tv/oauth2/authorize?x=1");
    EXPECT_EQ(cuerpo_enviado("/api/beta/login/iniciar"), json({{"proveedor", "discord"}, {"lang", "pt"}}));
    EXPECT_EQ(nube_->pedidos_a("/api/beta/login/iniciar")[0].cabeceras.at("authorization"), "Bearer " + kToken);

    // Adding a server takes Discord only, and an odd answer is refused.
    nube_->guion("POST", "/api/beta/servidores/iniciar",
                 Guion::json(200, R"({"url":"https://id.twitch.tv/oauth2/authorize"})"));
    auto ajena = llamar("david_servidores_meter", {{"canal", "  "}});
    EXPECT_EQ(ajena, std::pair(false, json(cuenta::kDireccionAjena)));
    EXPECT_EQ(cuerpo_enviado("/api/beta/servidores/iniciar"), json({{"lang", "es"}, {"canal", nullptr}}));
    for (const char* cuerpo : {R"({"url":null})", R"({"url":3})", R"("https://discord.com/oauth2/authorize")", "{}"}) {
        nube_->guion("POST", "/api/beta/login/iniciar", Guion::json(200, cuerpo));
        EXPECT_EQ(llamar("david_cuenta_entrar", {{"proveedor", "discord"}}), std::pair(false, json(cuenta::kDireccionRara)))
            << cuerpo;
    }
}

TEST_F(ConCuenta, LasDemasPasanLaRespuestaSinLeerlaYElIdSeRevisaAntes) {
    nube_->guion("GET", "/api/beta/login/estado", Guion::json(200, R"([1,"dos",{"tres":null}])"));
    EXPECT_EQ(llamar("david_cuenta_estado"), std::pair(true, json::parse(R"([1,"dos",{"tres":null}])")));
    nube_->guion("POST", "/api/beta/login/salir", Guion::json(200, R"({"ok":true})"));
    nube_->guion("POST", "/api/beta/cuenta/borrar", Guion::json(200, R"({"ok":true})"));
    EXPECT_TRUE(llamar("david_cuenta_salir").first);
    EXPECT_TRUE(llamar("david_cuenta_eliminar").first);
    EXPECT_EQ(cuerpo_enviado("/api/beta/login/salir"), json::object());
    EXPECT_EQ(cuerpo_enviado("/api/beta/cuenta/borrar"), json::object());

    nube_->guion("POST", "/api/beta/servidores/quitar", Guion::json(200, "{}"));
    EXPECT_EQ(llamar("david_servidores_quitar", {{"id", "12a"}}), std::pair(false, json(cuenta::kServidorInvalido)));
    EXPECT_TRUE(nube_->pedidos_a("/api/beta/servidores/quitar").empty());
    EXPECT_TRUE(llamar("david_servidores_quitar", {{"id", "0123"}}).first);
    EXPECT_EQ(cuerpo_enviado("/api/beta/servidores/quitar"), json({{"id", "0123"}}));

    // The cloud's error text reaches the page unchanged.
    nube_->guion("GET", "/api/beta/servidores", Guion::json(500, R"({"error":{"message":"Se cayó"}})"));
    EXPECT_EQ(llamar("david_servidores"), std::pair(false, json("Se cayó")));
}

TEST_F(ConCuenta, UsoCuestionarioYReporteMandanLoQueDiceElContrato) {
    nube_->guion("POST", "/api/beta/uso-app", Guion::json(200, "{}"));
    struct Uso {
        std::uint32_t abierta, primer_plano, esperada, esperado_pp;
    };
    for (const Uso u : {Uso{3600, 1200, 900, 900}, Uso{600, 1200, 600, 600}, Uso{300, 100, 300, 100}, Uso{0, 50, 0, 0}}) {
        nube_->olvidar();
        ASSERT_TRUE(llamar("david_uso_app", {{"sesion", "s"}, {"abiertaS", u.abierta}, {"primerPlanoS", u.primer_plano}}).first);
        EXPECT_EQ(cuerpo_enviado("/api/beta/uso-app"),
                  json({{"sesion", "s"}, {"abierta_s", u.esperada}, {"primer_plano_s", u.esperado_pp}}));
    }
    nube_->olvidar();
    for (json malo : {json(-1), json(12.5), json(4294967296ull)})
        EXPECT_FALSE(llamar("david_uso_app", {{"sesion", "s"}, {"abiertaS", malo}, {"primerPlanoS", 1}}).first);
    EXPECT_TRUE(nube_->pedidos_a("/api/beta/uso-app").empty());

    nube_->guion("POST", "/api/beta/cuestionario", Guion::json(200, "{}"));
    ASSERT_TRUE(llamar("david_cuestionario_guardar", {{"respuestas", {{"seguidores", 12}, {"otro", 1}}}}).first);
    EXPECT_EQ(cuerpo_enviado("/api/beta/cuestionario"),
              json({{"canal", nullptr}, {"seguidores", 12}, {"juego", nullptr}, {"de_streamlabs", nullptr},
                    {"recomendado_por", nullptr}}));
    EXPECT_FALSE(llamar("david_cuestionario_guardar").first);

    nube_->guion("POST", "/api/beta/reporte", Guion::json(200, "{}"));
    std::string larga;
    for (int i = 0; i < 6001; ++i) larga += "é";
    ASSERT_TRUE(llamar("david_reportar",
                       {{"motivo", " m "}, {"respuesta", larga}, {"pedido", ""}, {"version", "9.9.9"}}).first);
    const json enviado = cuerpo_enviado("/api/beta/reporte");
    EXPECT_EQ(enviado["motivo"], " m ");
    EXPECT_EQ(enviado["respuesta"].get<std::string>().size(), 12000u);
    EXPECT_EQ(enviado["pedido"], "");
    EXPECT_EQ(enviado["comentario"], nullptr);
    EXPECT_EQ(enviado["version"], DAVID_VERSION);
}

TEST_F(ConCuenta, ElEventoDeUnAnuncioMandaSusDatosTalCual) {
    nube_->guion("POST", "/api/beta/anuncios/evento", Guion::json(200, R"({"ok":true})"));
    auto r = llamar("david_anuncio_evento", {{"version", "0.3.7"}, {"evento", "visto"}, {"boton", ""}});
    ASSERT_TRUE(r.first) << r.second;
    EXPECT_EQ(r.second, json({{"ok", true}}));
    EXPECT_EQ(cuerpo_enviado("/api/beta/anuncios/evento"), json({{"version", "0.3.7"}, {"evento", "visto"}, {"boton", ""}}));
    nube_->olvidar();
    ASSERT_TRUE(llamar("david_anuncio_evento", {{"version", ""}, {"evento", "cerrado"}, {"boton", nullptr}}).first);
    EXPECT_EQ(cuerpo_enviado("/api/beta/anuncios/evento"), json({{"version", ""}, {"evento", "cerrado"}, {"boton", nullptr}}));
    nube_->olvidar();
    EXPECT_FALSE(llamar("david_anuncio_evento", {{"version", 3}, {"evento", "visto"}}).first);
    EXPECT_TRUE(nube_->pedidos_a("/api/beta/anuncios/evento").empty());
}

}  // namespace

}  // namespace unidad_cuenta_cuenta_test
