// The agent's Windows reads over a small Windows: PowerShell and powercfg are
// fake tools that log their argument lists and answer what each test
// scripts; the registry is the root's store.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agente/pc/ayudantes.hpp"
#include "agente/pc/lecturas_guiones.hpp"
#include "agente/pc/mirar.hpp"
#include "plataforma/registro.hpp"
#include "soporte/raiz_windows.hpp"

namespace unidad_agente_pc_lecturas_test {

namespace {

using agente::pc::mirar;
using agente::pc::mirar_con_permiso;
using plataforma::Raiz;
using plataforma::ValorRegistro;

// Makes PowerShell write its output as UTF-8, without which accented letters would arrive in the
// console's code page.
constexpr const char* kPrefijo = "[Console]::OutputEncoding = [System.Text.Encoding]::UTF8; ";

// Each test starts with an empty registry and both tools installed. A test that sets no answers
// can still check that neither tool was run.
class LecturasPc : public ::testing::Test {
protected:
    void SetUp() override {
        // PowerShell lives below System32, where Windows puts it.
        raiz.instalar_herramienta((raiz.ruta() / "Windows/System32/WindowsPowerShell/v1.0/powershell.exe").string());
        raiz.instalar_herramienta("powercfg.exe");
    }

    std::vector<prueba::Llamada> llamadas() const { return raiz.llamadas(); }

    // An ASSERT here ends just this helper and not the test that called it, though the failure is
    // still recorded. It may be called again for a key that exists, as several tests do.
    void dword(Raiz r, std::string_view clave, std::string_view nombre, std::uint32_t valor) {
        auto reg = raiz.registro();
        ASSERT_TRUE(reg.crear_clave(r, clave).ok());
        ASSERT_TRUE(reg.escribir(r, clave, nombre, ValorRegistro::dword(valor)).ok());
    }

    prueba::RaizWindows raiz;
};

TEST_F(LecturasPc, CadaGuionVaAPowerShellConSusArgumentos) {
    struct Caso {
        const char* que;
        // Picks the operation: mirar_con_permiso when true, mirar when false. The two have
        // separate tables of names.
        bool con_permiso;
    };
    const Caso casos[] = {
        {"resumen", false},        {"procesos", false},    {"disco", false},      {"crasheos", false},
        {"audio", false},          {"procesos_todos", true}, {"hardware", true},  {"red", true},
        {"servicios", true},       {"registro_obs", true}, {"errores_windows", true}, {"arranque", true},
        {"camaras", true},
    };
    // One scripted answer serves all thirteen reads, as the last answer is repeated.
    raiz.guion("powershell.exe", {{"línea 1\r\nlínea 2\r\n"}});
    for (const auto& c : casos) {
        const std::string texto = c.con_permiso ? mirar_con_permiso(c.que) : mirar(c.que, "").texto;
        EXPECT_EQ(texto, "línea 1\r\nlínea 2\r\n") << c.que;
    }
    const auto hechas = llamadas();
    // One call for each read, in table order, so that index i below means the same case in both
    // lists. The ASSERT also keeps the loop from indexing past the table.
    ASSERT_EQ(hechas.size(), std::size(casos));
    for (std::size_t i = 0; i < hechas.size(); ++i) {
        const auto guion = agente::pc::guion_de_lectura(casos[i].que);
        ASSERT_TRUE(guion) << casos[i].que;
        EXPECT_EQ(hechas[i].herramienta, "powershell.exe");
        // The whole script travels as a single argument after -Command, with the encoding prefix
        // in front, so no quoting of its lines is needed on our side.
        EXPECT_EQ(hechas[i].argumentos,
                  (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command",
                                            kPrefijo + *guion}))
            << casos[i].que;
        // Numbers and dates in the invariant culture, whatever Windows speaks.
        EXPECT_EQ(guion->rfind("[Threading.Thread]::CurrentThread.CurrentCulture = "
                               "[Globalization.CultureInfo]::InvariantCulture\n",
                               0),
                  0u)
            << casos[i].que;
    }
    // The audio read declares the same microphone type as the volume change.
    EXPECT_NE(agente::pc::guion_de_lectura("audio")->find("[David.Microfono]::Volumen"), std::string::npos);
}

TEST_F(LecturasPc, LasRespuestasSeTapanYSeCortanPorCaracteres) {
    // A user folder never reaches the model, in the output or in an error.
    raiz.guion("powershell.exe", {{"Log en C:\\Users\\Maria Jose\\AppData\\obs.txt\r\n"},
                                  {"", "No existe C:\\Users\\Maria\\x", 1}});
    const std::string salida = mirar("disco", "").texto;
    EXPECT_EQ(salida.find("Maria"), std::string::npos) << salida;
    // The start of the path stays, so the reader still sees that it was a user folder.
    EXPECT_NE(salida.find("C:\\Users\\"), std::string::npos) << salida;
    const std::string error = mirar("resumen", "").texto;
    EXPECT_EQ(error.rfind("No pude leerlo: No existe C:\\Users\\", 0), 0u) << error;
    EXPECT_EQ(error.find("Maria"), std::string::npos) << error;

    // Two-byte letters: the limits count characters, not bytes.
    std::string larga;
    // Each ñ takes two bytes in UTF-8, which makes 20000 bytes for 10000 letters.
    for (int i = 0; i < 10000; ++i) larga += "ñ";
    raiz.guion("powershell.exe", {{larga}});
    // The limit is 4000 characters for mirar and 8000 for mirar_con_permiso, hence 8000 and 16000
    // bytes. A cut by bytes would return half as much and could split a letter in two.
    EXPECT_EQ(mirar("crasheos", "").texto, larga.substr(0, 4000 * 2));
    EXPECT_EQ(mirar_con_permiso("registro_obs"), larga.substr(0, 8000 * 2));
}

TEST_F(LecturasPc, UnFalloDePowerShellEsNoPudeLeerlo) {
    // With a non-zero exit code the output and the error text are joined by a space, output first.
    // When both are empty the prefix stands alone.
    raiz.guion("powershell.exe", {{"parcial", "Get-CimInstance : Acceso denegado", 1}, {"", "", 1}});
    EXPECT_EQ(mirar_con_permiso("hardware"), "No pude leerlo: parcial Get-CimInstance : Acceso denegado");
    EXPECT_EQ(mirar("procesos", "").texto, "No pude leerlo: ");
}

TEST_F(LecturasPc, SinPowerShellDiceQueNoPudoLanzarlo) {
    // SetUp installed it, so removing the file leaves everything else as in the other tests.
    std::filesystem::remove(raiz.ruta() / "Windows/System32/WindowsPowerShell/v1.0/powershell.exe");
    // Not being able to start PowerShell has its own wording, apart from a script that ran and
    // failed. The detail after this prefix is not compared.
    EXPECT_EQ(mirar("audio", "").texto.rfind("No pude leerlo: no pude lanzar PowerShell", 0), 0u);
}

TEST_F(LecturasPc, EnergiaEsPowercfgList) {
    // This read goes straight to powercfg and its text comes back as printed, line ending
    // included.
    raiz.guion("powercfg.exe", {{"GUID del plan de energía: 381b4222-f694-41f0-9685-ff5bb260df2e  (Equilibrado) *\r\n"}});
    EXPECT_EQ(mirar("energia", "").texto,
              "GUID del plan de energía: 381b4222-f694-41f0-9685-ff5bb260df2e  (Equilibrado) *\r\n");
    const auto hechas = llamadas();
    ASSERT_EQ(hechas.size(), 1u);
    EXPECT_EQ(hechas[0].herramienta, "powercfg.exe");
    EXPECT_EQ(hechas[0].argumentos, std::vector<std::string>{"/list"});
}

TEST_F(LecturasPc, AjustesDeJuegoDelRegistro) {
    constexpr std::string_view kDvr = "Software\\Microsoft\\Windows\\CurrentVersion\\GameDVR";
    // Nothing set: every line says what Windows does by default.
    EXPECT_EQ(mirar("ajustes_juego", "").texto,
              "Modo juego: activado (por defecto)\nGrabación de Xbox en segundo plano: sin configurar (Windows la trae "
              "activada)\nNotificaciones: activadas (por defecto)\nProgramación de GPU acelerada: por defecto del "
              "controlador");

    // Other lines read real values; none of the three recording values exists.
    dword(Raiz::UsuarioActual, "Software\\Microsoft\\GameBar", "AutoGameModeEnabled", 0);
    dword(Raiz::UsuarioActual, "Software\\Microsoft\\Windows\\CurrentVersion\\PushNotifications", "ToastEnabled", 0);
    // 2 means the GPU scheduling is on and 1, written further down, means off. It is not a 0 or 1
    // switch like the others.
    dword(Raiz::Maquina, "SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers", "HwSchMode", 2);
    EXPECT_EQ(mirar("ajustes_juego", "").texto,
              "Modo juego: desactivado\nGrabación de Xbox en segundo plano: sin configurar (Windows la trae "
              "activada)\nNotificaciones: silenciadas\nProgramación de GPU acelerada: activada");

    // Recording: any value present and not 0 is on; all present ones 0, off.
    dword(Raiz::UsuarioActual, "System\\GameConfigStore", "GameDVR_Enabled", 0);
    dword(Raiz::UsuarioActual, kDvr, "HistoricalCaptureEnabled", 0);
    dword(Raiz::Maquina, "SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers", "HwSchMode", 1);
    EXPECT_EQ(mirar("ajustes_juego", "").texto,
              "Modo juego: desactivado\nGrabación de Xbox en segundo plano: desactivada\nNotificaciones: "
              "silenciadas\nProgramación de GPU acelerada: desactivada");
    // A single 1 outweighs the two zeros from before.
    dword(Raiz::UsuarioActual, kDvr, "AppCaptureEnabled", 1);
    // Any value other than 0 counts as on, not just 1.
    dword(Raiz::UsuarioActual, "Software\\Microsoft\\GameBar", "AutoGameModeEnabled", 5);
    EXPECT_EQ(mirar("ajustes_juego", "").texto,
              "Modo juego: activado\nGrabación de Xbox en segundo plano: activada\nNotificaciones: "
              "silenciadas\nProgramación de GPU acelerada: desactivada");
    // These settings come from the registry alone and no tool is started for them.
    EXPECT_TRUE(llamadas().empty());
}

TEST_F(LecturasPc, ProgramasDeInicio) {
    // With no Run keys at all the answer is an empty text, not an error.
    EXPECT_EQ(mirar("inicio", "").texto, "");
    auto reg = raiz.registro();
    const std::string kAprobados(agente::pc::kClaveAprobados);
    for (auto r : {Raiz::UsuarioActual, Raiz::Maquina}) {
        ASSERT_TRUE(reg.crear_clave(r, plataforma::kClaveRun).ok());
        ASSERT_TRUE(reg.crear_clave(r, kAprobados).ok());
    }
    ASSERT_TRUE(reg.escribir(Raiz::UsuarioActual, plataforma::kClaveRun, "Discord", ValorRegistro::sz("d.exe")).ok());
    ASSERT_TRUE(reg.escribir(Raiz::UsuarioActual, plataforma::kClaveRun, "Spotify", ValorRegistro::sz("s.exe")).ok());
    // Four bytes are enough for a record, since the first one decides. Discord and Steam have none
    // and so count as on.
    ASSERT_TRUE(reg.escribir(Raiz::UsuarioActual, kAprobados, "Spotify",
                             ValorRegistro::binario(std::string("\x03\0\0\0", 4)))
                    .ok());
    ASSERT_TRUE(reg.escribir(Raiz::Maquina, plataforma::kClaveRun, "Steam", ValorRegistro::sz("steam.exe")).ok());
    // The user's programs come first, and the machine's carry the note about permission. Lines are
    // joined by a line break, with none after the last.
    EXPECT_EQ(mirar("inicio", "").texto,
              "- Discord: activado\n- Spotify: desactivado\n- Steam: activado (de todos los usuarios: pide permiso de "
              "Windows)");
}

TEST_F(LecturasPc, NombresFueraDeLaTabla) {
    // The names mirar accepts, which it lists when asked for another. mirar_con_permiso gives a
    // shorter answer without a list.
    const std::string lista =
        "Puedo mirar: resumen, juego, energia, inicio, ajustes_juego, procesos, disco, crasheos, audio, programas, "
        "buscar_programa";
    // Names are compared exactly, and each operation has its own table.
    EXPECT_EQ(mirar("Resumen", "").texto, "No sé mirar «Resumen». " + lista);
    // `red` exists, but only with permission, and mirar treats it like any unknown name. `resumen`
    // below is the reverse case.
    EXPECT_EQ(mirar("red", "").texto, "No sé mirar «red». " + lista);
    EXPECT_EQ(mirar_con_permiso("resumen"), "No hay ninguna lectura «resumen».");
    EXPECT_EQ(mirar_con_permiso("Red"), "No hay ninguna lectura «Red».");
    // An unknown name is turned down before any tool is started.
    EXPECT_TRUE(llamadas().empty());
}

}  // namespace

}  // namespace unidad_agente_pc_lecturas_test
