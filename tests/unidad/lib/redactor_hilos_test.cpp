// The held secrets change on one thread while lines are redacted on others:
// a line written after a change sees it, and a secret held all along is
// hidden in every line, however often the others change meanwhile.

#include "lib/redactor.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace unidad_lib_redactor_hilos_test {

namespace {

bool contiene(const std::string& texto, const std::string& trozo) { return texto.find(trozo) != std::string::npos; }

}  // namespace

TEST(RedactorHilos, UnSecretoFijadoEnOtroHiloSeOcultaEnLaLineaSiguiente) {
    lib::olvidar_secretos();
    lib::fijar_secreto("obs", "Girasol-Azul-4410");
    std::latch primera(1), cambiado(1);
    std::string antes, despues, otra_via, ordinaria;
    // One thread writes a line, the held set changes on this one, and the
    // same thread writes the next: the list it redacted with before is not
    // the one it uses now.
    std::thread hilo([&] {
        antes = lib::redactar_linea_de_registro("conecto con Girasol-Azul-4410", 1000);
        primera.count_down();
        cambiado.wait();
        despues = lib::redactar_linea_de_registro("ahora con Tomate-Rojo-8812 y Girasol-Azul-4410", 1000);
        otra_via = lib::redactar_inicio("el token Tomate-Rojo-8812", 1000);
        ordinaria = lib::redactar_linea_de_registro("Cambié la escena a «Juego» y bajé el micro", 1000);
    });
    primera.wait();
    lib::fijar_secreto("obs", "Tomate-Rojo-8812");
    cambiado.count_down();
    hilo.join();
    EXPECT_FALSE(contiene(antes, "Girasol")) << antes;
    EXPECT_FALSE(contiene(despues, "Tomate")) << despues;
    // Released a moment ago, the one before still goes.
    EXPECT_FALSE(contiene(despues, "Girasol")) << despues;
    EXPECT_FALSE(contiene(otra_via, "Tomate")) << otra_via;
    EXPECT_EQ(ordinaria, "Cambié la escena a «Juego» y bajé el micro");
    lib::olvidar_secretos();
}

TEST(RedactorHilos, LineasDeVariosHilosMientrasCambianLosSecretos) {
    lib::olvidar_secretos();
    lib::fijar_secreto("obs", "Murcielago-5511");
    std::atomic<bool> parar{false};
    std::atomic<int> vistas{0}, en_claro{0}, estropeadas{0};
    std::vector<std::thread> hilos;
    for (int h = 0; h < 4; ++h)
        hilos.emplace_back([&, h] {
            const std::string ordinaria = "línea " + std::to_string(h) + " de un directo corriente, sin nada que ocultar";
            while (!parar.load()) {
                const std::string r1 = lib::redactar_linea_de_registro("la de OBS es Murcielago-5511 ya", 1000);
                const std::string r2 = lib::redactar("copia: Murcielago-5511");
                const std::string r3 = lib::redactar_linea_de_registro(ordinaria, 1000);
                if (contiene(r1, "Murcielago") || contiene(r2, "Murcielago")) ++en_claro;
                if (r3 != ordinaria) ++estropeadas;
                ++vistas;
            }
        });
    // The others come and go while the lines are written: until the
    // threads have written a few hundred each way, however long they take.
    for (int i = 0; i < 400 || vistas.load() < 200; ++i) {
        lib::recordar_secreto("valor-" + std::to_string(i % 40) + "-Zq");
        lib::fijar_secreto("twitch", i % 2 ? "Caracol-Verde-" + std::to_string(i % 1000) : "");
    }
    parar = true;
    for (auto& t : hilos) t.join();
    EXPECT_GT(vistas.load(), 0);
    EXPECT_EQ(en_claro.load(), 0);
    EXPECT_EQ(estropeadas.load(), 0);
    lib::olvidar_secretos();
}

}  // namespace unidad_lib_redactor_hilos_test
