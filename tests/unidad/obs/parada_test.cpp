#include "obs/parada.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "lib/panico.hpp"
#include "soporte/tarea.hpp"

namespace unidad_obs_parada_test {

using namespace std::chrono_literals;

namespace {

// A task as the features run them: sleeps in steps until told to stop, then
// lets its own slot go (only if the slot still holds its run).
QCoro::Task<void> tarea(obs::Escucha escucha, obs::Ranura<>* ranura, obs::Ranura<>::Corrida id, int* vueltas,
                        bool* terminada) {
    for (;;) {
        const bool parada = co_await escucha.dormir(5ms);
        if (parada) break;
        ++*vueltas;
    }
    ranura->soltar_si_es(id);
    *terminada = true;
}

}  // namespace

TEST(Parada, UnaParadaDespiertaLaEsperaYLaTareaSueltaSuRanura) {
    prueba::asegurar_aplicacion();
    obs::Ranura<> ranura;
    int vueltas = 0;
    bool terminada = false;
    auto llena = ranura.llenar();
    ASSERT_TRUE(llena);
    lib::lanzar(tarea(std::move(llena->first), &ranura, llena->second, &vueltas, &terminada));
    prueba::hasta([&] { return vueltas >= 2; });
    EXPECT_TRUE(prueba::correr(ranura.apagar()));
    prueba::hasta([&] { return terminada; });
    EXPECT_FALSE(ranura.llena());
    // Switching off what is off does nothing.
    EXPECT_FALSE(prueba::correr(ranura.apagar()));
}

TEST(Parada, UnaCorridaViejaQueTerminaTardeNoVaciaLaRanuraDeLaNueva) {
    prueba::asegurar_aplicacion();
    obs::Ranura<int> ranura;
    auto primera = ranura.llenar(1);
    ASSERT_TRUE(primera);
    EXPECT_FALSE(ranura.llenar(2)) << "a filled slot starts nothing";
    auto vieja = ranura.sacar();
    ASSERT_TRUE(vieja);
    auto segunda = ranura.llenar(2);
    ASSERT_TRUE(segunda);
    EXPECT_FALSE(ranura.soltar_si_es(primera->second));
    ASSERT_TRUE(ranura.llena());
    EXPECT_EQ(*ranura.extra(), 2);
    EXPECT_TRUE(ranura.soltar_si_es(segunda->second));
    EXPECT_FALSE(ranura.llena());
}

TEST(Parada, CerrarSinPararCuentaComoParadaYPararUnaTareaAcabadaNoHaceNada) {
    prueba::asegurar_aplicacion();
    {
        auto [parada, escucha] = obs::nueva_parada();
        EXPECT_FALSE(escucha.pedida());
        bool avisado = false;
        auto token = escucha.al_parar([&] { avisado = true; });
        { obs::Parada cerrada = std::move(parada); }
        EXPECT_TRUE(escucha.pedida());
        prueba::hasta([&] { return avisado; });
        EXPECT_TRUE(prueba::correr(escucha.dormir(10s)));
    }
    {
        auto [parada, escucha] = obs::nueva_parada();
        EXPECT_TRUE(parada.tarea_viva());
        { obs::Escucha fuera = std::move(escucha); }
        EXPECT_FALSE(parada.tarea_viva());
        obs::parar_tarea(parada);  // nobody listens: nothing happens, nothing fails
    }
    {
        // A cancelled notice is never called, and a sleep that runs out says so.
        auto [parada, escucha] = obs::nueva_parada();
        bool avisado = false;
        auto token = escucha.al_parar([&] { avisado = true; });
        token.reset();
        EXPECT_FALSE(prueba::correr(escucha.dormir(1ms)));
        obs::parar_tarea(parada);
        prueba::vaciar_eventos();
        EXPECT_FALSE(avisado);
    }
}

}  // namespace unidad_obs_parada_test
