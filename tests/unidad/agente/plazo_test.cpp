// A timed wait: what its task throws reaches the one who waits, at once, in
// that one's own task, never past the deadline and never outside every task.

#include "agente/plazo.hpp"

#include <gtest/gtest.h>

#include <QCoroTimer>

#include <chrono>
#include <stdexcept>
#include <string>

#include "soporte/tarea.hpp"

namespace unidad_agente_plazo_test {

namespace {

using namespace std::chrono_literals;

QCoro::Task<int> lanza_tras_una_vuelta() {
    co_await QCoro::sleepFor(0ms);
    throw std::runtime_error("respuesta rara de OBS");
}

QCoro::Task<int> contesta_tras_una_vuelta() {
    co_await QCoro::sleepFor(0ms);
    co_return 7;
}

QCoro::Task<std::string> esperar(QCoro::Task<int> tarea) {
    try {
        // A deadline that only a hang would reach: the answer comes first.
        auto r = co_await agente::con_plazo(std::move(tarea), std::chrono::steady_clock::now() + 1h);
        co_return r ? std::to_string(*r) : std::string("sin tiempo");
    } catch (const std::exception& e) {
        co_return std::string("lanzó: ") + e.what();
    }
}

TEST(ConPlazo, LoQueLanzaLaTareaLlegaAlQueEsperaSinAguardarElPlazo) {
    prueba::asegurar_aplicacion();
    EXPECT_EQ(prueba::correr(esperar(lanza_tras_una_vuelta())), "lanzó: respuesta rara de OBS");
    EXPECT_EQ(prueba::correr(esperar(contesta_tras_una_vuelta())), "7");
}

}  // namespace

}  // namespace unidad_agente_plazo_test
