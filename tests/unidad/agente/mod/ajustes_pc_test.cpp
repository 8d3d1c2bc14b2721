// The PC tab's Windows settings and start-up programs through their commands,
// on a small Windows of fake tools: the settings read as they stand (and a
// read that fails said in its own row), a change run as a plan of one step
// whose journal's undo puts the setting back, and the actions this tab does
// not do refused before anything runs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "agente/mod/ajustes_pc.hpp"
#include "agente/mod/comandos.hpp"
#include "agente/pc/ayudantes.hpp"
#include "agente/plan/deshacer.hpp"
#include "lib/despacho.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/estado.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "soporte/carpeta_temporal.hpp"
#include "soporte/raiz_windows.hpp"
#include "soporte/tarea.hpp"

namespace unidad_agente_mod_ajustes_pc_test {

namespace {

using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;
using plataforma::Raiz;
using plataforma::ValorRegistro;
using Args = std::vector<std::string>;

// The settings test expects this scheme to come back as `alto_rendimiento`, while a scheme with a
// GUID and name outside Windows' own gets a null `valor`. It goes into both fake powercfg answers,
// so the USB query is about the same scheme that was read as active.
constexpr const char* ALTO = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";
constexpr const char* SUB_USB = "2a737441-1930-4402-8d77-b2bebba308a3";
constexpr const char* USB = "48e6b7a6-50f5-4782-a5d4-53bb8f07e226";
constexpr const char* MODO_RUTA = "Software\\Microsoft\\GameBar";
constexpr const char* MODO = "AutoGameModeEnabled";

// The answer of `/getactivescheme` as a Spanish Windows prints it: GUID first, then the name in
// parentheses, then CRLF. Since the label is not in English, a parser that looked for English
// words would fail in these tests.
std::string activo(const std::string& guid, const std::string& nombre) {
    return "GUID del plan de energía: " + guid + "  (" + nombre + ")\r\n";
}

// Three GUIDs and two "possible value" lines come before the numbers that matter, so a parser that
// takes the first number it meets would read 000. The current values are the last two lines, mains
// first and battery second: "0x00000001" and "0x00000000" must read as on with the charger and off
// on battery.
std::string consulta_usb(const char* ac, const char* dc) {
    return std::string("GUID del plan de energía: ") + ALTO + "  (Alto rendimiento)\r\n  GUID del subgrupo: " + SUB_USB +
           "  (Configuración de USB)\r\n    GUID de configuración de energía: " + USB +
           "\r\n      Índice de valores posibles: 000\r\n      Índice de valores posibles: 001\r\n"
           "    Índice de configuración de corriente alterna actual: " + ac +
           "\r\n    Índice de configuración de corriente continua actual: " + dc + "\r\n";
}

// Builds one expected row. The JSON keeps insertion order and the test compares the written text,
// so the order of these assignments is part of what is checked. A row that is not on or off passes
// null for `activado` and puts its reading in `valor`.
OJson fila(const char* accion, const char* titulo, const char* estado, OJson activado, OJson valor = nullptr,
           bool admin = false) {
    OJson o;
    o["accion"] = accion;
    o["titulo"] = titulo;
    o["estado"] = estado;
    o["activado"] = std::move(activado);
    o["valor"] = std::move(valor);
    o["admin"] = admin;
    return o;
}

// gtest builds a new fixture for each test, so the command table, the states and the fake Windows
// start afresh. Tests script the tools' answers and registry values first, then go in through the
// commands, and at the end look at what was called and what was written.
class AjustesPc : public unidad::CarpetaTemporal {
protected:
    lib::Tabla tabla;
    lib::Estados estados;
    // Holds the fake registry, the scripted answers of the tools and the log of their calls, which
    // is how a test can prove that nothing ran.
    prueba::RaizWindows raiz;

    // The base must go first, since `dir` is its folder. Both data variables point there before
    // the commands are registered, so code that finds its data folder through either of them stays
    // inside the test's own folder. PowerShell is left out on purpose: a test that wants the mouse
    // and microphone rows read calls `con_powershell`.
    void SetUp() override {
        CarpetaTemporal::SetUp();
        prueba::asegurar_aplicacion();
        fijar_entorno("APPDATA", dir.string());
        fijar_entorno("XDG_DATA_HOME", dir.string());
        agente::mod::registrar(tabla, estados);
        raiz.instalar_herramienta("powercfg.exe");
        raiz.instalar_herramienta("reg.exe");
    }

    void con_powershell() {
        // PowerShell lives below System32, in its own folder.
        const auto ps = raiz.instalar_herramienta("powershell.exe");
        const auto carpeta = raiz.ruta() / "Windows" / "System32" / "WindowsPowerShell" / "v1.0";
        // A rename does not create missing parent folders, so they have to exist before the tool
        // is moved.
        std::filesystem::create_directories(carpeta);
        std::filesystem::rename(ps, carpeta / "powershell.exe");
    }

    // Creates the key before the value. An ASSERT in here ends only this helper, not the test that
    // called it; the test goes on with the failure recorded.
    void dword(Raiz hive, const std::string& ruta, const std::string& nombre, std::uint32_t v) {
        auto reg = raiz.registro();
        ASSERT_TRUE(reg.crear_clave(hive, ruta));
        ASSERT_TRUE(reg.escribir(hive, ruta, nombre, ValorRegistro::dword(v)));
    }

    // Runs a command that takes no arguments, through the same table lookup and argument reading
    // as a real request. gtest's ASSERT macros need a function that returns void, so the checks
    // here are EXPECTs. The `en_carril` check holds for each command read this way, because they
    // wait for other programs to end.
    lib::Respuesta sincrono(const std::string& comando) {
        const auto* c = tabla.buscar(comando);
        EXPECT_NE(c, nullptr) << comando;
        auto leidos = lib::leer_argumentos(*c, lib::Peticion{comando, Json::object()});
        EXPECT_TRUE(leidos.ok());
        EXPECT_TRUE(c->en_carril) << comando << " waits on Windows' tools";
        return c->sincrono(lib::Llamada{comando, *leidos, &estados});
    }

    // Gives the exact text the command wrote, so a comparison also fixes key order and null
    // members. A failed command, or one that answered without written text, gives an empty string,
    // which matches none of the expected rows.
    std::string escrita(const std::string& comando) {
        auto r = sincrono(comando);
        EXPECT_TRUE(r.ok());
        return r.ok() && r.escrita() ? r.escrita()->dump() : std::string();
    }

    // Sends any action through the one change command and waits for its coroutine to end. Reading
    // the arguments must succeed even for actions that are refused later: the refusal belongs to
    // the command, not to the argument reader.
    lib::Respuesta cambiar(const std::string& accion, Json argumentos) {
        const std::string comando = "sistema_cambiar_ajuste";
        const auto* c = tabla.buscar(comando);
        EXPECT_NE(c, nullptr);
        auto leidos = lib::leer_argumentos(*c, lib::Peticion{comando, {{"accion", accion}, {"argumentos", argumentos}}});
        EXPECT_TRUE(leidos.ok());
        return prueba::correr(c->asincrono(lib::Llamada{comando, *leidos, &estados}));
    }

    // Takes the journal name that a change returned in `deshacer`. The null pointer stands where
    // the OBS connection would go, so these undos have to work without one.
    lib::Resultado<obs::respaldo::ResultadoRestauracion> deshacer(const std::string& archivo) {
        return prueba::correr(agente::plan::deshacer_plan(nullptr, archivo));
    }

    // Gives the argument lists of one tool in the order of the log, so a test can check both how
    // often it ran and with what.
    std::vector<Args> llamadas(std::string_view herramienta) const {
        std::vector<Args> v;
        for (const auto& l : raiz.llamadas())
            if (l.herramienta == herramienta) v.push_back(l.argumentos);
        return v;
    }

    // A backup folder that cannot be found reads the same as an empty history: both give an empty
    // list.
    std::vector<obs::acciones::historial::EntradaHistorial> historial() {
        auto c = obs::respaldo::carpeta_respaldos();
        return c.ok() ? obs::acciones::historial::leer(*c) : decltype(historial()){};
    }
};

// One pass over the nine rows with a mix of sources: registry values, one value left unwritten so
// that its default shows, two powercfg answers and one PowerShell run.
TEST_F(AjustesPc, LosAjustesSeLeenComoEstanConPocasLlamadas) {
    con_powershell();
    dword(Raiz::UsuarioActual, MODO_RUTA, MODO, 0);
    // This value is off while the next one is on, and the Xbox recording row must still read
    // `activada`: the background capture is what the row reports.
    dword(Raiz::UsuarioActual, "System\\GameConfigStore", "GameDVR_Enabled", 0);
    dword(Raiz::UsuarioActual, "Software\\Microsoft\\Windows\\CurrentVersion\\GameDVR", "HistoricalCaptureEnabled", 1);
    dword(Raiz::UsuarioActual, "Software\\Microsoft\\Multimedia\\Audio", "UserDuckingPreference", 3);
    // Lives in the machine's hive rather than the user's, and its row is the one expected with
    // `admin` set to true.
    dword(Raiz::Maquina, std::string(agente::pc::kClaveGraficos), "HwSchMode", 2);
    // USB selective suspend hidden, as on many PCs: /q would leave it out.
    raiz.ajuste_oculto(SUB_USB, USB);
    // Answers are handed out in call order, so the active scheme must be asked for before the USB
    // setting. Each one holds the output, the error text, the exit code and a delay.
    raiz.guion("powercfg.exe", {{activo(ALTO, "Alto rendimiento"), "", 0, 0}, {consulta_usb("0x00000001", "0x00000000"), "", 0, 0}});
    // One script prints both readings. Three zeros mean the acceleration is off, and 0.375 is a
    // fraction of full volume, shown as "37.5 %" with 37.5 in `valor`.
    raiz.guion("powershell.exe", {{"raton 0,0,0\r\nmicro 0.375\r\n", "", 0, 0}});

    // Row order is checked too, since the whole array is compared as text. Nothing was written for
    // notifications, hence "activadas (por defecto)" in that row.
    OJson esperado = OJson::array();
    esperado.push_back(fila("modo_juego", "Modo juego", "desactivado", false));
    esperado.push_back(fila("grabacion_xbox", "Grabación de Xbox en segundo plano", "activada", true));
    esperado.push_back(fila("notificaciones", "Notificaciones", "activadas (por defecto)", true));
    esperado.push_back(fila("atenuar_comunicaciones", "Bajar el volumen en las llamadas", "no baja el volumen", false));
    esperado.push_back(fila("gpu_programacion", "Programación de GPU acelerada", "activada", true, nullptr, true));
    esperado.push_back(fila("energia", "Plan de energía", "Alto rendimiento", nullptr, "alto_rendimiento"));
    esperado.push_back(fila("usb_suspension", "Suspensión selectiva de USB",
                            "activada con el cargador, desactivada con batería", true));
    esperado.push_back(fila("raton_aceleracion", "Aceleración del ratón", "desactivada", false));
    esperado.push_back(fila("micro_volumen", "Volumen del micro en Windows", "37.5 %", nullptr, 37.5));
    EXPECT_EQ(escrita("sistema_ajustes"), esperado.dump());

    // The scheme read once, the USB setting of that scheme, and one PowerShell
    // run for the mouse and the microphone that sets nothing.
    EXPECT_EQ(llamadas("powercfg.exe"), (std::vector<Args>{{"/getactivescheme"}, {"/qh", ALTO, SUB_USB, USB}}));
    const auto ps = llamadas("powershell.exe");
    ASSERT_EQ(ps.size(), 1u);
    // The last argument is the script itself. It must hold the reading call, and neither the
    // `SystemParametersInfo(4` call nor an assignment to `Volumen`, so that opening the tab cannot
    // alter the mouse or the microphone.
    EXPECT_NE(ps[0].back().find("SystemParametersInfo(3, 0, $v, 0)"), std::string::npos);
    EXPECT_EQ(ps[0].back().find("SystemParametersInfo(4"), std::string::npos);
    EXPECT_EQ(ps[0].back().find("Volumen ="), std::string::npos);
}

TEST_F(AjustesPc, UnaLecturaQueFallaSeDiceEnSuFilaYLasDemasSiguen) {
    // Nothing in the registry (Windows' defaults), powercfg failing, no
    // PowerShell at all.
    raiz.guion("powercfg.exe", {{"", "Error", 1, 0}});
    auto r = sincrono("sistema_ajustes");
    ASSERT_TRUE(r.ok());
    const Json filas = *r;
    // The command still succeeds and gives its nine rows: a failed read shows up in its own row
    // and takes none of the others away.
    ASSERT_EQ(filas.size(), 9u);
    std::vector<std::string> estados_leidos;
    for (const auto& f : filas) estados_leidos.push_back(f["estado"]);
    // The first five texts come from an empty registry, where a missing value is an answer in
    // itself and not a failure. The other four depend on powercfg or PowerShell and say they could
    // not be read.
    EXPECT_EQ(estados_leidos, (std::vector<std::string>{"activado (por defecto)", "sin configurar (Windows la trae activada)",
                                                        "activadas (por defecto)", "baja el volumen (por defecto)",
                                                        "por defecto del controlador", "No lo pude leer", "No lo pude leer",
                                                        "No lo pude leer", "No lo pude leer"}));
    // Starts at the GPU row, which did not fail: with no value written the driver decides, so
    // neither on nor off can be claimed and `activado` is null there as well.
    for (std::size_t i = 4; i < 9; ++i) {
        EXPECT_TRUE(filas[i]["activado"].is_null()) << i;
        EXPECT_TRUE(filas[i]["valor"].is_null()) << i;
    }

    // A plan that is none of Windows' four (its name, as powercfg writes it
    // in the console's code page, read back whole), a PC without the USB
    // setting, mouse values that make no sense and no default microphone.
    con_powershell();
    // The scheme is read this time, and the USB query ends well but holds no index lines. That
    // must read as "este equipo no lo tiene", a different answer from the failed read above.
    raiz.guion("powercfg.exe", {{activo("5a1b2c3d-0000-4000-8000-00000000abcd", "Económico de Begoña"), "", 0, 0},
                                {"Sin valores", "", 0, 0}});
    // "x" is not a number, so the mouse row fails, while "-" is the script's way to say that there
    // is no microphone. The lines end in a bare line feed here and in CRLF in the test above; both
    // have to be understood.
    raiz.guion("powershell.exe", {{"raton 6,x\nmicro -\n", "", 0, 0}});
    const Json otra = *sincrono("sistema_ajustes");
    EXPECT_EQ(otra[5]["estado"], "Económico de Begoña");
    EXPECT_TRUE(otra[5]["valor"].is_null());
    EXPECT_EQ(otra[6]["estado"], "este equipo no lo tiene");
    EXPECT_EQ(otra[7]["estado"], "No lo pude leer");
    EXPECT_EQ(otra[8]["estado"], "sin micro por defecto en Windows");
}

TEST_F(AjustesPc, SinWindowsNadaSeDaPorLeido) {
    // An empty registry store would read as Windows' defaults: without a
    // Windows there is nothing to read.
    const std::string raiz_antes = std::getenv("DAVID_RAIZ_WINDOWS");
    ::unsetenv("DAVID_RAIZ_WINDOWS");
    // The three commands run and keep their answers before the first ASSERT. One that ended the
    // test earlier would leave the variable unset for the tests that follow.
    auto ajustes = sincrono("sistema_ajustes");
    auto inicio = sincrono("sistema_inicio");
    // Nor changed: no button answers as done, no history line says Windows did it.
    auto cambio = cambiar("modo_juego", {{"activar", false}});
    ::setenv("DAVID_RAIZ_WINDOWS", raiz_antes.c_str(), 1);
    ASSERT_FALSE(cambio.ok());
    EXPECT_EQ(cambio.error(), Json(std::string(agente::mod::kSinWindowsCambiar)));
    EXPECT_TRUE(historial().empty());
    // The two reads fail in different ways: the settings keep their rows and each says it was not
    // read, while the start-up list has no rows to carry that and fails as a whole.
    ASSERT_TRUE(ajustes.ok());
    for (const auto& f : Json(*ajustes)) {
        EXPECT_EQ(f["estado"], "No lo pude leer") << f;
        EXPECT_TRUE(f["activado"].is_null()) << f;
    }
    ASSERT_FALSE(inicio.ok());
    EXPECT_EQ(inicio.error(), Json(std::string(agente::mod::kSinWindows)));
    EXPECT_TRUE(raiz.llamadas().empty());
}

// Follows one change from end to end: the answer, the registry, the history line and the undo. The
// value starts at 1 so that the undo has a written value to restore, not just an absence.
TEST_F(AjustesPc, UnCambioEsUnPlanDeUnPasoQueSeDeshaceDesdeSuDiario) {
    dword(Raiz::UsuarioActual, MODO_RUTA, MODO, 1);
    auto r = cambiar("modo_juego", {{"activar", false}});
    ASSERT_TRUE(r.ok()) << r.error().dump();
    const Json hecho = *r;
    EXPECT_EQ(hecho["hechos"], 1);
    EXPECT_EQ(hecho["total"], 1);
    ASSERT_EQ(hecho["entradas"].size(), 1u);
    EXPECT_EQ(hecho["entradas"][0]["que"], "Desactivar el modo juego de Windows");
    EXPECT_EQ(hecho["entradas"][0]["detalle"], "modo juego desactivado");
    EXPECT_TRUE(hecho["motivo"].is_null());
    EXPECT_TRUE(hecho["palabraDeshacer"].is_null());
    // The name of the journal, and the only thing the undo below needs from this answer.
    ASSERT_TRUE(hecho["deshacer"].is_string());
    EXPECT_EQ(agente::pc::leer_dword_hkcu(MODO_RUTA, MODO), 0u);

    // One history line, under the step's own words, as a change of the PC.
    const auto lineas = historial();
    // The step's words become the title, and the counts before and after come from the plan: one
    // step proposed, one of one done.
    ASSERT_EQ(lineas.size(), 1u);
    EXPECT_EQ(lineas[0].titulo, "Desactivar el modo juego de Windows");
    EXPECT_EQ(lineas[0].accion, "sistema.plan");
    EXPECT_EQ(lineas[0].agente, "base");
    EXPECT_EQ(lineas[0].antes, "1 paso propuesto");
    EXPECT_EQ(lineas[0].despues, "1 de 1 hecho");

    // The plan undo, with no OBS at all, puts the value back.
    auto vuelta = deshacer(hecho["deshacer"]);
    ASSERT_TRUE(vuelta.ok()) << vuelta.error();
    EXPECT_EQ(vuelta->fallidos, 0u);
    EXPECT_EQ(agente::pc::leer_dword_hkcu(MODO_RUTA, MODO), 1u);
    // The closing quote matters. Had the undo deleted the value instead of writing 1 back, the row
    // would read "activado (por defecto)" and this search would not find it.
    EXPECT_EQ(escrita("sistema_ajustes").find(R"("estado":"activado")") != std::string::npos, true);
}

// One program in the user's hive and one in the machine's, so the list must tell them apart, user
// first, and a change to one must leave the other as it was.
TEST_F(AjustesPc, UnProgramaDeInicioSeApagaYVuelve) {
    auto reg = raiz.registro();
    ASSERT_TRUE(reg.crear_clave(Raiz::UsuarioActual, plataforma::kClaveRun));
    ASSERT_TRUE(reg.escribir(Raiz::UsuarioActual, plataforma::kClaveRun, "Discord", ValorRegistro::sz("C:\\d.exe")));
    ASSERT_TRUE(reg.crear_clave(Raiz::Maquina, plataforma::kClaveRun));
    ASSERT_TRUE(reg.escribir(Raiz::Maquina, plataforma::kClaveRun, "Steam", ValorRegistro::sz("C:\\s.exe")));
    EXPECT_EQ(escrita("sistema_inicio"),
              R"([{"nombre":"Discord","activado":true,"deMaquina":false,"origen":"usuario"},{"nombre":"Steam","activado":true,"deMaquina":true,"origen":"maquina"}])");

    auto r = cambiar("inicio", {{"programa", "Discord"}, {"activar", false}});
    ASSERT_TRUE(r.ok()) << r.error().dump();
    EXPECT_EQ((*r)["entradas"][0]["que"], "Quitar que «Discord» arranque con Windows");
    EXPECT_EQ((*r)["entradas"][0]["detalle"], "«Discord» ya no arranca con Windows");
    // The program stays in the list with `activado` false. If turning it off made it vanish, there
    // would be no row left from which to turn it on again.
    EXPECT_EQ(escrita("sistema_inicio"),
              R"([{"nombre":"Discord","activado":false,"deMaquina":false,"origen":"usuario"},{"nombre":"Steam","activado":true,"deMaquina":true,"origen":"maquina"}])");
    auto vuelta = deshacer((*r)["deshacer"]);
    ASSERT_TRUE(vuelta.ok()) << vuelta.error();
    EXPECT_EQ(escrita("sistema_inicio"),
              R"([{"nombre":"Discord","activado":true,"deMaquina":false,"origen":"usuario"},{"nombre":"Steam","activado":true,"deMaquina":true,"origen":"maquina"}])");
}

// With Windows' permission prompt refused, the command itself still succeeds: the plan ran and its
// one step failed, so the failure is told in the entry. `deshacer` is null because nothing was
// changed.
TEST_F(AjustesPc, UnCambioQueFallaLoDiceSinDiarioQueDeshacer) {
    raiz.consentimiento(false);
    auto r = cambiar("gpu_programacion", {{"activar", true}});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ((*r)["hechos"], 0);
    EXPECT_EQ((*r)["entradas"][0]["ok"], false);
    EXPECT_EQ((*r)["entradas"][0]["detalle"], std::string(agente::pc::kSinPermiso));
    EXPECT_TRUE((*r)["deshacer"].is_null());
}

TEST_F(AjustesPc, LoQueNoEsUnAjusteNiSusArgumentosMalosLlegaAWindows) {
    struct Caso {
        const char* accion;
        Json argumentos;
        std::string error;
    };
    const std::string solo(agente::mod::kSoloAjustes);
    // The first seven are not settings of this tab and share one refusal, whatever their
    // arguments. The last three are valid actions with bad values: "true" as text is not taken for
    // a boolean, and 100.5 lies just above the upper limit of 100.
    const std::vector<Caso> casos = {
        {"instalar_programa", {{"id", "OBSProject.OBSStudio"}}, solo},
        {"abrir_programa", {{"programa", "OBS"}}, solo},
        {"abrir_ajustes", {{"pagina", "sonido"}}, solo},
        {"reiniciar_obs", Json::object(), solo},
        {"prioridad_obs", {{"prioridad", "por_encima"}}, solo},
        {"registro", {{"valores", Json::array()}}, solo},  // an undo row
        {"nada", Json::object(), solo},
        // The plan step's own checks, without a step number.
        {"modo_juego", {{"activar", "true"}}, "falta `activar` (true o false)"},
        {"micro_volumen", {{"porcentaje", 100.5}}, "`porcentaje` tiene que ser de 0 a 100"},
        {"energia", {{"plan", "turbo"}}, "`plan` tiene que ser alto_rendimiento, equilibrado, ahorro o maximo"},
    };
    for (const auto& c : casos) {
        auto r = cambiar(c.accion, c.argumentos);
        ASSERT_FALSE(r.ok()) << c.accion;
        EXPECT_EQ(r.error(), Json(c.error)) << c.accion;
    }
    // Both logs add up over the loop, so looking once at the end covers all ten cases.
    EXPECT_TRUE(raiz.llamadas().empty());
    EXPECT_TRUE(historial().empty());
}

// Lets a test watch a task without waiting for it: the optional stays empty until the task ends.
// `destino` is written after the first suspension, so it must outlive the coroutine.
QCoro::Task<void> guardar_en(QCoro::Task<lib::Resultado<agente::plan::ResultadoPlan>> t,
                             std::optional<lib::Resultado<agente::plan::ResultadoPlan>>* destino) {
    destino->emplace(co_await std::move(t));
}

TEST_F(AjustesPc, UnCambioALaVez) {
    // powercfg takes its time on the first change.
    raiz.guion("powercfg.exe", {{activo(ALTO, "Alto rendimiento"), "", 0, 0}, {"", "", 0, 400}});
    std::optional<lib::Resultado<agente::plan::ResultadoPlan>> primera;
    // Calls the function directly because `cambiar` waits for the end. The second change goes
    // through the command and must still find the first one running, so the block is shared by
    // both ways in.
    auto tarea = guardar_en(agente::mod::cambiar_ajuste(nullptr, "energia", {{"plan", "equilibrado"}}), &primera);
    // Lets the first change start and reach the slow powercfg call. The check below proves it is
    // still under way, without which the refusal would show nothing.
    prueba::vaciar_eventos();
    EXPECT_FALSE(primera.has_value());
    // The second change is turned away at once and not queued, even though it touches a different
    // setting.
    auto segunda = cambiar("modo_juego", {{"activar", true}});
    ASSERT_FALSE(segunda.ok());
    EXPECT_EQ(segunda.error(), Json(std::string(agente::mod::kOtroCambio)));
    prueba::hasta([&] { return primera.has_value(); });
    ASSERT_TRUE(primera->ok());
    EXPECT_EQ((*primera)->hechos, 1u);
    // Free again once it ended.
    EXPECT_TRUE(cambiar("modo_juego", {{"activar", true}}).ok());
}

}  // namespace

}  // namespace unidad_agente_mod_ajustes_pc_test
