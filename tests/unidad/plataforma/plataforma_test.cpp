#include "plataforma/entorno.hpp"
#include "plataforma/reloj.hpp"
#include "plataforma/rutas.hpp"

#include <QCoreApplication>
#include <QCoroTask>

#include <gtest/gtest.h>

#include "soporte/variable_entorno.hpp"

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using Variable = prueba::VariableEntorno;

}  // namespace

TEST(PlataformaEntorno, DistingueSinFijarDeVacio) {
    {
        Variable v("DAVID_PRUEBA_ENTORNO", std::nullopt);
        EXPECT_EQ(plataforma::entorno::leer("DAVID_PRUEBA_ENTORNO"), std::nullopt);
    }
    {
        Variable v("DAVID_PRUEBA_ENTORNO", "");
        EXPECT_EQ(plataforma::entorno::leer("DAVID_PRUEBA_ENTORNO"), std::optional<std::string>(""));
    }
    {
        Variable v("DAVID_PRUEBA_ENTORNO", "Cámara");
        EXPECT_EQ(plataforma::entorno::leer("DAVID_PRUEBA_ENTORNO"), std::optional<std::string>("Cámara"));
    }
}

TEST(PlataformaEntorno, ValorQueNoEsUtf8CuentaComoSinFijar) {
    for (const char* malo : {"\xff", "a\xc3", "\xed\xa0\x80" /* surrogate */, "\xc0\xaf" /* overlong */}) {
        Variable v("DAVID_PRUEBA_ENTORNO", std::string(malo));
        EXPECT_EQ(plataforma::entorno::leer("DAVID_PRUEBA_ENTORNO"), std::nullopt) << malo;
    }
}

TEST(PlataformaRutas, UnirNoDuplicaElSeparador) {
    EXPECT_EQ(plataforma::unir("/a", "b"), "/a/b");
    EXPECT_EQ(plataforma::unir("/a/", "b"), "/a/b");
    EXPECT_EQ(plataforma::unir("", "b"), "b");
}

TEST(PlataformaRutas, CarpetaTemporalSoloTomaTmpdirAbsoluto) {
    {
        Variable v("TMPDIR", "/var/tmp/yo");
        EXPECT_EQ(plataforma::carpeta_temporal(), "/var/tmp/yo");
    }
    for (std::optional<std::string> valor : {std::optional<std::string>(), std::optional<std::string>(""),
                                             std::optional<std::string>("relativa")}) {
        Variable v("TMPDIR", valor);
        EXPECT_EQ(plataforma::carpeta_temporal(), "/tmp");
    }
}

TEST(PlataformaRutas, CarpetaDeConfiguracion) {
    Variable home("HOME", "/home/yo");
    {
        Variable x("XDG_CONFIG_HOME", "/cfg");
        EXPECT_EQ(plataforma::carpeta_configuracion(), std::optional<std::string>("/cfg"));
    }
    for (std::optional<std::string> valor : {std::optional<std::string>(), std::optional<std::string>(""),
                                             std::optional<std::string>("relativa")}) {
        Variable x("XDG_CONFIG_HOME", valor);
        EXPECT_EQ(plataforma::carpeta_configuracion(), std::optional<std::string>("/home/yo/.config"));
    }
}

TEST(PlataformaReloj, FalsoAvanzaSoloCuandoSeLePide) {
    plataforma::RelojFalso falso(1'000);
    const auto inicio = falso.monotono();
    falso.dormir(std::chrono::milliseconds(1'500));
    EXPECT_EQ(falso.unix_ms(), 2'500);
    EXPECT_EQ(falso.monotono() - inicio, std::chrono::milliseconds(1'500));
    EXPECT_EQ(falso.esperado(), std::chrono::milliseconds(1'500));

    // Setting the wall clock back leaves the monotonic clock alone.
    falso.fijar_unix_ms(-1);
    EXPECT_EQ(falso.monotono() - inicio, std::chrono::milliseconds(1'500));
    EXPECT_EQ(falso.unix_s(), -1);  // rounded down, not toward zero
    falso.fijar_unix_ms(1'999);
    EXPECT_EQ(falso.unix_s(), 1);
}

TEST(PlataformaReloj, ElRelojDelProcesoSeCambiaYSeRestaura) {
    plataforma::Reloj* sistema = &plataforma::reloj();
    {
        plataforma::RelojFalso falso(42'000);
        plataforma::RelojCambiado cambio(falso);
        EXPECT_EQ(plataforma::reloj().unix_ms(), 42'000);
    }
    EXPECT_EQ(&plataforma::reloj(), sistema);
    EXPECT_GT(plataforma::reloj().unix_s(), 1'600'000'000);
}

namespace {

QCoro::Task<int> esperar_tres_veces(plataforma::Reloj& r) {
    for (int i = 0; i < 3; ++i) co_await r.esperar(std::chrono::seconds(10));
    co_return 3;
}

}  // namespace

TEST(PlataformaReloj, EsperaFalsaNoTocaElRelojDePared) {
    static int argc = 1;
    static char nombre[] = "pruebas_unidad";
    static char* argv[] = {nombre, nullptr};
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);

    plataforma::RelojFalso falso(0);
    const auto pared = std::chrono::steady_clock::now();
    EXPECT_EQ(QCoro::waitFor(esperar_tres_veces(falso)), 3);
    EXPECT_EQ(falso.unix_ms(), 30'000);
    EXPECT_LT(std::chrono::steady_clock::now() - pared, std::chrono::seconds(10));  // watchdog, not a timing goal
}
