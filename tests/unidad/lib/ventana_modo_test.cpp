#include "lib/colocacion.hpp"
#include "lib/ventana_modo.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "soporte/id_proceso.hpp"
#include "soporte/ventana_falsa.hpp"

namespace unidad_lib_ventana_modo_test {

namespace {

using lib::AreaTrabajo;
using lib::ColocacionVentana;
using lib::ModoVentana;

struct CasoColocacion {
    const char* nombre;
    ModoVentana modo;
    AreaTrabajo area;
    ColocacionVentana esperada;
};

class Colocacion : public ::testing::TestWithParam<CasoColocacion> {};

TEST_P(Colocacion, CalculaElRectangulo) {
    const auto& c = GetParam();
    EXPECT_EQ(lib::calcular_colocacion(c.modo, c.area), c.esperada);
}

constexpr auto A = ModoVentana::Ancha;
constexpr auto D = ModoVentana::Acoplada;

INSTANTIATE_TEST_SUITE_P(
    Tabla, Colocacion,
    ::testing::Values(
        CasoColocacion{"AnchaFullHd", A, {0, 0, 1920, 1040}, {310, 70, 1300, 900}},
        CasoColocacion{"AcopladaFullHd", D, {0, 0, 1920, 1040}, {1540, 0, 380, 1040}},
        CasoColocacion{"AnchaPantallaPequena", A, {0, 0, 1280, 680}, {24, 24, 1232, 632}},
        CasoColocacion{"AnchaMonitorALaIzquierda", A, {-1920, 0, 1920, 1040}, {-1610, 70, 1300, 900}},
        CasoColocacion{"AcopladaMonitorALaIzquierda", D, {-1920, 0, 1920, 1040}, {-380, 0, 380, 1040}},
        // 340 - 48 = 292 is below the 320 floor: the floor wins, centred.
        CasoColocacion{"AnchaEstrechaUsaElMinimo", A, {100, 0, 340, 700}, {110, 24, 320, 652}},
        CasoColocacion{"AcopladaEstrechaOcupaTodo", D, {100, 0, 340, 700}, {100, 0, 340, 700}},
        CasoColocacion{"AnchaMasEstrechaQueElMinimo", A, {50, 0, 300, 700}, {50, 24, 300, 652}},
        CasoColocacion{"AcopladaMasEstrechaQueLaFranja", D, {50, 0, 300, 700}, {50, 0, 300, 700}},
        CasoColocacion{"AnchaMuyBaja", A, {0, 10, 800, 40}, {24, 29, 752, 1}},
        CasoColocacion{"AnchaBordeAlto49", A, {0, 0, 800, 49}, {24, 24, 752, 1}},
        CasoColocacion{"AnchaBordeAncho367", A, {0, 0, 367, 700}, {23, 24, 320, 652}},
        CasoColocacion{"AnchaBordeAncho368", A, {0, 0, 368, 700}, {24, 24, 320, 652}},
        CasoColocacion{"AnchaBordeAncho1347", A, {0, 0, 1347, 948}, {24, 24, 1299, 900}},
        CasoColocacion{"AnchaBordeAncho1348", A, {0, 0, 1348, 947}, {24, 24, 1300, 899}},
        // Height 1 on a zero area: (0 - 1) / 2 rounds toward zero, not down.
        CasoColocacion{"AnchaAreaVacia", A, {7, 9, 0, 0}, {7, 9, 0, 1}},
        CasoColocacion{"AcopladaAreaVacia", D, {7, 9, 0, 0}, {7, 9, 0, 0}}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST(Colocacion, JsonEnSuOrden) {
    EXPECT_EQ(lib::a_json(ColocacionVentana{-380, 0, 380, 1040}).dump(),
              R"({"x":-380,"y":0,"ancho":380,"alto":1040})");
}

class ColocarVentana : public ::testing::Test {
protected:
    void SetUp() override { lib::olvidar_modo_colocado(); }
    void TearDown() override { lib::olvidar_modo_colocado(); }
    unidad::VentanaFalsa ventana;
};

TEST_F(ColocarVentana, AplicaLasCuatroOperacionesEnOrden) {
    ventana.area = AreaTrabajo{0, 0, 1920, 1040};
    auto r = lib::colocar_ventana(ventana, D);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, (ColocacionVentana{1540, 0, 380, 1040}));
    EXPECT_EQ(ventana.operaciones,
              (std::vector<std::string>{"minimo 320x400", "tamano 380x1040", "posicion 1540,0", "encima 1"}));
    EXPECT_EQ(lib::modo_colocado(), D);

    ventana.operaciones.clear();
    ASSERT_TRUE(lib::colocar_ventana(ventana, A).ok());
    EXPECT_EQ(ventana.operaciones.back(), "encima 0");
    EXPECT_EQ(lib::modo_colocado(), A);
}

TEST_F(ColocarVentana, ResponderLoCalculadoAunqueElAltoQuedeBajoElMinimo) {
    ventana.area = AreaTrabajo{0, 0, 1280, 300};
    auto r = lib::colocar_ventana(ventana, A);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->alto, 252u);
}

TEST_F(ColocarVentana, ErroresDelMonitor) {
    ventana.error_monitor = "sin pantalla";
    auto r = lib::colocar_ventana(ventana, A);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "no se pudo leer el monitor: sin pantalla");

    ventana.error_monitor.reset();
    ventana.area.reset();
    r = lib::colocar_ventana(ventana, A);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "la ventana no está en ningún monitor");
    EXPECT_TRUE(ventana.operaciones.empty());
    EXPECT_EQ(lib::modo_colocado(), std::nullopt);
}

TEST_F(ColocarVentana, LaPrimeraOperacionFallidaDetieneLasDemas) {
    ventana.area = AreaTrabajo{0, 0, 1920, 1040};
    ventana.falla_en = "posicion";
    auto r = lib::colocar_ventana(ventana, D);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "posicion rechazada");
    EXPECT_EQ(ventana.operaciones, (std::vector<std::string>{"minimo 320x400", "tamano 380x1040"}));
    EXPECT_EQ(lib::modo_colocado(), std::nullopt);
}

TEST_F(ColocarVentana, ElPulsoDeArranqueDejaEncimaSoloLaAcoplada) {
    ventana.area = AreaTrabajo{0, 0, 1920, 1040};

    lib::terminar_pulso_encima(ventana);  // placement failed or not done: off
    EXPECT_EQ(ventana.operaciones.back(), "encima 0");

    ASSERT_TRUE(lib::colocar_ventana(ventana, D).ok());
    lib::terminar_pulso_encima(ventana);
    EXPECT_EQ(ventana.operaciones.back(), "encima 1");

    ASSERT_TRUE(lib::colocar_ventana(ventana, A).ok());
    lib::terminar_pulso_encima(ventana);
    EXPECT_EQ(ventana.operaciones.back(), "encima 0");
}

TEST(LineaFalloColocacion, NombraElModo) {
    EXPECT_EQ(lib::linea_fallo_colocacion(D, "x"), "david: no se pudo colocar la ventana (Acoplada): x\n");
}

TEST(ModoVentana, DesdeElTextoDelArchivo) {
    struct Caso {
        std::string texto;
        ModoVentana esperado;
    };
    const std::vector<Caso> casos = {
        {R"("ancha")", A},
        {R"("acoplada")", D},
        {" \n\t\"acoplada\"\r\n ", D},
        {"\xC2\xA0\"acoplada\"\xE3\x80\x80", D},  // Unicode white space is trimmed too
        {R"({"acoplada":null})", D},
        {"acoplada", A},  // not JSON
        {R"("Acoplada")", A},
        {R"("acoplada" x)", A},
        {R"("acoplada""ancha")", A},
        {R"({"acoplada":1})", A},
        {R"(["acoplada"])", A},
        {"", A},
        {"3", A},
        {"\"acoplada\xFF\"", A},  // not UTF-8
    };
    for (const auto& c : casos) EXPECT_EQ(lib::modo_desde_texto(c.texto), c.esperado) << c.texto;
}

TEST(ModoVentana, RazonesDelLectorDeArgumentos) {
    EXPECT_EQ(lib::validar_modo("acoplada"), std::nullopt);
    EXPECT_EQ(lib::validar_modo(nlohmann::json::parse(R"({"ancha":null})")), std::nullopt);
    EXPECT_EQ(lib::validar_modo("Ancha"), "unknown variant `Ancha`, expected `acoplada` or `ancha`");
    EXPECT_EQ(lib::validar_modo(5), "invalid type: integer `5`, expected string or map");
    EXPECT_EQ(lib::validar_modo(nullptr), "invalid type: null, expected string or map");
}

class ArchivoVentana : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("david-ventana-" + prueba::id_proceso() + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string leer(const std::filesystem::path& p) {
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    std::filesystem::path dir;
};

TEST_F(ArchivoVentana, GuardaElTextoExactoYLoRelee) {
    auto ruta = dir / "david" / "ventana.json";
    EXPECT_EQ(lib::leer_modo_ventana(ruta), A);  // missing file
    ASSERT_TRUE(lib::guardar_modo_ventana(ruta, D).ok());
    EXPECT_EQ(leer(ruta), "\"acoplada\"");
    EXPECT_EQ(lib::leer_modo_ventana(ruta), D);
    ASSERT_TRUE(lib::guardar_modo_ventana(ruta, A).ok());
    EXPECT_EQ(leer(ruta), "\"ancha\"");
}

TEST_F(ArchivoVentana, UnaCarpetaImposibleSeInforma) {
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "david") << "soy un archivo";
    auto r = lib::guardar_modo_ventana(dir / "david" / "ventana.json", D);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("os error"), std::string::npos) << r.error();
}

}  // namespace

}  // namespace unidad_lib_ventana_modo_test
