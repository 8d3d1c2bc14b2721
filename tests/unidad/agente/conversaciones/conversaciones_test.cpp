// The saved conversation: its exact form, the cap on messages, damaged files,
// and archives that never replace an older one.

#include <gtest/gtest.h>

#include "agente/conversaciones/conversaciones.hpp"
#include "soporte/carpeta_temporal.hpp"

using namespace agente::conversaciones;

namespace {

class Conversaciones : public unidad::CarpetaTemporal {
protected:
    std::vector<std::string> archivos() {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(Conversaciones, GuardarYCargar) {
    Conversacion c{"c-1", 1700000000, 42, {{"usuario", "hola", std::nullopt}, {"david", "¿qué tal?", "visto"}}};
    ASSERT_TRUE(guardar(dir, c).ok());
    EXPECT_EQ(leer(dir / "actual.json"),
              R"({"id":"c-1","empezada":1700000000,"tokens":42,"recuerdos":[{"de":"usuario","texto":"hola"},{"de":"david","texto":"¿qué tal?","visible":"visto"}]})");
    EXPECT_EQ(leer_actual(dir), c);
    EXPECT_EQ(archivos(), std::vector<std::string>{"actual.json"}) << "no temporary file left";
}

TEST_F(Conversaciones, GuardaLosUltimosDosMil) {
    Conversacion c{"x", 1, 0, {}};
    for (int i = 0; i < 2500; ++i) c.recuerdos.push_back({"usuario", std::to_string(i), std::nullopt});
    ASSERT_TRUE(guardar(dir, c).ok());
    auto leida = leer_actual(dir);
    ASSERT_TRUE(leida);
    ASSERT_EQ(leida->recuerdos.size(), 2000u);
    EXPECT_EQ(leida->recuerdos.front().texto, "500");
    EXPECT_EQ(leida->recuerdos.back().texto, "2499");
}

TEST_F(Conversaciones, LecturaIndulgenteYArchivosDanados) {
    escribir(dir / "actual.json", R"(["a",1,2,[["usuario","hola",null],{"de":"david","texto":"x","otro":1}]])");
    EXPECT_EQ(leer_actual(dir), (Conversacion{"a", 1, 2, {{"usuario", "hola", std::nullopt}, {"david", "x", std::nullopt}}}));
    for (const char* roto : {R"({"id":"a","empezada":1,"tokens":2})", R"({"id":"a","empezada":-1,"tokens":2,"recuerdos":[]})",
                             R"({"id":"a","empezada":1,"tokens":2,"recuerdos":[]} y más)", "{"}) {
        escribir(dir / "actual.json", roto);
        EXPECT_EQ(leer_actual(dir), std::nullopt) << roto;
        ASSERT_TRUE(archivar(dir).ok());
        EXPECT_TRUE(std::filesystem::exists(dir / "actual.json")) << "a damaged file stays where it is";
    }
    ASSERT_TRUE(guardar(dir, Conversacion{"b", 2, 0, {}}).ok());
    EXPECT_EQ(leer_actual(dir)->id, "b");
}

TEST_F(Conversaciones, NombreDelArchivo) {
    EXPECT_EQ(nombre_archivo({"ab c/d_é-9", 17, 0, {}}), "17-abcd-9");
    EXPECT_EQ(nombre_archivo({"../..", 5, 0, {}}), "5-");
}

TEST_F(Conversaciones, ArchivarNuncaReemplazaUnoAnterior) {
    const Conversacion primera{"misma", 100, 1, {{"usuario", "primera", std::nullopt}}};
    const Conversacion segunda{"misma", 100, 2, {{"usuario", "segunda", std::nullopt}}};
    ASSERT_TRUE(guardar(dir, primera).ok());
    ASSERT_TRUE(archivar(dir).ok());
    EXPECT_EQ(archivos(), std::vector<std::string>{"100-misma.json"});
    ASSERT_TRUE(archivar(dir).ok()) << "nothing left to archive";
    EXPECT_EQ(archivos(), std::vector<std::string>{"100-misma.json"});

    ASSERT_TRUE(guardar(dir, segunda).ok());
    ASSERT_TRUE(archivar(dir).ok());
    EXPECT_EQ(archivos(), (std::vector<std::string>{"100-misma-2.json", "100-misma.json"}));
    EXPECT_NE(leer(dir / "100-misma.json").find("primera"), std::string::npos);
    EXPECT_NE(leer(dir / "100-misma-2.json").find("segunda"), std::string::npos);
}

TEST(ConversacionArgumento, RevisarDaElMotivoDelLector) {
    EXPECT_EQ(revisar(nlohmann::json::parse(R"({"id":"a","empezada":1,"tokens":0,"recuerdos":[]})")), std::nullopt);
    for (const char* malo : {R"({"id":"a","empezada":1.5,"tokens":0,"recuerdos":[]})",
                             R"({"id":"a","empezada":-1,"tokens":0,"recuerdos":[]})",
                             R"({"id":"a","empezada":1,"recuerdos":[]})",
                             R"({"id":"a","empezada":1,"tokens":0,"recuerdos":[{"de":"u","texto":"t","visible":3}]})"})
        EXPECT_NE(revisar(nlohmann::json::parse(malo)), std::nullopt) << malo;
}

}  // namespace
