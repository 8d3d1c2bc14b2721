#include "nube/alta.hpp"
#include "nube/peticion.hpp"
#include "nube/secreto.hpp"
#include "lib/url_base_api.hpp"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "fakes/nube/nube_falsa.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/tarea.hpp"

namespace unidad_nube_alta_test {

namespace {

using nlohmann::json;
using Guion = prueba::GuionHttp;

const std::string kToken = "dv1." + std::string(36, 'a') + ".firma_-9";

TEST(Token, Forma) {
    EXPECT_TRUE(nube::token_valido(kToken));
    EXPECT_TRUE(nube::token_valido("dv1." + std::string(36, 'Z') + ".x"));
    for (const std::string& malo : {
             "dv1." + std::string(35, 'a') + ".x",
             "dv1." + std::string(37, 'a') + ".x",
             "dv1." + std::string(36, 'a') + ".x.y",
             "dv1." + std::string(36, 'a') + ".",
             "dv1." + std::string(36, 'a') + "." + std::string(200 - 41, 'x'),  // exactly 200 bytes
             "dv1." + std::string(36, 'a') + ".a+b",
             "dv1." + std::string(36, 'a') + ".ñ",
             "dv2." + std::string(36, 'a') + ".x",
             std::string(""),
         })
        EXPECT_FALSE(nube::token_valido(malo)) << malo;
}

TEST(PruebaDeTrabajo, VectoresYDificultad) {
    EXPECT_EQ(nube::resolver_reto("david", 1), "2");
    EXPECT_EQ(nube::resolver_reto("david", 8), "8");
    EXPECT_EQ(nube::resolver_reto("reto-prueba", 1), "0");
    EXPECT_EQ(nube::resolver_reto("reto-prueba", 8), "671");
    EXPECT_EQ(nube::resolver_reto("reto-prueba", 12), "2960");
    const unsigned char ceros[32] = {};
    EXPECT_EQ(nube::bits_a_cero(ceros, 32), 256);
    const unsigned char uno[2] = {0x00, 0x10};
    EXPECT_EQ(nube::bits_a_cero(uno, 2), 11);
    for (auto [texto, dificultad] : {std::pair{R"({"bits":4})", 4}, {R"({"bits":40})", 28}, {R"({"bits":1000})", 28},
                                     {R"({"bits":0})", 0}, {R"({"bits":-3})", 0}, {R"({"bits":2.5})", 0},
                                     {R"({"bits":"8"})", 0}, {R"({})", 0}, {R"([8])", 0},
                                     {R"({"bits":18446744073709551615})", 28}})
        EXPECT_EQ(nube::dificultad_de(json::parse(texto)), dificultad) << texto;
}

TEST(Maquina, Huellas) {
    EXPECT_EQ(nube::huella_maquina("abc"), "065788deb8a878087063e4f1312675f919854e31215479217aff8e9369c4053e");
    EXPECT_EQ(nube::huella_maquina("  abc\n"), nube::huella_maquina("abc"));
    auto m = nube::maquina_de(std::string(15, 'g'), std::string("00000000-0000-0000-0000-000000000000"));
    EXPECT_TRUE(m["guid"].is_null());
    EXPECT_TRUE(m["placa"].is_null());
    m = nube::maquina_de(std::string(16, 'g'), std::string("FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"));
    EXPECT_EQ(m["guid"], nube::huella_maquina(std::string(16, 'g')));
    EXPECT_TRUE(m["placa"].is_null());
    m = nube::maquina_de(std::nullopt, std::string("4C4C4544-0042-3510-8052-B4C04F564433\r\n"));
    EXPECT_TRUE(m["guid"].is_null());
    EXPECT_EQ(m["placa"], nube::huella_maquina("4C4C4544-0042-3510-8052-B4C04F564433"));
    // The raw identifiers never leave: only 64 hex digits.
    EXPECT_EQ(m["placa"].get<std::string>().size(), 64u);
}

class Alta : public unidad::CarpetaTemporal {
protected:
    void SetUp() override {
        CarpetaTemporal::SetUp();
        fijar_entorno("APPDATA", dir.string());
        fijar_entorno("LANG", "es_ES.UTF-8");
        prueba::asegurar_aplicacion();
        nube_ = std::make_unique<prueba::NubeFalsa>();
        nube_->confiar();
        lib::fijar_url_base_api_pruebas(nube_->base());
        nube_->guion("GET", "/api/beta/reto", Guion::json(200, R"({"reto":"reto-prueba","bits":8})"));
        nube_->guion("POST", "/api/beta/alta", Guion::json(200, json{{"token", kToken}}.dump()));
    }
    void TearDown() override {
        lib::fijar_url_base_api_pruebas(std::nullopt);
        CarpetaTemporal::TearDown();
    }
    lib::Resultado<void> alta() { return prueba::correr(nube::asegurar_alta()); }
    void guardar_beta(const std::string& plano) {
        auto texto = nube::guardar_secreto(plano);
        ASSERT_TRUE(texto.ok());
        escribir(nube::ruta_beta(), *texto);
    }
    std::unique_ptr<prueba::NubeFalsa> nube_;
};

TEST_F(Alta, PrimeraVezSeDaDeAltaYLaSegundaReusaElToken) {
    auto r = alta();
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_EQ(nube_->pedidos().size(), 2u);
    const auto& reto = nube_->pedidos()[0];
    EXPECT_EQ(reto.metodo, "GET");
    EXPECT_EQ(reto.cabeceras.count("authorization"), 0u);
    const auto& pedido = nube_->pedidos()[1];
    EXPECT_EQ(pedido.ruta, "/api/beta/alta");
    EXPECT_EQ(pedido.cabeceras.count("authorization"), 0u);
    EXPECT_EQ(pedido.cabeceras.at("content-type"), "application/json");
    auto cuerpo = json::parse(pedido.cuerpo);
    EXPECT_EQ(pedido.cuerpo.rfind(R"({"app_version":"0.3.7","lang":"es","maquina":)", 0), 0u) << pedido.cuerpo;
    EXPECT_EQ(cuerpo["reto"], "reto-prueba");
    EXPECT_EQ(cuerpo["nonce"], "671");
    EXPECT_TRUE(cuerpo["maquina"].is_object());

    // beta.json: protected, one line, readable by the user alone, holding only the token.
    auto texto = leer(nube::ruta_beta());
    EXPECT_EQ(texto.rfind("dpapi:", 0), 0u);
    EXPECT_EQ(texto.find('\n'), std::string::npos);
    EXPECT_EQ(texto.find(kToken), std::string::npos);
    EXPECT_EQ(*nube::leer_secreto(texto), json({{"token", kToken}}).dump());
    struct stat st {};
    ASSERT_EQ(::stat(nube::ruta_beta().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(nube::leer_token(), kToken);

    ASSERT_TRUE(alta().ok());
    EXPECT_EQ(nube_->pedidos().size(), 2u);  // no second sign-up
}

TEST_F(Alta, DosALaVezSeDanDeAltaUnaSolaVez) {
    auto a = nube::asegurar_alta();
    auto b = nube::asegurar_alta();
    EXPECT_TRUE(prueba::correr(std::move(a)).ok());
    EXPECT_TRUE(prueba::correr(std::move(b)).ok());
    EXPECT_EQ(nube_->pedidos_a("/api/beta/reto").size(), 1u);
    EXPECT_EQ(nube_->pedidos_a("/api/beta/alta").size(), 1u);
}

TEST_F(Alta, RetoInservibleSigueSinPrueba) {
    for (auto guion : {Guion::json(200, R"({"reto":"x","bits":0})"), Guion::json(200, R"({"reto":"x","bits":"8"})"),
                       Guion::json(200, R"({"bits":8})"), Guion::json(200, "<html>"),
                       Guion::json(404, R"({"reto":7,"bits":8})")}) {
        std::filesystem::remove(nube::ruta_beta());
        nube_->olvidar();
        nube_->guion("GET", "/api/beta/reto", guion);
        ASSERT_TRUE(alta().ok()) << guion.cuerpo;
        auto cuerpo = json::parse(nube_->pedidos_a("/api/beta/alta").at(0).cuerpo);
        EXPECT_TRUE(cuerpo["reto"].is_null()) << guion.cuerpo;
        EXPECT_TRUE(cuerpo["nonce"].is_null()) << guion.cuerpo;
    }
    // An error status with a usable challenge is used like a 200.
    std::filesystem::remove(nube::ruta_beta());
    nube_->olvidar();
    nube_->guion("GET", "/api/beta/reto", Guion::json(500, R"({"reto":"david","bits":8})"));
    ASSERT_TRUE(alta().ok());
    EXPECT_EQ(json::parse(nube_->pedidos_a("/api/beta/alta").at(0).cuerpo)["nonce"], "8");
}

TEST_F(Alta, RespuestasMalasDanSuTextoYNoEscribenNada) {
    struct Caso {
        Guion guion;
        std::string texto;
    };
    auto mitad = Guion::json(200, json{{"token", kToken}}.dump());
    mitad.corte = Guion::Corte::MitadYCerrar;
    const Caso casos[] = {
        {Guion::json(200, "no es json"), nube::kAltaRara},
        {Guion::json(200, R"({"token":12})"), nube::kAltaRara},
        {Guion::json(200, R"({"token":"dv1.corto.x"})"), nube::kAltaRara},
        {Guion::json(200, R"(["dv1"])"), nube::kAltaRara},
        {Guion::json(200, "{\"token\":\"" + kToken + "\",\"x\":\"" + std::string(5u << 20, 'x') + "\"}"),
         nube::kAltaRara},
        {mitad, nube::kAltaRara},
        {Guion::json(403, R"({"error":{"message":"Demasiadas altas"}})"), "Demasiadas altas"},
        {Guion::json(503, R"({"error":{"message":""}})"),
         "La IA de david no me dejó entrar (503 Service Unavailable). Prueba en un rato."},
    };
    for (const auto& c : casos) {
        nube_->olvidar();
        nube_->guion("POST", "/api/beta/alta", c.guion);
        auto r = alta();
        ASSERT_FALSE(r.ok()) << c.texto;
        EXPECT_EQ(r.error(), c.texto);
        EXPECT_FALSE(std::filesystem::exists(nube::ruta_beta())) << c.texto;
        // The next attempt starts again from the challenge.
        EXPECT_EQ(nube_->pedidos_a("/api/beta/reto").size(), 1u);
    }
}

TEST_F(Alta, SinServidorNoHayConexion) {
    lib::fijar_url_base_api_pruebas("https://127.0.0.1:1");
    auto r = alta();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), nube::kSinConexionAlta);
    // An unusable base: done, nothing attempted.
    lib::fijar_url_base_api_pruebas("http://127.0.0.1:1");
    EXPECT_TRUE(alta().ok());
    auto p = prueba::correr(nube::peticion("/api/beta/avisos"));
    ASSERT_FALSE(p.ok());
    EXPECT_EQ(p.error(), nube::kSinNube);
    EXPECT_TRUE(nube_->pedidos().empty());
}

TEST_F(Alta, LeerTokenDeBetaJson) {
    EXPECT_EQ(nube::leer_token(), std::nullopt);
    guardar_beta(json{{"token", kToken}, {"otro", 1}}.dump());
    EXPECT_EQ(nube::leer_token(), kToken);
    for (const std::string& malo : {"{\"token\":\"" + kToken + "\",\"token\":\"" + kToken + "\"}",
                                    "{\"token\":\"" + kToken + "\"} x", std::string("{\"token\":1}"),
                                    std::string("{\"token\":\"dv1.a.b\"}"), std::string("no")}) {
        guardar_beta(malo);
        EXPECT_EQ(nube::leer_token(), std::nullopt) << malo;
    }
    escribir(nube::ruta_beta(), json{{"token", kToken}}.dump());  // in clear: not ours
    EXPECT_EQ(nube::leer_token(), std::nullopt);
}

TEST_F(Alta, PeticionLlevaElTokenYTraduceLosErrores) {
    nube_->guion("GET", "/api/beta/avisos", Guion::json(200, R"({"avisos":[]})"));
    nube_->guion("POST", "/api/beta/uso", Guion::json(204, ""));
    nube_->guion("GET", "/api/falla", Guion::json(500, R"({"error":{"message":"Algo pasó"}})"));
    nube_->guion("GET", "/api/html", Guion::json(502, "<html>"));

    auto r = prueba::correr(nube::peticion("/api/beta/avisos"));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, json({{"avisos", json::array()}}));
    auto avisos = nube_->pedidos_a("/api/beta/avisos");
    ASSERT_EQ(avisos.size(), 1u);
    EXPECT_EQ(avisos[0].cabeceras.at("authorization"), "Bearer " + kToken);

    r = prueba::correr(nube::peticion("/api/beta/uso", json(nullptr)));
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->is_null());
    EXPECT_EQ(nube_->pedidos_a("/api/beta/uso").at(0).cuerpo, "null");

    r = prueba::correr(nube::peticion("/api/falla"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Algo pasó");
    r = prueba::correr(nube::peticion("/api/html"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "El servidor de david devolvió un error (502 Bad Gateway).");
    EXPECT_EQ(nube_->pedidos_a("/api/beta/alta").size(), 1u);

    // A failed sign-up is passed on unchanged.
    std::filesystem::remove(nube::ruta_beta());
    nube_->guion("POST", "/api/beta/alta", Guion::json(200, "{}"));
    r = prueba::correr(nube::peticion("/api/beta/avisos"));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), nube::kAltaRara);
}

}  // namespace

}  // namespace unidad_nube_alta_test
