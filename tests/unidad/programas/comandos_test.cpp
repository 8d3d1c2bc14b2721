// The PC tab's commands and the action chat's PC rows on a small Windows of
// fake tools: a winget search feeds the ids an install may name, opening
// Windows Update writes no history line, a program found through its Start
// Menu shortcut is opened for real and seen running, and the chat's winget
// read answers its rows without OBS.

#include <gtest/gtest.h>

#include "chat/comandos.hpp"
#include "fakes/winget/salida_winget.hpp"
#include "lib/despacho.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/estado.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "plataforma/procesos.hpp"
#include "programas/comandos.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/tarea.hpp"
#include "soporte/raiz_windows.hpp"

namespace unidad_programas_comandos_test {

using Json = nlohmann::json;

namespace {

// Exit code the scripted winget gives along with its "no results" text in the last test. A real
// search without matches ends with a failing code, so the fake supplies both the text and the
// code.
constexpr std::uint32_t kNoEncontrado = 0x8A150014;

// Commands are looked up by name in one table and share one lib::Estados, so an id found by a
// search call is still known when a later call in the same test asks to install it. GoogleTest
// builds a new fixture per test, so nothing carries over between tests.
class ComandosPc : public unidad::CarpetaTemporal {
protected:
    lib::Tabla tabla;
    lib::Estados estados;

    // The base SetUp has to come first, because the variables below take their value from dir.
    // With both names pointing at the temporary folder, the history these tests count starts
    // empty.
    void SetUp() override {
        CarpetaTemporal::SetUp();
        prueba::asegurar_aplicacion();
        fijar_entorno("APPDATA", dir.string());
        fijar_entorno("XDG_DATA_HOME", dir.string());
        programas::registrar(tabla);
        chat::registrar(tabla, estados);
        (void)estados.de<obs::EstadoObs>();
    }

    // An asynchronous command that answers a value.
    Json llamar(const std::string& comando, Json args) {
        // The path of a real call is followed: look the command up, check its arguments against
        // what it declares, then run it with the shared states.
        const auto* c = tabla.buscar(comando);
        EXPECT_NE(c, nullptr) << comando;
        auto leidos = lib::leer_argumentos(*c, lib::Peticion{comando, args});
        EXPECT_TRUE(leidos.ok());
        // Drives the asynchronous command to its end before returning. A failed command is
        // recorded as a test failure and comes back as a null Json.
        auto r = prueba::correr(c->asincrono(lib::Llamada{comando, *leidos, &estados}));
        EXPECT_TRUE(r.ok());
        return r.ok() ? Json(*r) : Json();
    }

    // A synchronous command as the dispatcher runs it: the answer, or the
    // refusal's text.
    lib::Respuesta sincrono(const std::string& comando, Json args = Json::object()) {
        const auto* c = tabla.buscar(comando);
        EXPECT_NE(c, nullptr) << comando;
        auto leidos = lib::leer_argumentos(*c, lib::Peticion{comando, args});
        EXPECT_TRUE(leidos.ok());
        // Returned without checking ok(), because some callers expect a refusal and compare its
        // text.
        return c->sincrono(lib::Llamada{comando, *leidos, &estados});
    }

    // If the backup folder cannot be resolved, the history reads as empty.
    std::vector<obs::acciones::historial::EntradaHistorial> historial() {
        auto c = obs::respaldo::carpeta_respaldos();
        return c.ok() ? obs::acciones::historial::leer(*c) : decltype(historial()){};
    }

    prueba::RaizWindows raiz;
};

TEST_F(ComandosPc, SoloSeInstalaUnIdQueDioUnaBusqueda) {
    raiz.instalar_herramienta("winget.exe");
    prueba::winget::Tabla t;
    t.filas = {{"OBS Studio", "OBSProject.OBSStudio", "31.0.3", "", ""}};
    // Two answers serve three winget calls: the search takes the first, and the empty one with
    // exit code 0 stands for both the listing and the install.
    raiz.guion("winget.exe", {{prueba::winget::busqueda(t), "", 0, 0}, {"", "", 0, 0}});

    // Not searched yet: refused before winget runs.
    auto antes = sincrono("sistema_instalar_programa", {{"id", "OBSProject.OBSStudio"}});
    ASSERT_FALSE(antes.ok());
    EXPECT_EQ(antes.error(), "Ese programa no salió en ninguna búsqueda de winget: búscalo primero y elige uno de la lista.");
    EXPECT_TRUE(raiz.llamadas().empty());

    auto busqueda = sincrono("sistema_buscar_programa", {{"programa", " obs "}});
    ASSERT_TRUE(busqueda.ok());
    ASSERT_NE(busqueda.escrita(), nullptr);
    // Compared as text, so the order of the keys counts as well as their values.
    EXPECT_EQ(busqueda.escrita()->dump(),
              R"({"encontrados":[{"nombre":"OBS Studio","id":"OBSProject.OBSStudio","version":"31.0.3","origen":""}]})");

    auto instalado = sincrono("sistema_instalar_programa", {{"id", "OBSProject.OBSStudio"}});
    ASSERT_TRUE(instalado.ok()) << instalado.error();
    EXPECT_EQ((*instalado)["accion"], "sistema.instalar_programa");
    EXPECT_EQ((*instalado)["despues"], "Listo");
    // What was installed is asked first (winget would turn the install into
    // an upgrade).
    const auto llamadas = raiz.llamadas();
    // Search, list and install. The refused install at the start added no call, so index 0 is the
    // search.
    ASSERT_EQ(llamadas.size(), 3u);
    EXPECT_EQ(llamadas[1].argumentos[0], "list");
    // The whole vector is compared in order. The exact id and fixed source keep winget from
    // picking a similar package, and the last flags keep it from stopping at a prompt nobody would
    // answer.
    EXPECT_EQ(llamadas[2].argumentos,
              (std::vector<std::string>{"install", "--exact", "--id", "OBSProject.OBSStudio", "--source", "winget", "--silent",
                                        "--accept-package-agreements", "--accept-source-agreements",
                                        "--disable-interactivity"}));
    // One line for three commands: neither the refused install nor the search is recorded.
    const auto lineas = historial();
    ASSERT_EQ(lineas.size(), 1u);
    EXPECT_EQ(lineas[0].agente, "base");
}

TEST_F(ComandosPc, WindowsUpdateSeAbreSinLineaEnElHistorial) {
    auto r = sincrono("sistema_abrir_windows_update");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ((*r)["antes"], "");
    EXPECT_EQ((*r)["reversible"], true);
    EXPECT_TRUE(historial().empty());
    // The fake root writes what the shell was asked to open into this log, so the address can be
    // checked without a settings screen.
    auto log = lib::leer_archivo(raiz.ruta() / "shell-abierto.log", 4096);
    ASSERT_TRUE(log.ok());
    EXPECT_NE(log->find("ms-settings:windowsupdate"), std::string::npos);
}

TEST_F(ComandosPc, ElChatAbreUnProgramaDeVerdadSinObs) {
    // Discovery builds the shared Start Menu folder from ProgramData, so this value has to be the
    // beginning of the shortcut's path below.
    prueba::VariableEntorno datos("ProgramData", std::string("C:\\ProgramData"));
    const std::string exe = "C:\\Program Files\\Mini\\mini.exe";
    raiz.instalar_herramienta(exe);
    // It stays open long enough to be seen.
    raiz.guion("mini.exe", {{"", "", 0, 4000}});
    // The program takes its name from the shortcut's file name: Mini.lnk is listed as Mini, which
    // the spoken "mini" matches once case is folded.
    raiz.acceso("C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Mini.lnk", exe);

    Json r = llamar("david_ejecutar", {{"accion", "sistema.abrir_programa"}, {"argumentos", {{"programa", "mini"}}}});
    ASSERT_EQ(r["tipo"], "hecho") << r.dump();
    EXPECT_EQ(r["recibo"]["despues"], "Mini abierto");
    EXPECT_EQ(r["recibo"]["verificado"], true);
    EXPECT_EQ(historial().size(), 1u);
    // Looks for the real process by its image path, then ends it so that it does not stay open for
    // the rest of its four seconds.
    bool visto = false;
    for (const auto& p : plataforma::procesos_con_ruta()) {
        if (p.ruta == exe) {
            visto = true;
            plataforma::terminar_proceso(p.pid);
        }
    }
    EXPECT_TRUE(visto);

    // An unknown program is an ordinary answer of type "fallo" with its reason, not a command
    // error, so the ok() check inside llamar still holds.
    Json ya = llamar("david_ejecutar", {{"accion", "sistema.abrir_programa"}, {"argumentos", {{"programa", "zzz"}}}});
    EXPECT_EQ(ya["tipo"], "fallo");
    EXPECT_TRUE(ya["motivo"].get<std::string>().starts_with("No encuentro ningún programa que se llame «zzz»"));
}

TEST_F(ComandosPc, LaLecturaDeWingetDelChatNoNecesitaObs) {
    raiz.instalar_herramienta("winget.exe");
    prueba::winget::Tabla t;
    t.filas = {{"Discord", "Discord.Discord", "1.0.9", "", ""}};
    raiz.guion("winget.exe", {{prueba::winget::busqueda(t), "", 0, 0},
                              {prueba::winget::sin_resultados(prueba::winget::Idioma::es), "", kNoEncontrado, 0}});
    Json r = llamar("david_leer", {{"accion", "sistema.buscar_programa"}, {"argumentos", {{"programa", " discord "}}}});
    // The query comes back with its spaces, exactly as it was received.
    EXPECT_EQ(r, (Json{{"tipo", "programas"},
                       {"consulta", " discord "},
                       {"encontrados", {{{"nombre", "Discord"}, {"id", "Discord.Discord"}, {"version", "1.0.9"}, {"origen", ""}}}}}));
    // The second search takes the second scripted answer, where the "no results" text comes with a
    // failing exit code.
    Json nada = llamar("david_leer", {{"accion", "sistema.buscar_programa"}, {"argumentos", {{"programa", "xyz"}}}});
    EXPECT_EQ(nada["tipo"], "fallo");
    EXPECT_TRUE(nada["motivo"].get<std::string>().starts_with("No encontré ese programa en winget.")) << nada.dump();
}

}  // namespace

}  // namespace unidad_programas_comandos_test
