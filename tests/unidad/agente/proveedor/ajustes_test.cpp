// Provider settings, the vendor key and the AI status.

#include "agente/proveedor/ajustes.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "lib/url_base_api.hpp"
#include "nube/alta.hpp"
#include "nube/secreto.hpp"
#include "soporte/carpeta_temporal.hpp"

namespace unidad_agente_proveedor_ajustes_test {

namespace {

using namespace agente::proveedor;
using nlohmann::json;

std::string clave_de(std::size_t largo, char relleno = 'a') {
    return std::string(kPrefijoClave) + std::string(largo - kPrefijoClave.size(), relleno);
}

class AjustesIa : public unidad::CarpetaTemporal {
protected:
    void SetUp() override {
        CarpetaTemporal::SetUp();
        fijar_entorno("APPDATA", dir.string());
        fijar_entorno("DAVID_NUBE_URL", std::nullopt);
        fijar_entorno("DAVID_NUBE_SESION", std::nullopt);
        fijar_entorno("ANTHROPIC_API_KEY", std::nullopt);
        lib::fijar_url_base_api_pruebas("https://127.0.0.1:9");
    }
    void TearDown() override {
        lib::fijar_url_base_api_pruebas(std::nullopt);
        CarpetaTemporal::TearDown();
    }
    json estado() { return json(ia_estado()); }
    std::filesystem::path ia() { return dir / "david" / "ia.json"; }
};

TEST_F(AjustesIa, ValidarClave) {
    struct Caso {
        std::string clave;
        bool vale;
    };
    const Caso casos[] = {
        {clave_de(38), false},
        {clave_de(39), true},
        {clave_de(307, 'Z'), true},
        {clave_de(308), false},
        {clave_de(60) + ".x", false},
        {clave_de(60) + "ñ", false},
        {"SK-ANT-" + clave_de(60).substr(7), false},
        {std::string(kPrefijoClave) + "api03-Ab_9" + std::string(40, '-'), true},
        {"sk-otra-" + std::string(50, 'a'), false},
    };
    for (const auto& c : casos) EXPECT_EQ(validar_clave(c.clave).has_value(), c.vale) << c.clave;
    EXPECT_EQ(validar_clave(" \n" + clave_de(50) + "\t\n"), clave_de(50));
}

TEST_F(AjustesIa, ProveedorNube) {
    auto p = proveedor_nube("https://x/api/ia/v1///", "s");
    EXPECT_EQ(p.base, "https://x/api/ia/v1");
    EXPECT_EQ(proveedor_nube("/", "s").base, "");
    EXPECT_EQ(p.modelo, "claude-haiku-5-5");
    EXPECT_EQ(p.esfuerzo, "low");
    EXPECT_EQ(p.version, "0.3.7");
    EXPECT_EQ(p.limite_tiempo, std::chrono::seconds(60));
    EXPECT_EQ(p.max_tokens, 8000u);
    EXPECT_FALSE(p.potente || p.disena || p.tarea || p.peticion || p.token_del_dispositivo);
}

TEST_F(AjustesIa, ElEstadoNombraElMotorQueContesta) {
    const json tabla = {{"clave", nullptr}, {"modelo", nullptr}, {"motor", "tabla"}, {"origen", nullptr}};
    const json pendiente = {{"clave", nullptr}, {"modelo", "claude-haiku-5-5"}, {"motor", "nube-pendiente"}, {"origen", "incluida"}};
    const json nube = {{"clave", nullptr}, {"modelo", "claude-haiku-5-5"}, {"motor", "nube"}, {"origen", "incluida"}};

    EXPECT_EQ(estado(), pendiente);
    const std::string token = "dv1." + std::string(36, 'b') + ".firma";
    escribir(nube::ruta_beta(), *nube::guardar_secreto(json{{"token", token}}.dump()));
    EXPECT_EQ(estado(), nube);
    ASSERT_EQ(proveedor_nube_propia()->base, "https://127.0.0.1:9/api/ia/v1");
    EXPECT_TRUE(proveedor_nube_propia()->token_del_dispositivo);

    fijar_entorno("DAVID_NUBE_URL", "http://127.0.0.1:7/api/ia/v1");
    fijar_entorno("DAVID_NUBE_SESION", "sesion");
    EXPECT_EQ(estado()["origen"], "entorno");
    EXPECT_EQ(estado()["motor"], "nube");
    ASSERT_TRUE(config());
    EXPECT_FALSE(config()->token_del_dispositivo);
    fijar_entorno("DAVID_NUBE_URL", std::nullopt);

    std::filesystem::remove(nube::ruta_beta());
    lib::fijar_url_base_api_pruebas("https://api.ejemplo.invalid");
    EXPECT_FALSE(nube_ia_disponible());
    EXPECT_EQ(estado(), tabla);

    // A vendor key is reported apart; it does not make an engine of its own.
    fijar_entorno("ANTHROPIC_API_KEY", clave_de(50));
    EXPECT_EQ(estado()["motor"], "tabla");
    EXPECT_EQ(estado()["clave"], "entorno");
    fijar_entorno("ANTHROPIC_API_KEY", "no-es-clave");
    EXPECT_EQ(estado(), tabla);
}

TEST_F(AjustesIa, GuardarYOlvidarLaClave) {
    const std::string clave = clave_de(60, 'k');
    ASSERT_TRUE(guardar_clave("  " + clave + "\n").ok());
    const std::string guardado = leer(ia());
    EXPECT_EQ(guardado.rfind("dpapi:", 0), 0u);
    EXPECT_EQ(guardado.find(clave), std::string::npos);
    EXPECT_EQ(guardado.find('\n'), std::string::npos);
    EXPECT_EQ(*nube::leer_secreto(guardado), R"({"clave":")" + clave + R"("})");
    EXPECT_EQ(estado()["clave"], "guardada");
    EXPECT_EQ(estado().dump().find(clave), std::string::npos);

    fijar_entorno("ANTHROPIC_API_KEY", clave_de(45, 'e'));
    ASSERT_TRUE(guardar_clave(clave_de(70, 'n')).ok());
    EXPECT_EQ(estado()["clave"], "entorno");
    fijar_entorno("ANTHROPIC_API_KEY", std::nullopt);
    EXPECT_EQ(estado()["clave"], "guardada");

    const std::string antes = leer(ia());
    auto mala = guardar_clave("sk-ant-corta");
    ASSERT_FALSE(mala.ok());
    EXPECT_EQ(mala.error(), "Eso no parece una clave de la API de Anthropic (empieza por sk-ant-).");
    EXPECT_EQ(leer(ia()), antes);

    olvidar_clave();
    EXPECT_FALSE(std::filesystem::exists(ia()));
    EXPECT_EQ(estado()["clave"], nullptr);
    olvidar_clave();  // nothing to forget: fine
}

TEST_F(AjustesIa, UnIaJsonAjenoNoEsUnaClave) {
    for (const std::string& contenido :
         {std::string(R"({"clave":")") + clave_de(50) + "\"}", std::string("dpapi:AAAA"),
          *nube::guardar_secreto("no json"), *nube::guardar_secreto(R"({"clave":"sk-ant-corta"})"),
          *nube::guardar_secreto(R"({"otra":1})")}) {
        escribir(ia(), contenido);
        EXPECT_EQ(estado()["clave"], nullptr) << contenido;
        EXPECT_EQ(estado()["motor"], "nube-pendiente");
    }
}

}  // namespace

}  // namespace unidad_agente_proveedor_ajustes_test
