/*
 * Checks the small platform services that the rest of the program leans on: environment variables,
 * folder paths, clocks with their alarms, programs run under a limit, and library loading. The
 * environment tests set a variable through a scoped object and read it back within that scope.
 * Most clock tests drive a RelojFalso, whose time moves only when the test moves it, so delays of
 * hours finish at once and the results are exact. Where real time cannot be avoided, generous
 * limits only catch something that hangs.
 */
#include "plataforma/biblioteca.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/id_placa.hpp"
#include "plataforma/reloj.hpp"
#include "plataforma/rutas.hpp"

#include <QCoroTask>

#include <gtest/gtest.h>

#include "soporte/carpeta_temporal.hpp"
#include "soporte/tarea.hpp"
#include "soporte/variable_entorno.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace unidad_plataforma_plataforma_test {

namespace {

using Variable = prueba::VariableEntorno;

}  // namespace

TEST(PlataformaEntorno, DistingueSinFijarDeVacio) {
    {
        Variable v("DAVID_PRUEBA_ENTORNO", std::nullopt);
        EXPECT_EQ(plataforma::entorno::leer("DAVID_PRUEBA_ENTORNO"), std::nullopt);
    }
    {
        // Set but empty is a value of its own and must not collapse into "not set".
        Variable v("DAVID_PRUEBA_ENTORNO", "");
        EXPECT_EQ(plataforma::entorno::leer("DAVID_PRUEBA_ENTORNO"), std::optional<std::string>(""));
    }
    {
        Variable v("DAVID_PRUEBA_ENTORNO", "Cámara");
        EXPECT_EQ(plataforma::entorno::leer("DAVID_PRUEBA_ENTORNO"), std::optional<std::string>("Cámara"));
    }
}

TEST(PlataformaEntorno, ValorQueNoEsUtf8CuentaComoSinFijar) {
    // Four ways to be invalid: a byte that never occurs in UTF-8, a sequence cut short, and the
    // two marked below. The caller gets nothing, not a repaired text.
    for (const char* malo : {"\xff", "a\xc3", "\xed\xa0\x80" /* surrogate */, "\xc0\xaf" /* overlong */}) {
        Variable v("DAVID_PRUEBA_ENTORNO", std::string(malo));
        EXPECT_EQ(plataforma::entorno::leer("DAVID_PRUEBA_ENTORNO"), std::nullopt) << malo;
    }
}

TEST(PlataformaRutas, UnirNoDuplicaElSeparador) {
    EXPECT_EQ(plataforma::unir("/a", "b"), "/a/b");
    EXPECT_EQ(plataforma::unir("/a/", "b"), "/a/b");
    // An empty base adds no separator, since "/b" would turn a relative name into an absolute
    // path.
    EXPECT_EQ(plataforma::unir("", "b"), "b");
}

TEST(PlataformaRutas, CarpetaTemporalSoloTomaTmpdirAbsoluto) {
    {
        Variable v("TMPDIR", "/var/tmp/yo");
        EXPECT_EQ(plataforma::carpeta_temporal(), "/var/tmp/yo");
    }
    // Unset, empty and relative all fall back to /tmp; a relative value would change meaning with
    // the current folder.
    for (std::optional<std::string> valor : {std::optional<std::string>(), std::optional<std::string>(""),
                                             std::optional<std::string>("relativa")}) {
        Variable v("TMPDIR", valor);
        EXPECT_EQ(plataforma::carpeta_temporal(), "/tmp");
    }
}

TEST(PlataformaRutas, CarpetaDeConfiguracion) {
    // Stays fixed for the whole test, because the fallback path is built from it.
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
    // Sleeping on the fake clock returns at once and moves both the wall time and the monotonic
    // time: 1000 + 1500 = 2500 ms.
    falso.dormir(std::chrono::milliseconds(1'500));
    EXPECT_EQ(falso.unix_ms(), 2'500);
    EXPECT_EQ(falso.monotono() - inicio, std::chrono::milliseconds(1'500));
    EXPECT_EQ(falso.esperado(), std::chrono::milliseconds(1'500));

    // Setting the wall clock back leaves the monotonic clock alone.
    falso.fijar_unix_ms(-1);
    EXPECT_EQ(falso.monotono() - inicio, std::chrono::milliseconds(1'500));
    // -1 ms divided by 1000 toward zero would give 0; rounding down gives -1, and 1999 ms gives 1.
    EXPECT_EQ(falso.unix_s(), -1);  // rounded down, not toward zero
    falso.fijar_unix_ms(1'999);
    EXPECT_EQ(falso.unix_s(), 1);
}

TEST(PlataformaReloj, ElRelojDelProcesoSeCambiaYSeRestaura) {
    plataforma::Reloj* sistema = &plataforma::reloj();
    {
        plataforma::RelojFalso falso(42'000);
        // Declared after the fake clock, so it is destroyed first and the system clock is back in
        // place before the fake one goes away.
        plataforma::RelojCambiado cambio(falso);
        EXPECT_EQ(plataforma::reloj().unix_ms(), 42'000);
    }
    EXPECT_EQ(&plataforma::reloj(), sistema);
    EXPECT_GT(plataforma::reloj().unix_s(), 1'600'000'000);
}

namespace {

// Holds the clock by reference across its suspensions, so the clock must outlive the task.
QCoro::Task<int> esperar_tres_veces(plataforma::Reloj& r) {
    for (int i = 0; i < 3; ++i) co_await r.esperar(std::chrono::seconds(10));
    co_return 3;
}

}  // namespace

TEST(PlataformaReloj, EsperaFalsaNoTocaElRelojDePared) {
    prueba::asegurar_aplicacion();  // the task starts before correr sees it
    plataforma::RelojFalso falso(0);
    const auto pared = std::chrono::steady_clock::now();
    EXPECT_EQ(prueba::correr(esperar_tres_veces(falso)), 3);
    EXPECT_EQ(falso.unix_ms(), 30'000);
    EXPECT_LT(std::chrono::steady_clock::now() - pared, std::chrono::seconds(10));  // watchdog, not a timing goal
}

TEST(PlataformaReloj, AlarmasFalsasSuenanEnOrdenAlPasarSuHora) {
    using namespace std::chrono_literals;
    plataforma::RelojFalso falso(0);
    const auto t0 = falso.monotono();
    std::vector<std::pair<std::string, std::chrono::milliseconds>> sonadas;
    // Builds a callback that notes its name together with the fake time at which it ran, measured
    // from t0. The name is copied into the callback; the list and the clock are shared by
    // reference.
    auto anotar = [&](std::string que) {
        return [&sonadas, &falso, t0, que] {
            sonadas.emplace_back(que, std::chrono::duration_cast<std::chrono::milliseconds>(falso.monotono() - t0));
        };
    };
    // Keeps the handle of the alarm armed inside the callback: an alarm lives only as long as its
    // handle, which is how quitada is cancelled below.
    std::unique_ptr<plataforma::Alarma> encadenada;
    auto tarde = falso.alarma(t0 + 300ms, anotar("tarde"));
    auto pronto = falso.alarma(t0 + 100ms, [&] {
        anotar("pronto")();
        // Armed while firing, and due within the same move.
        encadenada = falso.alarma(falso.monotono() + 50ms, anotar("encadenada"));
    });
    // Due at the same instant as tarde but created later, so it must fire after it.
    auto empate = falso.alarma(t0 + 300ms, anotar("empate"));
    auto quitada = falso.alarma(t0 + 200ms, anotar("quitada"));
    auto despues = falso.alarma(t0 + 2s, anotar("después"));
    quitada.reset();
    // Five were armed and one dropped; encadenada does not exist yet.
    EXPECT_EQ(falso.alarmas_pendientes(), 4u);
    EXPECT_EQ(falso.falta_para_alarma(), std::optional(100ms));

    falso.avanzar(99ms);
    EXPECT_TRUE(sonadas.empty());
    // 99 + 901 reaches exactly 1 s in a single move. Each callback still sees the clock at its own
    // due time and not at the end of the move: pronto at 100 ms arms encadenada for 150 ms, which
    // fires before the two at 300 ms.
    falso.avanzar(901ms);
    EXPECT_EQ(sonadas, (std::vector<std::pair<std::string, std::chrono::milliseconds>>{
                           {"pronto", 100ms}, {"encadenada", 150ms}, {"tarde", 300ms}, {"empate", 300ms}}));
    EXPECT_EQ(falso.monotono() - t0, 1s);
    EXPECT_EQ(falso.unix_ms(), 1'000);
    // Counts every alarm ever armed, including the dropped one and the chained one.
    EXPECT_EQ(falso.alarmas_creadas(), 6u);
    EXPECT_EQ(falso.alarmas_pendientes(), 1u);
    EXPECT_EQ(falso.falta_para_alarma(), std::optional(1s));

    // Sleeping moves the time too; an alarm already due fires on the next move.
    falso.dormir(1s);
    EXPECT_EQ(sonadas.back().first, "después");
    // Already overdue when armed, yet it must not fire inside alarma, where the caller would not
    // have its handle yet. Even a move of 0 ms is enough to fire it, and it then sees the current
    // time, 2 s, not its due time.
    auto ya = falso.alarma(t0, anotar("ya"));
    EXPECT_EQ(sonadas.back().first, "después");
    falso.avanzar(0ms);
    EXPECT_EQ(sonadas.back(), (std::pair<std::string, std::chrono::milliseconds>{"ya", 2s}));
    EXPECT_EQ(falso.alarmas_pendientes(), 0u);
    EXPECT_EQ(falso.falta_para_alarma(), std::nullopt);
}

TEST(PlataformaReloj, AlarmasFalsasDesdeVariosHilos) {
    using namespace std::chrono_literals;
    plataforma::RelojFalso falso(0);
    std::atomic<int> sonadas{0};
    std::vector<std::thread> hilos;
    for (int h = 0; h < 4; ++h) {
        hilos.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                // Other threads may move the clock between reading the time and arming, so this
                // can be overdue at once. Its handle lasts until after this thread's own move, by
                // which time it is due.
                auto queda = falso.alarma(falso.monotono() + 1ms, [&] { ++sonadas; });
                auto se_va = falso.alarma(falso.monotono() + 1h, [&] { ++sonadas; });
                se_va.reset();
                falso.avanzar(1ms);
            }
        });
    }
    for (auto& h : hilos) h.join();
    // 4 threads by 200 moves of 1 ms: a lost update would leave the total short. Two alarms per
    // turn give the 1600 created.
    EXPECT_EQ(falso.monotono().time_since_epoch(), 800ms);
    EXPECT_EQ(falso.alarmas_creadas(), 1'600u);
    // Every kept alarm fell due within the 800 ms the threads moved; the
    // dropped ones never fire.
    falso.avanzar(2h);
    EXPECT_EQ(sonadas.load(), 800);
    EXPECT_EQ(falso.alarmas_pendientes(), 0u);
}

TEST(PlataformaReloj, AlarmaDelSistemaSuenaUnaVezEnElBucle) {
    prueba::asegurar_aplicacion();
    auto sistema = plataforma::reloj_sistema();
    int sonadas = 0, quitadas = 0;
    // Both due already: they wait for the event loop, not for time.
    auto suena = sistema->alarma(sistema->monotono(), [&] { ++sonadas; });
    auto quitada = sistema->alarma(sistema->monotono(), [&] { ++quitadas; });
    EXPECT_EQ(sonadas, 0);
    quitada.reset();
    prueba::hasta([&] { return sonadas > 0; });
    // Runs what is left in the event loop, so a second firing or the cancelled alarm would be seen
    // before the counts are checked.
    prueba::vaciar_eventos();
    EXPECT_EQ(sonadas, 1);
    EXPECT_EQ(quitadas, 0);
}

// A program that hangs is killed at the limit and counts as no answer; one
// that ends in time gives its output.
TEST(PlataformaProgramas, SalidaConLimite) {
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(plataforma::salida_de_programa("sleep", {"120"}, std::chrono::milliseconds(300)), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(60));  // watchdog: unkilled, two minutes
    EXPECT_EQ(plataforma::salida_de_programa("printf", {"%s", "a b"}, std::chrono::seconds(5)),
              std::optional<std::string>("a b"));
    // A program that cannot start gives the same empty result as one that ran out of time, so
    // callers cannot tell them apart.
    EXPECT_EQ(plataforma::salida_de_programa("/no/existe/programa", {}, std::chrono::seconds(5)), std::nullopt);
}

namespace {

class PlataformaBiblioteca : public unidad::CarpetaTemporal {};

// A FIFO in a library's place once made the loader wait for a writer.
TEST_F(PlataformaBiblioteca, LoQueNoEsUnArchivoSeRechazaAlMomento) {
    const auto fifo = dir / "VoicemeeterRemote64.dll";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& ruta : {fifo, dir}) {
        // Loads on another thread so that a blocked open can be noticed here. The path is captured
        // by copy, so the thread does not depend on the loop variable.
        auto carga = std::async(std::launch::async, [ruta] { return plataforma::cargar_biblioteca(ruta); });
        if (carga.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Watchdog: a writer lets the stuck loader go before the test fails.
            if (const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
            // FAIL returns from the test, and the future from std::async waits for its thread when
            // destroyed. That is why the loader has to be released first; the non-blocking open
            // fails at once if nobody is reading, so the watchdog cannot get stuck itself.
            FAIL() << "la carga esperó a la FIFO";
        }
        auto r = carga.get();
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "no es un archivo de biblioteca: " + ruta.string());
    }
}

}  // namespace

}  // namespace unidad_plataforma_plataforma_test
