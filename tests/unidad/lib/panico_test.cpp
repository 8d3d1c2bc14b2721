#include "lib/panico.hpp"
#include "lib/base/pila_senales.hpp"
#include "lib/pool.hpp"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace unidad_lib_panico_test {

namespace fs = std::filesystem;
using ::testing::ExitedWithCode;

namespace {

// Death tests re-run the test in a fresh process ("threadsafe" style), so the
// folder has to be found again there: its root travels in the environment.
struct RaizCompartida {
    fs::path ruta;
    bool propia = false;  // made by this process, not inherited from the parent
    ~RaizCompartida() {
        std::error_code ec;
        if (propia) fs::remove_all(ruta, ec);
    }
};

fs::path raiz_compartida() {
    static RaizCompartida raiz;
    if (!raiz.ruta.empty()) return raiz.ruta;
    if (const char* r = std::getenv("DAVID_PRUEBA_PANICO")) {
        raiz.ruta = r;
    } else {
        std::string plantilla = (fs::temp_directory_path() / "david-panico-XXXXXX").string();
        if (mkdtemp(plantilla.data()) == nullptr) std::abort();
        setenv("DAVID_PRUEBA_PANICO", plantilla.c_str(), 1);
        raiz.ruta = plantilla;
        raiz.propia = true;
    }
    return raiz.ruta;
}

class Panico : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        appdata_ = raiz_compartida() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(appdata_);
        fs::create_directories(appdata_);
        if (const char* v = std::getenv("APPDATA")) appdata_antes_ = v;
        setenv("APPDATA", appdata_.c_str(), 1);
    }
    void TearDown() override {
        if (!appdata_antes_.empty())
            setenv("APPDATA", appdata_antes_.c_str(), 1);
        else
            unsetenv("APPDATA");
        fs::remove_all(appdata_);
    }
    std::string log() const {
        std::ifstream f(appdata_ / "david" / "errores.log", std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // The whole log is one line: "<secs> [nucl] v0.3.7 <mensaje> en <archivo>:<linea>".
    void espera_linea(const std::string& mensaje, const std::string& ubicacion_regex) const {
        const std::string l = log();
        std::smatch m;
        const std::regex forma(R"(^(\d+) \[nucl\] v0\.3\.7 (.*) en (.*)\n$)");
        ASSERT_TRUE(std::regex_match(l, m, forma)) << l;
        EXPECT_EQ(m[2].str(), mensaje);
        EXPECT_TRUE(std::regex_match(m[3].str(), std::regex(ubicacion_regex))) << m[3].str();
    }

    fs::path appdata_;
    std::string appdata_antes_;
};

std::string aqui(int linea) { return std::string(__FILE__) + ":" + std::to_string(linea); }

std::string escapar(const std::string& s) { return std::regex_replace(s, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)"); }

QCoreApplication& aplicacion() {
    static int argc = 1;
    static char nombre[] = "pruebas_unidad";
    static char* argv[] = {nombre, nullptr};
    if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
    return *QCoreApplication::instance();
}

QCoro::Task<void> falla_tras_una_vuelta() {
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    throw std::runtime_error("la tarea se rompió");
}

// Marks `hecho` on the event loop's next turn, and ends `bucle`: a task that
// starts at once would mark it even with no loop left to run it.
QCoro::Task<void> marcar_en_la_vuelta(bool* hecho, QEventLoop* bucle) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    *hecho = true;
    bucle->quit();
}

// The panicking calls sit out of the EXPECT_EXIT macros, whose arguments all
// report one line.
[[noreturn]] void panico_con_saltos() { lib::panico("uno\ndos"); }
constexpr int LINEA_PANICO = __LINE__ - 1;

void lanzar_tarea_que_falla() { lib::lanzar(falla_tras_una_vuelta()); }
constexpr int LINEA_LANZAR = __LINE__ - 1;

[[noreturn]] void fatal_de_qt() { qFatal("Qt no puede seguir: %d", 3); }
constexpr int LINEA_FATAL = __LINE__ - 1;

void lanza_algo_que_no_es_excepcion() {
    std::thread hilo([] { throw 42; });
    hilo.join();
}
constexpr int LINEA_LANZA_42 = __LINE__ - 3;

void lanza_en_un_hilo() {
    std::thread hilo([] { throw std::runtime_error("falló en un hilo"); });
    hilo.join();
}
constexpr int LINEA_LANZA_EN_HILO = __LINE__ - 3;

// Thrown by the standard library on our behalf. (On its own thread: a death
// test catches what its statement throws on the test's thread.)
void lanza_la_biblioteca() {
    std::thread hilo([] { (void)std::vector<int>().at(3); });
    hilo.join();
}
constexpr int LINEA_AT = __LINE__ - 3;

// Recursion that no optimiser can turn into a loop, until the stack ends.
[[gnu::noinline]] int desbordar(volatile const char* previo, unsigned long n) {
    volatile char marco[512];
    marco[0] = *previo;
    if (n == 0) return marco[0];
    return desbordar(marco, n - 1) + marco[1];
}

int desbordar_la_pila() {
    const char inicio = 1;
    return desbordar(&inicio, ~0ul);
}

[[noreturn]] void lanza_logica() { throw std::logic_error("no debía salir"); }
void rompe_noexcept() noexcept { lanza_logica(); }

}  // namespace

TEST_F(Panico, PanicoExplicitoConSaltosDeLinea) {
    EXPECT_EXIT(
        {
            lib::instalar_gancho_panico();
            panico_con_saltos();
        },
        ExitedWithCode(7), "pánico en el hilo");
    espera_linea("uno \u23CE dos", escapar(aqui(LINEA_PANICO)));
}

TEST_F(Panico, ExcepcionSinCapturarEnOtroHilo) {
    EXPECT_EXIT(
        {
            lib::instalar_gancho_panico();
            lanza_en_un_hilo();
        },
        ExitedWithCode(7), "");
    // Nobody caught it, so the throw is still on the stack: its line is the location.
    espera_linea("falló en un hilo", escapar(aqui(LINEA_LANZA_EN_HILO)));
}

TEST_F(Panico, ExcepcionDeLaBibliotecaONoexceptNombraNuestraLinea) {
    EXPECT_EXIT(
        {
            lib::instalar_gancho_panico();
            lanza_la_biblioteca();
        },
        ExitedWithCode(7), "");
    // The runtime's own throw helper has no line of ours: the caller's line.
    const std::string l = log();
    EXPECT_NE(l.find(" en " + aqui(LINEA_AT) + "\n"), std::string::npos) << l;
    EXPECT_EQ(l.find("panico.cpp"), std::string::npos) << l;

    fs::remove_all(appdata_ / "david");
    EXPECT_EXIT(
        {
            lib::instalar_gancho_panico();
            rompe_noexcept();
        },
        ExitedWithCode(7), "");
    // Out of a noexcept function the stack is gone up to it: that function is
    // named, somewhere in this file.
    espera_linea("no debía salir", R"(.*panico_test\.cpp:\d+)");
}

TEST_F(Panico, CargaQueNoEsTexto) {
    EXPECT_EXIT(
        {
            lib::instalar_gancho_panico();
            lanza_algo_que_no_es_excepcion();
        },
        ExitedWithCode(7), "");
    espera_linea("panic", escapar(aqui(LINEA_LANZA_42)));
}

TEST_F(Panico, SinLogTambienTermina) {
    // The data folder cannot be made: the line is lost, the report and the
    // exit code stay.
    std::ofstream(appdata_ / "david") << "no soy carpeta";
    EXPECT_EXIT(
        {
            lib::instalar_gancho_panico();
            panico_con_saltos();
        },
        ExitedWithCode(7), "pánico en el hilo");
}

TEST_F(Panico, MensajesQtQueNoSonFatalesSiguenSuCamino) {
    EXPECT_EXIT(
        {
            lib::instalar_gancho_panico();
            qWarning("solo un aviso");
            std::_Exit(3);
        },
        ExitedWithCode(3), "solo un aviso");
    EXPECT_EQ(log(), "");
}

// A detached task that throws (an odd answer of another program read as the
// wrong type) ends alone: its line goes to the error log and the program goes
// on, running the next task.
TEST_F(Panico, TareaSueltaQueLanzaTerminaSolaYQuedaEnElRegistro) {
    EXPECT_EXIT(
        {
            aplicacion();
            lib::instalar_gancho_panico();
            lanzar_tarea_que_falla();
            const auto perro = std::chrono::steady_clock::now() + std::chrono::seconds(20);  // watchdog
            while (!fs::exists(appdata_ / "david" / "errores.log") && std::chrono::steady_clock::now() < perro)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            // The program's loop still turns and runs the next task.
            bool siguio = false;
            QEventLoop bucle;
            QTimer::singleShot(std::chrono::seconds(20), &bucle, &QEventLoop::quit);  // watchdog
            lib::lanzar(marcar_en_la_vuelta(&siguio, &bucle));
            if (!siguio) bucle.exec();
            std::_Exit(siguio ? 3 : 4);
        },
        ExitedWithCode(3), "");
    espera_linea("una tarea de fondo falló: la tarea se rompió", escapar(aqui(LINEA_LANZAR)));
}

TEST_F(Panico, MensajeFatalDeQt) {
    EXPECT_EXIT(
        {
            lib::instalar_gancho_panico();
            fatal_de_qt();
        },
        ExitedWithCode(7), "Qt no puede seguir");
    espera_linea("Qt no puede seguir: 3", escapar(aqui(LINEA_FATAL)));
}

TEST_F(Panico, SenalesFatales) {
    for (auto [numero, nombre] : {std::pair{SIGSEGV, "SIGSEGV"}, std::pair{SIGABRT, "SIGABRT"},
                                  std::pair{SIGFPE, "SIGFPE"}, std::pair{SIGBUS, "SIGBUS"},
                                  std::pair{SIGILL, "SIGILL"}}) {
        fs::remove_all(appdata_ / "david");
        EXPECT_EXIT(
            {
                lib::instalar_gancho_panico();
                std::raise(numero);
            },
            ExitedWithCode(7), nombre);
        espera_linea(std::string("señal fatal ") + nombre, R"(\?:0)");
    }
}

// A stack overflow leaves its line from every kind of thread that runs our
// code: the one that installed the handlers, a worker of the pool, and any
// other thread once it has its room for the handler.
TEST_F(Panico, DesbordeDePilaEnCualquierHilo) {
    const std::pair<const char*, void (*)()> hilos[] = {
        {"principal", [] { (void)desbordar_la_pila(); }},
        {"pool", [] { lib::en_pool(desbordar_la_pila).waitForFinished(); }},
        {"propio", [] {
             std::thread hilo([] {
                 lib::preparar_pila_senales();
                 (void)desbordar_la_pila();
             });
             hilo.join();
         }},
    };
    for (const auto& [nombre, correr] : hilos) {
        fs::remove_all(appdata_ / "david");
        EXPECT_EXIT(
            {
                lib::instalar_gancho_panico();
                correr();
            },
            ExitedWithCode(7), "SIGSEGV")
            << nombre;
        espera_linea("señal fatal SIGSEGV", R"(\?:0)");
    }
}

TEST_F(Panico, AbortDeUnaAsercion) {
    EXPECT_EXIT(
        {
            lib::instalar_gancho_panico();
            std::abort();
        },
        ExitedWithCode(7), "SIGABRT");
    espera_linea("señal fatal SIGABRT", R"(\?:0)");
}

}  // namespace unidad_lib_panico_test
