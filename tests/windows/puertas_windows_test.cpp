// The platform doors of the PC features against the real Windows calls
// (under Wine in CI): the process runner and its quoting, the registry's
// listings, shortcuts, drives, owners, processes, windows, the shell and
// elevation.

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "plataforma/accesos.hpp"
#include "plataforma/consola.hpp"
#include "plataforma/ejecutar.hpp"
#include "plataforma/elevar.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/registro.hpp"
#include "plataforma/shell.hpp"
#include "plataforma/unidades.hpp"
#include "plataforma/utf16.hpp"
#include "plataforma/ventanas.hpp"
#include "plataforma/windows_raiz.hpp"
#include "soporte/variable_entorno.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using plataforma::Raiz;
using plataforma::ValorRegistro;

// Runs the plataforma functions against real files, registry keys and processes, and compares the
// results with values fixed in each test. All tests but the registry one share a fixture that
// builds a fresh folder and copies a helper executable into it, so argumentos_ayudante.exe must
// sit beside the test program. Tests fill an Orden, pass it to ejecutar and read back the exit
// code, both output streams and the flags. DAVID_AYUDANTE_* variables steer the helper's exit
// code, its wait and its ready file. The registry test works under a key of its own, which it
// deletes before and after.
fs::path propio() {
    wchar_t ruta[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, ruta, MAX_PATH);
    return fs::path(std::wstring(ruta, n));
}

// Each test gets a folder named after itself, so the helper's full path is also unique to the
// test. Tests that search the process list rely on this to recognise their own child.
class PuertasWindows : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / ("david-puertas-" + std::string(info->name()));
        // Leftovers of an earlier run go first: copy_file without an overwrite option fails when
        // the target already exists.
        fs::remove_all(dir);
        fs::create_directories(dir / "con espacio");
        // The helper in a folder whose name has a space: the program's path is
        // given whole, never split.
        ayudante = dir / "con espacio" / "ayudante.exe";
        fs::copy_file(propio().parent_path() / "argumentos_ayudante.exe", ayudante);
    }
    void TearDown() override {
        // The error_code overload keeps TearDown from throwing when a file cannot be deleted, as
        // with a helper still running. The next SetUp of the same test clears what is left.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    plataforma::Orden orden(std::vector<std::string> args = {}) const {
        plataforma::Orden o;
        o.programa = ayudante;
        o.argumentos = std::move(args);
        o.limite = 20s;
        return o;
    }
    fs::path dir, ayudante;
};

}  // namespace

TEST_F(PuertasWindows, LosArgumentosLleganIntactos) {
    // Backslashes are literal on a Windows command line unless a quote follows them. "C:\con
    // espacio\" needs quotes for its space, so its last backslash must be doubled or it would
    // escape the closing quote. The empty text survives only as a quoted pair, and "*?" shows
    // whether wildcards get expanded.
    const std::vector<std::string> args = {"simple", "a b", "\"comillas\"", "", "barra\\", "C:\\con espacio\\",
                                           "a\\\\\"b", "tab\tx", "ñandú €", "*?", "\\\\servidor\\x", "\\\"", " "};
    auto r = plataforma::ejecutar(orden(args));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->codigo, 0);
    auto j = nlohmann::json::parse(r->salida);
    // The helper reports its arguments under two keys, and both lists must match what was sent:
    // quoting that suits only one reading fails here.
    EXPECT_EQ(j["shell"].get<std::vector<std::string>>(), args) << r->salida;
    EXPECT_EQ(j["crt"].get<std::vector<std::string>>(), args) << r->salida;
    EXPECT_EQ(r->error, "ruido");
}

TEST_F(PuertasWindows, CodigoDeSalidaConSusBitsYTope) {
    auto o = orden({"x"});
    o.entorno_extra = {{"DAVID_AYUDANTE_CODIGO", "8A150014"}};
    // The cap applies to each stream by itself: four bytes of the JSON are {"cr and four of
    // "ruido" are "ruid". Cut output is still a success, with the real exit code and
    // salida_cortada set.
    o.tope_salida = 4;
    auto r = plataforma::ejecutar(o);
    ASSERT_TRUE(r) << r.error();
    // The top bit of 0x8A150014 is set, so as a signed 32-bit number the code is -1978335212; the
    // bits must arrive unchanged.
    EXPECT_EQ(r->codigo, static_cast<std::int32_t>(0x8A150014u));
    EXPECT_EQ(r->salida, "{\"cr");
    EXPECT_EQ(r->error, "ruid");
    EXPECT_TRUE(r->salida_cortada);
    EXPECT_FALSE(r->vencido);
}

TEST_F(PuertasWindows, ElLimiteTerminaAlHijo) {
    auto o = orden();
    o.entorno_extra = {{"DAVID_AYUDANTE_ESPERA", "120000"}};
    o.limite = 500ms;
    const auto inicio = std::chrono::steady_clock::now();
    auto r = plataforma::ejecutar(o);
    ASSERT_TRUE(r) << r.error();
    // Running out of time is a result with vencido set, not an error.
    EXPECT_TRUE(r->vencido);
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 60s);  // watchdog: a child left alone takes two minutes
    for (const auto& p : plataforma::procesos_con_ruta())
        EXPECT_NE(fs::path(plataforma::a_local(p.ruta)), ayudante) << "the child outlived the time limit";
}

TEST_F(PuertasWindows, NoArrancaSinRutaAbsolutaNiSinPrograma) {
    plataforma::Orden relativa;
    // A program of this name does exist beside the test executable, so the refusal comes from the
    // path being relative.
    relativa.programa = "argumentos_ayudante.exe";
    EXPECT_FALSE(plataforma::ejecutar(relativa));
    plataforma::Orden ausente;
    ausente.programa = dir / "no-existe.exe";
    auto r = plataforma::ejecutar(ausente);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "No such file or directory (os error 2)");
}

TEST_F(PuertasWindows, HerramientasPorRutaAbsoluta) {
    auto cmd = plataforma::herramienta_sistema("cmd.exe");
    ASSERT_TRUE(cmd);
    EXPECT_TRUE(cmd->is_absolute());
    EXPECT_FALSE(plataforma::herramienta_sistema("..\\cmd.exe"));
    // Empty and relative PATH entries are skipped: the current folder is never
    // searched.
    fs::create_directories(dir / "en-ruta");
    std::ofstream(dir / "en-ruta" / "x.exe") << "x";
    std::ofstream(dir / "y.exe") << "y";
    wchar_t antes[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, antes);
    // The current folder belongs to the whole process. It is put back at the end because Windows
    // will not remove a folder that is in use as one, and TearDown deletes dir.
    SetCurrentDirectoryW(dir.c_str());
    {
        // Four entries: empty, the current folder, a relative folder and a quoted absolute one.
        // x.exe must come back with its absolute path, so from the last entry with the quotes
        // removed; y.exe lies only in the current folder and must not be found.
        prueba::VariableEntorno ruta("PATH", ";.;en-ruta;\"" + plataforma::a_windows(dir / "en-ruta") + "\"");
        EXPECT_EQ(plataforma::buscar_en_ruta("x.exe"), dir / "en-ruta" / "x.exe");
        EXPECT_EQ(plataforma::buscar_en_ruta("y.exe"), std::nullopt);
    }
    // An App Execution Alias is a zero-byte entry judged by its own
    // attributes; a folder of that name earlier on the path is no program.
    fs::create_directories(dir / "carpeta" / "winget.exe");
    fs::create_directories(dir / "WindowsApps");
    std::ofstream(dir / "WindowsApps" / "winget.exe").close();
    {
        prueba::VariableEntorno ruta("PATH", plataforma::a_windows(dir / "carpeta") + ";" +
                                                 plataforma::a_windows(dir / "WindowsApps"));
        EXPECT_EQ(plataforma::buscar_en_ruta("winget.exe"), dir / "WindowsApps" / "winget.exe");
        // A plain empty file carries no alias data, so there is no target to report.
        EXPECT_EQ(plataforma::destino_alias(dir / "WindowsApps" / "winget.exe"), std::nullopt);
    }
    SetCurrentDirectoryW(antes);
}

TEST(RegistroWindowsListas, SubclavesYValores) {
    auto& r = plataforma::registro_del_sistema();
    const std::string base = "Software\\DavidPruebaListas";
    RegDeleteTreeW(HKEY_CURRENT_USER, plataforma::a_utf16(base).c_str());
    ASSERT_TRUE(r.crear_clave(Raiz::UsuarioActual, base + "\\Uno"));
    // Creating Dos\Hija also creates Dos. The listing below shows direct children only, so Hija
    // must not appear.
    ASSERT_TRUE(r.crear_clave(Raiz::UsuarioActual, base + "\\Dos\\Hija"));
    ASSERT_TRUE(r.escribir(Raiz::UsuarioActual, base, "Texto", ValorRegistro::sz("año")));
    ASSERT_TRUE(r.escribir(Raiz::UsuarioActual, base, "Numero", ValorRegistro::dword(0x8A150014u)));
    ASSERT_TRUE(r.escribir(Raiz::UsuarioActual, base, "Lista", ValorRegistro::multi_sz({"a", "b"})));
    // A type the program does not use is left out of the listing.
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, plataforma::a_utf16(base).c_str(), 0, KEY_WRITE, &h), ERROR_SUCCESS);
    const BYTE grande[4] = {0, 0, 0, 1};
    RegSetValueExW(h, L"Raro", 0, REG_DWORD_BIG_ENDIAN, grande, 4);
    RegCloseKey(h);

    auto subclaves = r.subclaves(Raiz::UsuarioActual, base, 100);
    ASSERT_TRUE(subclaves) << subclaves.error().texto;
    // The listing's order is not part of what is tested, so it is sorted before comparing.
    std::sort(subclaves->begin(), subclaves->end());
    EXPECT_EQ(*subclaves, (std::vector<std::string>{"Dos", "Uno"}));
    // The last argument caps the count: with two subkeys and a cap of 1, one name comes back and
    // no error.
    EXPECT_EQ(r.subclaves(Raiz::UsuarioActual, base, 1)->size(), 1u);
    auto nada = r.subclaves(Raiz::UsuarioActual, base + "\\Nada", 10);
    ASSERT_FALSE(nada);
    EXPECT_TRUE(nada.error().no_encontrado());

    auto valores = r.valores(Raiz::UsuarioActual, base);
    ASSERT_TRUE(valores);
    std::map<std::string, ValorRegistro> vistos(valores->begin(), valores->end());
    // Three, not four: Raro is missing. The size is checked before the lookups below, since
    // operator[] would insert an absent name.
    EXPECT_EQ(vistos.size(), 3u);
    EXPECT_EQ(vistos["Texto"], ValorRegistro::sz("año"));
    EXPECT_EQ(vistos["Numero"], ValorRegistro::dword(0x8A150014u));
    EXPECT_EQ(vistos["Lista"], ValorRegistro::multi_sz({"a", "b"}));
    EXPECT_FALSE(r.valores(Raiz::UsuarioActual, base + "\\Nada"));
    RegDeleteTreeW(HKEY_CURRENT_USER, plataforma::a_utf16(base).c_str());
}

TEST_F(PuertasWindows, AccesoEscritoSeResuelve) {
    const std::string destino = plataforma::a_windows(ayudante);
    const fs::path lnk = dir / "Ayudante.lnk";
    // Binary mode matters: text mode would turn each 0x0A byte of the link into two bytes and
    // spoil it.
    std::ofstream(lnk, std::ios::binary) << plataforma::acceso_binario(destino);
    EXPECT_EQ(plataforma::destino_acceso(lnk), destino);
    // The shell's own link object reads the arguments a launcher's shortcut passes.
    const fs::path lanzador = dir / "Lanzador.lnk";
    std::ofstream(lanzador, std::ios::binary) << plataforma::acceso_binario(destino, "--processStart \"Discord.exe\"");
    EXPECT_EQ(plataforma::leer_acceso(lanzador), (plataforma::Acceso{destino, "--processStart \"Discord.exe\""}));
    EXPECT_EQ(plataforma::leer_acceso(lnk), (plataforma::Acceso{destino, ""}));
    std::ofstream(dir / "roto.lnk", std::ios::binary) << "no soy un acceso";
    EXPECT_EQ(plataforma::destino_acceso(dir / "roto.lnk"), std::nullopt);
    EXPECT_EQ(plataforma::destino_acceso(dir / "no-existe.lnk"), std::nullopt);
}

// What console tools write is read in the OEM code page Windows gives a
// child's console, a leading byte-order mark dropped.
TEST_F(PuertasWindows, TextoDeConsolaEnLaPaginaOem) {
    EXPECT_EQ(plataforma::pagina_consola(), GetOEMCP());
    const std::wstring ancho = L"Econ\u00f3mico \u00d1 caf\u00e9";
    // The first call, with no buffer, returns the size needed. The length is passed explicitly, so
    // no terminator is counted or written.
    const int n = WideCharToMultiByte(GetOEMCP(), 0, ancho.data(), static_cast<int>(ancho.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(GetOEMCP(), 0, ancho.data(), static_cast<int>(ancho.size()), bytes.data(), n, nullptr, nullptr);
    EXPECT_EQ(plataforma::texto_de_consola(bytes), "Económico Ñ café");
    EXPECT_EQ(plataforma::texto_de_consola("\xEF\xBB\xBF" "plan"), "plan");
}

TEST_F(PuertasWindows, UnidadesDuenosProcesosYVentanas) {
    auto letras = plataforma::unidades_fijas();
    EXPECT_NE(std::find(letras.begin(), letras.end(), 'C'), letras.end());
    EXPECT_TRUE(plataforma::de_dueno_confiable(dir));
    EXPECT_FALSE(plataforma::de_dueno_confiable(dir / "no-existe"));

    bool visto = false;
    // The test looks for itself in the list, the one process whose path and name it knows for
    // sure.
    for (const auto& p : plataforma::procesos_con_ruta())
        if (p.pid == GetCurrentProcessId()) {
            visto = true;
            EXPECT_EQ(fs::path(plataforma::a_local(p.ruta)), propio());
            EXPECT_EQ(p.nombre, plataforma::a_windows(propio().filename()));
        }
    EXPECT_TRUE(visto);
    (void)plataforma::ventanas();
    EXPECT_FALSE(plataforma::minimizar_ventana(0));
}

TEST_F(PuertasWindows, TerminarUnProcesoQueCorre) {
    // The helper is killed once it runs its own code (it has made its file):
    // killed while Wine is still creating it, the start itself fails.
    const fs::path listo = dir / "listo";
    auto o = orden();
    o.entorno_extra = {{"DAVID_AYUDANTE_ESPERA", "30000"}, {"DAVID_AYUDANTE_LISTO", plataforma::a_windows(listo)}};
    // ejecutar blocks until the child ends, so it runs on another thread. That thread reads o by
    // reference; o is declared first and so outlives the future, whose destructor waits for the
    // thread if an assertion leaves early.
    auto corriendo = std::async(std::launch::async, [&] { return plataforma::ejecutar(o); });
    std::optional<std::uint32_t> pid;
    // Watchdog only: the helper makes its file at once.
    const auto limite = std::chrono::steady_clock::now() + 60s;
    while (!pid && std::chrono::steady_clock::now() < limite) {
        if (fs::exists(listo))
            for (const auto& p : plataforma::procesos_con_ruta())
                if (fs::path(plataforma::a_local(p.ruta)) == ayudante) pid = p.pid;
        if (!pid) std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(pid);
    EXPECT_TRUE(plataforma::terminar_proceso(*pid));
    // Ten seconds is less than the order's 20s limit, so being ready by now means the kill ended
    // the child, not the timeout.
    ASSERT_EQ(corriendo.wait_for(10s), std::future_status::ready);
    auto r = corriendo.get();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->codigo, 1);
    EXPECT_FALSE(r->vencido);
    EXPECT_FALSE(plataforma::terminar_proceso(0));
}

TEST_F(PuertasWindows, ShellYElevacion) {
    // ShellExecute's convention: values above 32 mean success, and 2 is file not found.
    EXPECT_EQ(plataforma::abrir_con_shell(plataforma::a_windows(dir / "no-existe.exe"), std::nullopt), 2);
    EXPECT_GT(plataforma::abrir_con_shell(plataforma::a_windows(ayudante), plataforma::a_windows(dir)), 32);

    // The elevated call below takes no environment, so the variable is set on the test process
    // itself for as long as this object lives.
    prueba::VariableEntorno codigo("DAVID_AYUDANTE_CODIGO", "8A150014");
    auto r = plataforma::ejecutar_elevado(ayudante, {"a b", ""}, 20s);
    ASSERT_TRUE(r) << r.error().texto;
    EXPECT_EQ(*r, static_cast<std::int32_t>(0x8A150014u));
}
