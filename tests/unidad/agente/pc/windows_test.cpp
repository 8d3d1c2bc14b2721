// The PC helpers running Windows' own programs (fake ones under the tests'
// Windows root) and reading its registry, as the program does.

#include <gtest/gtest.h>

#include <filesystem>

#include "agente/pc/acciones.hpp"
#include "agente/pc/ayudantes.hpp"
#include "soporte/raiz_windows.hpp"

namespace unidad_agente_pc_windows_test {

namespace {

using namespace agente::pc;
using Textos = std::vector<std::string>;
namespace fs = std::filesystem;

// A fake tool moved to where Windows keeps the real one, below its folder.
fs::path instalar_en(prueba::RaizWindows& raiz, std::string_view nombre, const fs::path& debajo_de_windows) {
    // Given a bare name, the root puts the tool in System32, so programs that live elsewhere have
    // to be moved from there.
    const fs::path puesta = raiz.instalar_herramienta(nombre);
    // An empty folder adds only a separator, so explorer.exe lands directly in Windows; with
    // System32/WindowsPowerShell/v1.0 the same line gives PowerShell's deeper path.
    const fs::path destino = raiz.ruta() / "Windows" / debajo_de_windows / std::string(nombre);
    // A rename does not create missing folders, so the parent has to exist first.
    fs::create_directories(destino.parent_path());
    fs::rename(puesta, destino);
    return destino;
}

TEST(PcEnWindows, ProgramasDeLaCarpetaDeWindows) {
    prueba::RaizWindows raiz;
    raiz.instalar_herramienta("powercfg.exe");
    const auto explorer = instalar_en(raiz, "explorer.exe", "");
    const auto ps = instalar_en(raiz, "powershell.exe", fs::path("System32") / "WindowsPowerShell" / "v1.0");
    EXPECT_EQ(ruta_de_programa("powercfg"), raiz.ruta() / "Windows" / "System32" / "powercfg.exe");
    // Case and the .exe ending make no difference to the lookup: this form and the bare "powercfg"
    // both give the same lower-case path.
    EXPECT_EQ(ruta_de_programa("POWERCFG.EXE"), raiz.ruta() / "Windows" / "System32" / "powercfg.exe");
    EXPECT_EQ(ruta_de_programa("explorer.exe"), explorer);
    EXPECT_EQ(ruta_de_programa("powershell"), ps);
    EXPECT_EQ(ruta_de_programa("control.exe"), std::nullopt);  // not installed here
    // Never from the current folder.
    const auto antes = fs::current_path();
    fs::current_path(raiz.ruta() / "Windows" / "System32");
    EXPECT_EQ(ruta_de_programa("explorer.exe"), explorer);
    // The current folder belongs to the whole process and the test's lies under its temporary
    // root, so later tests need the old one back. A failed EXPECT above does not return, so this
    // line still runs.
    fs::current_path(antes);
}

TEST(PcEnWindows, EjecutarOculto) {
    prueba::RaizWindows raiz;
    raiz.instalar_herramienta("powercfg.exe");
    struct Caso {
        prueba::RespuestaHerramienta respuesta;
        bool ok;
        std::string texto;
    };
    // Each row gives the tool's output, error text and exit code, then the expected result. A
    // failure joins both texts without their outer blanks: " Parámetros no válidos. \r\n" and "\n
    // uso: powercfg\n" become one line with a single space between them.
    const Caso casos[] = {
        {{"  salida\r\n", "", 0}, true, "  salida\r\n"},  // untouched on success
        {{"x", "", 1}, false, "x"},
        {{"", "", 1}, false, ""},  // a silent failure
        {{" Parámetros no válidos. \r\n", "\n uso: powercfg\n", 2}, false, "Parámetros no válidos. uso: powercfg"},
        {{"", "solo error\n", 1}, false, "solo error"},
    };
    for (const auto& c : casos) {
        raiz.guion("powercfg.exe", {c.respuesta});
        const auto r = ejecutar_oculto("powercfg", {"/list"});
        ASSERT_EQ(r.ok(), c.ok) << c.texto;
        EXPECT_EQ(r.ok() ? *r : r.error(), c.texto);
    }
    // One that does not end in time is ended, and says so.
    raiz.guion("powercfg.exe", {{"", "", 0, 20'000}});
    // The fake would answer after 20,000 ms, well past the 1 s limit passed here, and the message
    // quotes that limit.
    const auto lento = ejecutar_oculto("powercfg", {"/list"}, std::chrono::seconds(1));
    ASSERT_FALSE(lento.ok());
    EXPECT_EQ(lento.error(), "la herramienta de energía de Windows tardó más de 1 s y no esperé más");
    // taskkill was not installed in this root, so the launch itself fails, and the error describes
    // the tool by its purpose instead of its file name.
    const auto falta = ejecutar_oculto("taskkill", {"/pid", "1"});
    ASSERT_FALSE(falta.ok());
    EXPECT_EQ(falta.error(), "no pude lanzar la herramienta de Windows que cierra programas: no está en la carpeta de Windows");
}

TEST(PcEnWindows, PlanActivo) {
    prueba::RaizWindows raiz;
    raiz.instalar_herramienta("powercfg.exe");
    // The answers are used up in order, one per plan_activo call below: a readable plan, a text
    // without a GUID and a failed run.
    raiz.guion("powercfg.exe",
               {{"GUID del plan de energía: 381b4222-f694-41f0-9685-ff5bb260df2e  (Equilibrado)\r\n", "", 0},
                {"Sin plan\r\n", "", 0},
                {"", "Acceso denegado.", 5}});
    const auto plan = plan_activo();
    ASSERT_TRUE(plan.ok()) << plan.error();
    // Only the GUID is taken; the localised label before it and the plan's name in brackets are
    // dropped.
    EXPECT_EQ(*plan, "381b4222-f694-41f0-9685-ff5bb260df2e");
    EXPECT_EQ(raiz.llamadas().at(0).argumentos, Textos{"/getactivescheme"});
    // Exit code 0 is not enough: "Sin plan" holds no GUID, so the call still fails, with a message
    // of its own.
    const auto sin = plan_activo();
    ASSERT_FALSE(sin.ok());
    EXPECT_EQ(sin.error(), "no supe leer el plan de energía");
    const auto denegado = plan_activo();
    ASSERT_FALSE(denegado.ok());
    EXPECT_EQ(denegado.error(), "Acceso denegado.");
}

TEST(PcEnWindows, PowerShellConSusArgumentos) {
    prueba::RaizWindows raiz;
    instalar_en(raiz, "powershell.exe", fs::path("System32") / "WindowsPowerShell" / "v1.0");
    raiz.guion("powershell.exe", {{"Micrófono (USB)\r\n", "", 0}});
    const auto r = powershell("Get-PnpDevice -Class AudioEndpoint | Select -Expand FriendlyName");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(*r, "Micrófono (USB)\r\n");
    const auto llamadas = raiz.llamadas();
    ASSERT_EQ(llamadas.size(), 1u);
    // The whole script travels as one argument after -Command, pipes included. The prefix switches
    // the console output to UTF-8 before the script runs, so accented names such as "Micrófono"
    // can be read back as UTF-8.
    EXPECT_EQ(llamadas[0].argumentos,
              (Textos{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command",
                      "[Console]::OutputEncoding = [System.Text.Encoding]::UTF8; Get-PnpDevice -Class AudioEndpoint | "
                      "Select -Expand FriendlyName"}));
}

TEST(PcEnWindows, AbrirAjustesDeVerdad) {
    prueba::RaizWindows raiz;
    raiz.instalar_herramienta("control.exe");
    instalar_en(raiz, "explorer.exe", "");
    raiz.guion("explorer.exe", {{"", "", 1}});  // as the real one does
    Llamadas llamadas;
    // The lambda passes only the program and its arguments, so ejecutar_oculto runs with its
    // default time limit.
    llamadas.oculto = [](std::string_view programa, const Textos& argumentos) {
        return ejecutar_oculto(programa, argumentos);
    };
    const auto clasico = ejecutar("abrir_ajustes", {{"pagina", "sonido_clasico"}}, llamadas);
    ASSERT_TRUE(clasico.ok()) << clasico.error();
    EXPECT_EQ(clasico->texto, "abierta la pantalla de sonido_clasico");
    // explorer.exe exits with 1 and prints nothing, which ejecutar_oculto returns as an error with
    // empty text; the action takes that silent failure as the page having opened.
    const auto juegos = ejecutar("abrir_ajustes", {{"pagina", "juegos"}}, llamadas);
    ASSERT_TRUE(juegos.ok()) << juegos.error();
    EXPECT_EQ(juegos->texto, "abierta la pantalla de juegos");
    const auto llamadas_hechas = raiz.llamadas();
    ASSERT_EQ(llamadas_hechas.size(), 2u);
    EXPECT_EQ(llamadas_hechas[0].herramienta, "control.exe");
    EXPECT_EQ(llamadas_hechas[0].argumentos, Textos{"mmsys.cpl,,1"});
    EXPECT_EQ(llamadas_hechas[1].herramienta, "explorer.exe");
    EXPECT_EQ(llamadas_hechas[1].argumentos, Textos{"ms-settings:gaming-gamemode"});
    // One that says why it failed is a failure.
    raiz.guion("explorer.exe", {{"", "Clase no registrada", 1}});
    // Same exit code as before, but now with a text, and that text alone turns the result into a
    // failure.
    const auto roto = ejecutar("abrir_ajustes", {{"pagina", "camaras"}}, llamadas);
    ASSERT_FALSE(roto.ok());
    EXPECT_EQ(roto.error(), "Clase no registrada");
}

TEST(PcEnWindows, ProgramasDeInicio) {
    prueba::RaizWindows raiz;
    using plataforma::Raiz;
    using plataforma::ValorRegistro;
    auto reg = raiz.registro();
    const std::string run(plataforma::kClaveRun), aprobados(kClaveAprobados);
    for (const auto r : {Raiz::UsuarioActual, Raiz::Maquina}) {
        ASSERT_TRUE(reg.crear_clave(r, run).ok());
        ASSERT_TRUE(reg.crear_clave(r, aprobados).ok());
    }
    // An ASSERT inside a lambda returns only from the lambda: a failed write is recorded with its
    // name, but the test goes on.
    const auto poner = [&](Raiz r, const std::string& clave, const std::string& nombre, const ValorRegistro& v) {
        ASSERT_TRUE(reg.escribir(r, clave, nombre, v).ok()) << nombre;
    };
    poner(Raiz::UsuarioActual, run, "Discord", ValorRegistro::sz("\"C:\\Discord\\Update.exe\" --processStart"));
    // Written before Spotify yet expected after it, because the list follows the store's order by
    // name, not the order of writing.
    poner(Raiz::UsuarioActual, run, "Steam", ValorRegistro::expand_sz("%ProgramFiles%\\Steam\\steam.exe"));
    poner(Raiz::UsuarioActual, run, "Spotify", ValorRegistro::sz("C:\\Spotify.exe"));
    // The explicit length keeps the zero bytes, which would otherwise end the string. The first
    // byte decides: 3 here and 7 further down leave the program disabled, while 2 leaves it
    // enabled. Discord has no approval value at all and counts as enabled.
    poner(Raiz::UsuarioActual, aprobados, "Steam", ValorRegistro::binario(std::string("\x03\0\0\0", 4)));
    poner(Raiz::UsuarioActual, aprobados, "Spotify", ValorRegistro::binario(std::string("\x02\0\0\0", 4)));
    poner(Raiz::Maquina, run, "RtkAudUService", ValorRegistro::sz("C:\\Windows\\System32\\RtkAudUService64.exe"));
    // A value of a single byte is enough to be read as disabled.
    poner(Raiz::Maquina, aprobados, "RtkAudUService", ValorRegistro::binario(std::string("\x07", 1)));
    // An empty command is still listed, and the empty approval value written next leaves it
    // enabled. Machine entries come after all the user's ones and carry true in their last field.
    poner(Raiz::Maquina, run, "Vacio", ValorRegistro::sz(""));
    poner(Raiz::Maquina, aprobados, "Vacio", ValorRegistro::binario(""));
    // In the order the registry gives the values (the store's is by name).
    EXPECT_EQ(programas_de_inicio(), (std::vector<ProgramaInicio>{{"Discord", true, false},
                                                                  {"Spotify", true, false},
                                                                  {"Steam", false, false},
                                                                  {"RtkAudUService", false, true},
                                                                  {"Vacio", true, true}}));
}

TEST(PcEnWindows, InicioSinClaves) {
    prueba::RaizWindows raiz;
    // Whatever the store holds by default, nothing breaks: a missing approval
    // key leaves every program enabled.
    auto reg = raiz.registro();
    // Only the Run key is created here, not the approval key, so "OBS" has to come out enabled by
    // default.
    ASSERT_TRUE(reg.crear_clave(plataforma::Raiz::UsuarioActual, plataforma::kClaveRun).ok());
    ASSERT_TRUE(reg.escribir(plataforma::Raiz::UsuarioActual, plataforma::kClaveRun, "OBS",
                             plataforma::ValorRegistro::sz("obs64.exe"))
                    .ok());
    const auto lista = programas_de_inicio();
    // Calling front() on an empty vector is undefined, so the test stops here if nothing was
    // listed.
    ASSERT_FALSE(lista.empty());
    // Only the first entry is compared, so other entries the store may hold by default do not
    // matter.
    EXPECT_EQ(lista.front(), (ProgramaInicio{"OBS", true, false}));
}

}  // namespace

}  // namespace unidad_agente_pc_windows_test
