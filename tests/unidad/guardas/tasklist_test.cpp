// The guard reading the process list from Windows' tasklist tool, a fake one
// under the tests' Windows root, as the program runs it.

#include <gtest/gtest.h>

#include "guardas/juego.hpp"
#include "soporte/raiz_windows.hpp"

namespace unidad_guardas_tasklist_test {

namespace {

using guardas::JuegoDetectado;
using Nombres = std::vector<std::string>;

TEST(GuardaTasklist, LeeLaListaDeWindows) {
    prueba::RaizWindows raiz;
    raiz.instalar_herramienta("tasklist.exe");
    raiz.guion("tasklist.exe", {{"\"System Idle Process\",\"0\",\"Services\",\"0\",\"8 K\"\r\n"
                                 "\"obs64.exe\",\"4242\",\"Console\",\"1\",\"312.004 K\"\r\n"
                                 "\"VALORANT-Win64-Shipping.exe\",\"77\",\"Console\",\"1\",\"2.100.000 K\"\r\n"
                                 "\"Cámara Ñu.exe\",\"78\",\"Console\",\"1\",\"9.000 K\"\r\n",
                                 "", 0}});
    // tasklist writes in the console's code page (850 here), read back whole.
    EXPECT_EQ(guardas::lista_tasklist(),
              (Nombres{"System Idle Process", "obs64.exe", "VALORANT-Win64-Shipping.exe", "Cámara Ñu.exe"}));
    const auto llamadas = raiz.llamadas();
    ASSERT_EQ(llamadas.size(), 1u);
    EXPECT_EQ(llamadas[0].herramienta, "tasklist.exe");
    EXPECT_EQ(llamadas[0].argumentos, (Nombres{"/fo", "csv", "/nh"}));

    // The check through the real list, then from its cache.
    guardas::CacheJuego cache;
    EXPECT_EQ(guardas::juego_protegido(cache), (JuegoDetectado{"Valorant", false}));
    EXPECT_EQ(guardas::juego_o_ciego(cache).juego, (JuegoDetectado{"Valorant", false}));
    EXPECT_EQ(raiz.llamadas().size(), 2u);
}

TEST(GuardaTasklist, SinListaVaCiego) {
    prueba::RaizWindows raiz;
    // No tool at all.
    {
        EXPECT_EQ(guardas::lista_tasklist(), std::nullopt);
        guardas::CacheJuego cache;
        EXPECT_EQ(guardas::juego_protegido(cache), std::nullopt);
        EXPECT_TRUE(guardas::juego_o_ciego(cache).ciego);
    }
    // A tool that fails, even after printing something: the list may be cut.
    raiz.instalar_herramienta("tasklist.exe");
    raiz.guion("tasklist.exe", {{"\"cs2.exe\",\"1\"\r\n", "ERROR: acceso denegado.", 1}});
    EXPECT_EQ(guardas::lista_tasklist(), std::nullopt);
    guardas::CacheJuego cache;
    const auto v = guardas::juego_o_ciego(cache);
    EXPECT_TRUE(v.ciego);
    EXPECT_FALSE(v.juego);
    // An empty list that the tool reports as such is a real answer.
    raiz.guion("tasklist.exe", {{"", "", 0}});
    EXPECT_EQ(guardas::lista_tasklist(), Nombres{});
}

}  // namespace

}  // namespace unidad_guardas_tasklist_test
