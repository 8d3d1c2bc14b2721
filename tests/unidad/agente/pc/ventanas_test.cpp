// The window and OBS process actions through the PC dispatcher, over a small
// Windows: its windows are the root's fixture, its programs are copies of the
// fake tool really running (so the process list shows them where they lie),
// taskkill and PowerShell answer what each test scripts.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "agente/pc/acciones.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/reloj.hpp"
#include "plataforma/ventanas.hpp"
#include "soporte/raiz_windows.hpp"
#include "soporte/variable_entorno.hpp"

extern char** environ;

namespace unidad_agente_pc_ventanas_test {

namespace {

using agente::pc::ejecutar;
using agente::pc::InversoPc;
using nlohmann::json;

constexpr const char* kObs = "C:\\Program Files\\obs-studio\\bin\\64bit\\obs64.exe";

// A program of the test Windows, started by the test and ended (and waited
// for) when the object goes, unless it ended before.
class Programa {
public:
    explicit Programa(const std::filesystem::path& ruta) {
        const std::string texto = ruta.string();
        char* argv[] = {const_cast<char*>(texto.c_str()), nullptr};
        if (::posix_spawn(&pid_, texto.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = 0;
        // Waited for at once, so an ended program leaves no zombie in the list.
        if (pid_ > 0)
            espera_ = std::thread([this] {
                int estado = 0;
                ::waitpid(pid_, &estado, 0);
                terminado_ = true;
            });
    }
    ~Programa() {
        if (pid_ > 0 && !terminado_) ::kill(pid_, SIGKILL);
        if (espera_.joinable()) espera_.join();
    }
    Programa(const Programa&) = delete;
    Programa& operator=(const Programa&) = delete;

    std::uint32_t pid() const { return static_cast<std::uint32_t>(pid_); }
    bool terminado() const { return terminado_; }

private:
    pid_t pid_ = 0;
    std::thread espera_;
    std::atomic<bool> terminado_{false};
};

// The processes of the root running from `ruta`, by the process list.
std::vector<std::uint32_t> pids_de(const std::string& ruta) {
    std::vector<std::uint32_t> pids;
    for (const auto& p : plataforma::procesos_con_ruta())
        if (p.ruta == ruta) pids.push_back(p.pid);
    return pids;
}

// A clock whose sleeps count in full but last an eighth of their time, so a
// process being ended or started still gets real seconds to show in the list
// (5 s to start, 10 s to end) on a busy machine.
class RelojRapido final : public plataforma::Reloj {
public:
    std::int64_t unix_ms() const override { return falso_.unix_ms(); }
    std::chrono::steady_clock::time_point monotono() const override { return falso_.monotono(); }
    void dormir(std::chrono::milliseconds cuanto) override {
        falso_.dormir(cuanto);
        std::this_thread::sleep_for(cuanto / 8);
    }
    QCoro::Task<void> esperar(std::chrono::milliseconds cuanto) override { return falso_.esperar(cuanto); }
    std::unique_ptr<plataforma::Alarma> alarma(std::chrono::steady_clock::time_point cuando,
                                               std::function<void()> aviso) override {
        return falso_.alarma(cuando, std::move(aviso));
    }
    std::chrono::milliseconds esperado() const { return falso_.esperado(); }

private:
    plataforma::RelojFalso falso_;
};

class VentanasPc : public ::testing::Test {
protected:
    VentanasPc() : programdata_("ProgramData", "C:\\ProgramData"), cambio_(reloj_) {}

    // A copy of the fake tool at a Windows path that keeps running until it
    // is ended (it answers after a long wait).
    std::filesystem::path programa(std::string_view ruta_windows) {
        const auto local = raiz.instalar_herramienta(ruta_windows);
        raiz.guion(local.filename().string(), {{"", "", 0, 60'000}});
        return local;
    }

    // OBS installed where its installer puts it, with its Start Menu entry.
    std::filesystem::path instalar_obs() {
        raiz.acceso("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\OBS Studio\\OBS Studio (64bit).lnk",
                    kObs);
        return programa(kObs);
    }

    std::vector<prueba::Llamada> llamadas_de(std::string_view herramienta) const {
        std::vector<prueba::Llamada> v;
        for (auto& l : raiz.llamadas())
            if (l.herramienta == herramienta) v.push_back(std::move(l));
        return v;
    }

    prueba::RaizWindows raiz;
    prueba::VariableEntorno programdata_;
    RelojRapido reloj_;
    plataforma::RelojCambiado cambio_;
};

TEST_F(VentanasPc, OrdenarMinimizaLoQueNoEsOBSNiDavid) {
    Programa bloc(programa("C:\\Windows\\notepad.exe"));
    Programa obs(programa("C:\\Program Files\\obs-studio\\bin\\64bit\\obs64.exe"));
    Programa shell(programa("C:\\Windows\\Explorer.EXE"));  // compared lower-cased
    Programa vista(programa("C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\msedgewebview2.exe"));
    std::uint32_t sin_proceso = 0x7FFFFFF0;  // a protected process: its image cannot be read
    raiz.ventanas({
        {11, "Sin título: Bloc de notas", bloc.pid(), true, false},
        {12, "OBS 30.1", obs.pid(), true, false},
        {13, "Explorador", shell.pid(), true, false},
        {14, "david", vista.pid(), true, false},
        {15, "Administrador de tareas", sin_proceso, true, false},
        {16, "Otra nota", bloc.pid(), true, true},  // minimised before: never brought back
        {17, "", bloc.pid(), true, false},          // no title
        {18, "Oculta", bloc.pid(), false, false},
        {19, "Segunda nota", bloc.pid(), true, false},
    });
    const auto r = ejecutar("ordenar_ventanas", json(nullptr));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->texto, "2 ventanas minimizadas");
    EXPECT_EQ(r->inverso, (InversoPc{"restaurar_ventanas", {{"ventanas", {11, 19}}}}));
    EXPECT_FALSE(r->reiniciar);
    std::vector<std::uint64_t> minimizadas;
    for (const auto& v : plataforma::ventanas())
        if (v.minimizada) minimizadas.push_back(v.id);
    EXPECT_EQ(minimizadas, (std::vector<std::uint64_t>{11, 16, 19}));

    // The undo brings back exactly those two.
    const auto vuelta = ejecutar(r->inverso->nombre, r->inverso->argumentos);
    ASSERT_TRUE(vuelta.ok()) << vuelta.error();
    EXPECT_EQ(vuelta->texto, "2 ventanas devueltas");
    EXPECT_FALSE(vuelta->inverso);
    minimizadas.clear();
    for (const auto& v : plataforma::ventanas())
        if (v.minimizada) minimizadas.push_back(v.id);
    EXPECT_EQ(minimizadas, std::vector<std::uint64_t>{16});
}

TEST_F(VentanasPc, RestaurarTomaSoloNumerosEnteros) {
    raiz.ventanas({{123, "Nota", 1, true, true}});
    const auto r = ejecutar("restaurar_ventanas", json{{"ventanas", {123, "x", 4.5, -7}}});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->texto, "2 ventanas devueltas");  // 123 and -7 (a window that is gone)
    EXPECT_FALSE(plataforma::ventanas().at(0).minimizada);
    EXPECT_EQ(ejecutar("restaurar_ventanas", json(nullptr))->texto, "0 ventanas devueltas");
}

TEST_F(VentanasPc, ReiniciarCierraEseOBSYAbreElMismo) {
    Programa obs(instalar_obs());
    raiz.instalar_herramienta("taskkill.exe");
    raiz.guion("taskkill.exe", {{"Correcto: se envió la señal de terminación al proceso.\r\n", "", 0, 0, true}});

    const auto r = ejecutar("reiniciar_obs", json(nullptr));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->texto, "OBS cerrado y abierto de nuevo");
    EXPECT_FALSE(r->inverso);

    // Only that process was asked to close, as its close button does (no /f).
    const auto cierres = llamadas_de("taskkill.exe");
    ASSERT_EQ(cierres.size(), 1u);
    EXPECT_EQ(cierres[0].argumentos, (std::vector<std::string>{"/pid", std::to_string(obs.pid())}));
    // The same file was started again, in its own folder.
    const auto nuevos = pids_de(kObs);
    ASSERT_EQ(nuevos.size(), 1u);
    EXPECT_NE(nuevos[0], obs.pid());
    std::error_code ec;
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(nuevos[0]) + "/cwd", ec),
              raiz.ruta() / "C/Program Files/obs-studio/bin/64bit");
    plataforma::terminar_proceso(nuevos[0]);
}

TEST_F(VentanasPc, ReiniciarNoCierraLoQueNoSabriaAbrir) {
    raiz.instalar_herramienta("taskkill.exe");
    raiz.guion("taskkill.exe", {{"", "", 0, 0, true}});
    // Not open: only obs32.exe runs.
    {
        Programa obs32(programa("C:\\Program Files\\obs-studio\\bin\\32bit\\obs32.exe"));
        const auto r = ejecutar("reiniciar_obs", json(nullptr));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "OBS no está abierto: si quieres, lo abro");
    }
    // An OBS outside the installed programs would be left closed.
    {
        Programa suelto(programa("C:\\Users\\Public\\obs\\OBS64.EXE"));
        const auto r = ejecutar("reiniciar_obs", json(nullptr));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(),
                  "No reinicio OBS: no sabría volver a abrirlo, porque no lo encuentro entre los programas instalados "
                  "de este equipo. Ciérralo y ábrelo tú.");
        EXPECT_FALSE(suelto.terminado());
    }
    // Two OBS: there is no telling which one this program talks to.
    {
        const auto ruta = instalar_obs();
        Programa uno(ruta), otro(ruta);
        const auto r = ejecutar("reiniciar_obs", json(nullptr));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(),
                  "Hay 2 OBS abiertos y no sé con cuál hablo yo, así que no cierro ninguno. Cierra los que sobren y "
                  "vuelve a pedírmelo.");
    }
    EXPECT_TRUE(llamadas_de("taskkill.exe").empty());
}

TEST_F(VentanasPc, ReiniciarNoFuerzaUnOBSQueNoSeCierra) {
    Programa obs(instalar_obs());
    raiz.instalar_herramienta("taskkill.exe");
    // Windows passes the request on, but OBS waits on a dialog and stays.
    raiz.guion("taskkill.exe", {{"Correcto\r\n"}, {"", "ERROR: no se encontró el proceso \"1\".", 128}});
    auto r = ejecutar("reiniciar_obs", json(nullptr));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(),
              "OBS no se cerró en 20 s: puede que tenga una ventana abierta esperando respuesta. No lo fuerzo para no "
              "perder nada");
    EXPECT_EQ(reloj_.esperado(), std::chrono::seconds(20));
    EXPECT_FALSE(obs.terminado());
    EXPECT_EQ(llamadas_de("taskkill.exe").size(), 1u);
    EXPECT_EQ(llamadas_de("obs64.exe").size(), 1u);  // not started again

    // taskkill's own failure ends the action with its text.
    r = ejecutar("reiniciar_obs", json(nullptr));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "ERROR: no se encontró el proceso \"1\".");
}

TEST_F(VentanasPc, PrioridadDiceLaClaseQueQuedo) {
    raiz.instalar_herramienta((raiz.ruta() / "Windows/System32/WindowsPowerShell/v1.0/powershell.exe").string());
    struct Caso {
        const char* accion;
        json argumentos;
        const char* salida;  // the class before and after, as the script prints them
        std::string esperado;
        std::optional<std::string> antes;  // the undo's class
    };
    const Caso casos[] = {
        {"prioridad_obs", {{"prioridad", "por_encima"}}, "Normal AboveNormal\r\n",
         "OBS con prioridad por encima de lo normal", "Normal"},
        {"prioridad_valor", {{"valor", "Normal"}}, "AboveNormal Normal\r\n", "OBS con prioridad normal", "AboveNormal"},
        {"prioridad_valor", {{"valor", "High"}}, "Normal High\r\n", "OBS con prioridad alta", "Normal"},
        {"prioridad_obs", {{"prioridad", "normal"}}, "Idle Normal\r\n", "OBS con prioridad normal", "Idle"},
        // Windows refused the change: the answer says so.
        {"prioridad_obs", {{"prioridad", "por_encima"}}, "Normal Normal\r\n",
         "Windows no dejó cambiar la prioridad de OBS: sigue con prioridad normal", std::nullopt},
        {"prioridad_obs", {{"prioridad", "por_encima"}}, "\r\n",
         "Windows no me dijo qué prioridad tiene OBS ahora, así que no sé si cambió.", std::nullopt},
    };
    for (const auto& c : casos) {
        raiz.guion("powershell.exe", {{c.salida}});
        const auto r = ejecutar(c.accion, c.argumentos);
        if (c.antes) {
            ASSERT_TRUE(r.ok()) << r.error();
            EXPECT_EQ(r->texto, c.esperado);
            EXPECT_EQ(r->inverso, (InversoPc{"prioridad_valor", {{"valor", *c.antes}}}));
        } else {
            ASSERT_FALSE(r.ok()) << c.salida;
            EXPECT_EQ(r.error(), c.esperado);
        }
    }
    const auto scripts = llamadas_de("powershell.exe");
    ASSERT_EQ(scripts.size(), std::size(casos));
    EXPECT_NE(scripts[0].argumentos.back().find("$_.PriorityClass = 'AboveNormal'"), std::string::npos);
    EXPECT_NE(scripts[2].argumentos.back().find("$_.PriorityClass = 'High'"), std::string::npos);

    // No OBS; and PowerShell failing is not taken for OBS being closed.
    raiz.guion("powershell.exe", {{"sin-obs\r\n"}, {"", "Set-ExecutionPolicy: bloqueado por la directiva", 1}});
    EXPECT_EQ(ejecutar("prioridad_obs", json{{"prioridad", "normal"}}).error(), "OBS no está abierto");
    EXPECT_EQ(ejecutar("prioridad_obs", json{{"prioridad", "normal"}}).error(),
              "No pude cambiar la prioridad de OBS: Set-ExecutionPolicy: bloqueado por la directiva");

    // Anything outside the accepted values never reaches PowerShell.
    const std::pair<const char*, json> malos[] = {
        {"prioridad_valor", {{"valor", "Idle"}}},     {"prioridad_valor", {{"valor", "RealTime"}}},
        {"prioridad_valor", {{"valor", "normal"}}},   {"prioridad_obs", {{"prioridad", "Normal"}}},
        {"prioridad_obs", {{"prioridad", "alta"}}},   {"prioridad_obs", json(nullptr)},
        {"prioridad_valor", {{"valor", 3}}},
    };
    for (const auto& [accion, argumentos] : malos) {
        const auto r = ejecutar(accion, argumentos);
        ASSERT_FALSE(r.ok()) << argumentos.dump();
        EXPECT_EQ(r.error(), "prioridad no válida") << argumentos.dump();
    }
    EXPECT_EQ(llamadas_de("powershell.exe").size(), std::size(casos) + 2);
}

}  // namespace

}  // namespace unidad_agente_pc_ventanas_test
