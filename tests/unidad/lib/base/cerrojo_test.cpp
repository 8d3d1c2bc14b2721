// The back-end thread's async lock: FIFO hand-over, no barging, and waiters
// that disappear while queued.

#include <gtest/gtest.h>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCoroTimer>

#include "lib/base/cerrojo.hpp"
#include "soporte/tarea.hpp"

namespace unidad_lib_base_cerrojo_test {

namespace {

using lib::CerrojoAsync;

// Holds the lock until `soltar` is set, recording when it got it.
QCoro::Task<void> turno(CerrojoAsync& c, std::vector<std::string>& orden, std::string nombre, const bool* soltar) {
    auto g = co_await c.tomar();
    orden.push_back(nombre);
    while (soltar && !*soltar) co_await QCoro::sleepFor(std::chrono::milliseconds(1));
}

TEST(CerrojoAsync, EntregaEnOrdenDeLlegadaSinColarse) {
    prueba::asegurar_aplicacion();
    CerrojoAsync c;
    std::vector<std::string> orden;
    bool soltar_a = false;
    auto a = turno(c, orden, "a", &soltar_a);
    auto b = turno(c, orden, "b", nullptr);
    auto d = turno(c, orden, "c", nullptr);
    EXPECT_EQ(orden, std::vector<std::string>{"a"});
    EXPECT_EQ(c.en_espera(), 2u);

    soltar_a = true;
    // Between the release and the hand-over's turn of the loop, a newcomer
    // must not take the lock ahead of the waiters.
    prueba::hasta([&] { return !orden.empty() && orden.back() != "a"; });
    EXPECT_FALSE(c.intentar().tiene());
    prueba::hasta([&] { return orden.size() == 3; });
    EXPECT_EQ(orden, (std::vector<std::string>{"a", "b", "c"}));
    prueba::hasta([&] { return !c.tomado(); });
    EXPECT_TRUE(c.intentar().tiene());
    EXPECT_FALSE(c.tomado());  // the guard above was a temporary
}

TEST(CerrojoAsync, ElSoltadoNoEjecutaAlSiguienteEnSuPropiaPila) {
    prueba::asegurar_aplicacion();
    CerrojoAsync c;
    std::vector<std::string> orden;
    auto g = c.intentar();
    auto b = turno(c, orden, "b", nullptr);
    g.soltar();
    EXPECT_TRUE(orden.empty()) << "the waiter ran inside the releasing call";
    EXPECT_TRUE(c.tomado()) << "the lock is already b's";
    prueba::hasta([&] { return orden.size() == 1; });
}

// A bare coroutine whose frame the test destroys while it waits, as happens
// when a task is torn down during shutdown.
struct Suelta {
    struct promise_type {
        Suelta get_return_object() { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    std::coroutine_handle<promise_type> h;
};

Suelta espera_suelta(CerrojoAsync& c, bool* tuvo) {
    auto g = co_await c.tomar();
    *tuvo = true;
}

TEST(CerrojoAsync, UnaEsperaDestruidaSaleDeLaCola) {
    prueba::asegurar_aplicacion();
    CerrojoAsync c;
    bool tuvo = false;
    auto g = c.intentar();
    auto s = espera_suelta(c, &tuvo);
    EXPECT_EQ(c.en_espera(), 1u);
    s.h.destroy();
    EXPECT_EQ(c.en_espera(), 0u);
    g.soltar();
    EXPECT_FALSE(c.tomado());
    EXPECT_FALSE(tuvo);
}

TEST(CerrojoAsync, UnaEsperaDestruidaTrasRecibirloLoPasaAlSiguiente) {
    prueba::asegurar_aplicacion();
    CerrojoAsync c;
    bool tuvo_a = false, tuvo_b = false;
    auto g = c.intentar();
    auto a = espera_suelta(c, &tuvo_a);
    auto b = espera_suelta(c, &tuvo_b);
    g.soltar();        // handed to a, whose resumption is still queued
    a.h.destroy();     // a goes before it runs: b must get the lock
    prueba::hasta([&] { return tuvo_b; });
    EXPECT_FALSE(tuvo_a);
    b.h.destroy();
    EXPECT_FALSE(c.tomado());
}

TEST(Protegido, SoloElQueTieneElCerrojoTocaElValor) {
    prueba::asegurar_aplicacion();
    lib::Protegido<int> p(1);
    auto tarea = [](lib::Protegido<int>& p) -> QCoro::Task<int> {
        auto a = co_await p.tomar();
        *a += 41;
        co_return *a;
    };
    EXPECT_EQ(prueba::correr(tarea(p)), 42);
    EXPECT_FALSE(p.cerrojo().tomado());
}

}  // namespace

namespace {

// Waits with a deadline set by hand: `vencer` is what the deadline calls.
QCoro::Task<void> turno_hasta(CerrojoAsync& c, std::function<void()>* vencer, int* resultado) {
    auto g = co_await c.tomar_hasta([vencer](std::function<void()> aviso) {
        *vencer = std::move(aviso);
        return std::shared_ptr<void>();
    });
    *resultado = g.tiene() ? 1 : 0;
}

}  // namespace

TEST(CerrojoAsync, EsperaConPlazo) {
    prueba::asegurar_aplicacion();
    CerrojoAsync c;
    // Free: taken at once, no deadline armed.
    {
        std::function<void()> vencer;
        int r = -1;
        auto t = turno_hasta(c, &vencer, &r);
        EXPECT_EQ(r, 1);
        EXPECT_FALSE(vencer);
    }
    auto g = c.intentar();
    std::vector<std::string> orden;
    std::function<void()> vencer_a;
    int a = -1;
    auto ta = turno_hasta(c, &vencer_a, &a);
    auto tb = turno(c, orden, "b", nullptr);
    EXPECT_EQ(c.en_espera(), 2u);
    // The deadline: it leaves the queue empty-handed, the waiter behind stays.
    vencer_a();
    prueba::hasta([&] { return a != -1; });
    EXPECT_EQ(a, 0);
    EXPECT_EQ(c.en_espera(), 1u);
    g.soltar();
    prueba::hasta([&] { return orden.size() == 1; });

    // Handed over before the deadline: kept, and a late deadline does nothing.
    prueba::hasta([&] { return !c.tomado(); });
    auto g2 = c.intentar();
    std::function<void()> vencer_c;
    int cc = -1;
    auto tc = turno_hasta(c, &vencer_c, &cc);
    g2.soltar();
    vencer_c();
    prueba::hasta([&] { return cc != -1; });
    EXPECT_EQ(cc, 1);
    prueba::hasta([&] { return !c.tomado(); });
}

}  // namespace unidad_lib_base_cerrojo_test
