// Windows settings changed and put back: the registry switches, the power
// plan, USB suspend, GPU scheduling, the mouse and the microphone, against a
// small Windows whose tools are fakes that log their argument lists.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "agente/pc/ajustes.hpp"
#include "agente/pc/ayudantes.hpp"
#include "soporte/raiz_windows.hpp"

namespace unidad_agente_pc_ajustes_test {

namespace {

using agente::pc::InversoPc;
using agente::pc::ResultadoPc;
using nlohmann::json;
using plataforma::Raiz;
using plataforma::ValorRegistro;
using Respuesta = prueba::RespuestaHerramienta;
using Args = std::vector<std::string>;

// Plan and setting GUIDs as powercfg prints them, in lower case and without braces. The change
// code checks the shape of a GUID before passing it on, so any new one here must be well formed,
// including the one for the copied plan.
constexpr const char* EQUILIBRADO = "381b4222-f694-41f0-9685-ff5bb260df2e";
constexpr const char* MAXIMO = "e9a42b02-d5df-448d-aa00-03f14749eb61";
constexpr const char* COPIA = "5a1b2c3d-0000-4000-8000-00000000abcd";
constexpr const char* SUB_USB = "2a737441-1930-4402-8d77-b2bebba308a3";
constexpr const char* USB = "48e6b7a6-50f5-4782-a5d4-53bb8f07e226";

// The line powercfg prints for the active plan. The GUID sits between Spanish words and a name in
// brackets, so the tests also prove that it is picked out of the surrounding text.
std::string activo(const std::string& guid) {
    return "GUID del plan de energía: " + guid + "  (Equilibrado)\r\n";
}

class Ajustes : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the registry, the tool replies and the
    // call log start afresh. A member is ready before the constructor body runs, so raiz can be
    // used here although it is declared last.
    Ajustes() {
        raiz.instalar_herramienta("powercfg.exe");
        raiz.instalar_herramienta("reg.exe");
        // PowerShell lives below System32, in its own folder.
        const auto ps = raiz.instalar_herramienta("powershell.exe");
        const auto carpeta = raiz.ruta() / "Windows" / "System32" / "WindowsPowerShell" / "v1.0";
        std::filesystem::create_directories(carpeta);
        // The fake is installed like the other tools and then moved, because the folder must exist
        // before the rename and the file must no longer be in the place where it was first put.
        std::filesystem::rename(ps, carpeta / "powershell.exe");
    }

    // Runs one change with "activar" taken from the arguments, or false when it is missing. The
    // return value has two layers: the outer one is empty when the name is no Windows setting, the
    // inner one holds the result or the error. An empty outer layer fails the test and becomes an
    // ordinary error, so callers handle a single layer.
    lib::Resultado<ResultadoPc> cambiar(std::string_view nombre, const json& argumentos = json::object()) {
        const bool activar = argumentos.is_object() && argumentos.value("activar", false);
        auto r = agente::pc::cambiar_ajuste_windows(nombre, argumentos, activar);
        EXPECT_TRUE(r.has_value()) << nombre;
        return r ? std::move(*r) : lib::Resultado<ResultadoPc>(lib::falla("sin respuesta"));
    }

    // An undo is itself a change: its name and arguments go back through the same entry as the
    // first request. This proves that what was stored is enough to go back, with nothing
    // remembered elsewhere.
    lib::Resultado<ResultadoPc> deshacer(const ResultadoPc& hecho) {
        EXPECT_TRUE(hecho.inverso.has_value());
        return cambiar(hecho.inverso->nombre, hecho.inverso->argumentos);
    }

    // The argument lists one tool received, in order.
    std::vector<Args> llamadas(std::string_view herramienta) const {
        std::vector<Args> v;
        // The log covers the whole test and a new script of replies does not clear it. Tests that
        // make a second change therefore look at the last calls or skip the earlier ones by
        // position.
        for (const auto& l : raiz.llamadas())
            if (l.herramienta == herramienta) v.push_back(l.argumentos);
        return v;
    }

    // The script of each PowerShell run (its last argument).
    std::vector<std::string> guiones() const {
        std::vector<std::string> v;
        for (const auto& a : llamadas("powershell.exe")) v.push_back(a.empty() ? "" : a.back());
        return v;
    }

    // Reads back through the production helper. A missing value gives nullopt, which is not the
    // same as a stored 0, and the undo checks depend on that difference.
    std::optional<std::uint32_t> dword(std::string_view ruta, std::string_view nombre) {
        return agente::pc::leer_dword_hkcu(ruta, nombre);
    }

    prueba::RaizWindows raiz;
};

// ---- Registry switches ------------------------------------------------------

struct Valor {
    // Path below the current user's hive, without the hive name. Two of the constants share a
    // path, so a value is identified by path and name together.
    const char* ruta;
    const char* nombre;
};
constexpr Valor MODO{"Software\\Microsoft\\GameBar", "AutoGameModeEnabled"};
constexpr Valor DVR{"System\\GameConfigStore", "GameDVR_Enabled"};
constexpr Valor CAPTURA{"Software\\Microsoft\\Windows\\CurrentVersion\\GameDVR", "AppCaptureEnabled"};
constexpr Valor HISTORICO{"Software\\Microsoft\\Windows\\CurrentVersion\\GameDVR", "HistoricalCaptureEnabled"};
constexpr Valor AVISOS{"Software\\Microsoft\\Windows\\CurrentVersion\\PushNotifications", "ToastEnabled"};
constexpr Valor LLAMADAS{"Software\\Microsoft\\Multimedia\\Audio", "UserDuckingPreference"};

// Runs each switch in both directions and undoes it at once, so every case starts from the state
// set up here. The expected undo is built from what the registry holds just before the change.
TEST_F(Ajustes, InterruptoresEscribenYSuDeshacerLosDejaComoEstaban) {
    // Some values exist before (one stored as text, which reads as missing
    // and is replaced), others do not.
    auto reg = raiz.registro();
    ASSERT_TRUE(reg.crear_clave(Raiz::UsuarioActual, DVR.ruta));
    // DVR starts at 1 and LLAMADAS at 0, while the other four values do not exist. That covers the
    // ways back: rewriting a number, rewriting a zero and deleting a value that the change
    // created.
    ASSERT_TRUE(reg.escribir(Raiz::UsuarioActual, DVR.ruta, DVR.nombre, ValorRegistro::dword(1)));
    ASSERT_TRUE(reg.crear_clave(Raiz::UsuarioActual, LLAMADAS.ruta));
    ASSERT_TRUE(reg.escribir(Raiz::UsuarioActual, LLAMADAS.ruta, LLAMADAS.nombre, ValorRegistro::dword(0)));

    struct Caso {
        const char* accion;
        bool activar;
        const char* texto;
        std::vector<Valor> valores;
        // The number expected in all the values of the case. It is not always 0 or 1: turning off
        // the call ducking writes 3 and turning it on writes 1.
        std::uint32_t escrito;
    };
    const std::vector<Caso> casos = {
        {"modo_juego", true, "modo juego activado", {MODO}, 1},
        {"modo_juego", false, "modo juego desactivado", {MODO}, 0},
        {"grabacion_xbox", false, "grabación de Xbox desactivada", {DVR, CAPTURA, HISTORICO}, 0},
        {"grabacion_xbox", true, "grabación de Xbox activada", {DVR, CAPTURA, HISTORICO}, 1},
        {"notificaciones", false, "notificaciones silenciadas", {AVISOS}, 0},
        {"notificaciones", true, "notificaciones activadas", {AVISOS}, 1},
        {"atenuar_comunicaciones", false, "en las llamadas Windows ya no baja el volumen", {LLAMADAS}, 3},
        {"atenuar_comunicaciones", true, "en las llamadas Windows baja el volumen", {LLAMADAS}, 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.accion) + (c.activar ? " sí" : " no"));
        std::vector<std::optional<std::uint32_t>> antes;
        json esperado = json::array();
        for (const auto& v : c.valores) {
            antes.push_back(dword(v.ruta, v.nombre));
            // A missing value goes into the undo as null. For grabacion_xbox the list is DVR with
            // 1, then CAPTURA and HISTORICO with null, so the undo rewrites the first and deletes
            // the other two.
            esperado.push_back({{"nombre", v.nombre}, {"ruta", v.ruta}, {"valor", antes.back() ? json(*antes.back()) : json()}});
        }
        auto r = cambiar(c.accion, {{"activar", c.activar}});
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(r->texto, c.texto);
        EXPECT_FALSE(r->reiniciar);
        ASSERT_TRUE(r->inverso);
        EXPECT_EQ(r->inverso->nombre, "registro");
        EXPECT_EQ(r->inverso->argumentos, (json{{"valores", esperado}}));  // table order, missing as null
        for (const auto& v : c.valores) EXPECT_EQ(dword(v.ruta, v.nombre), c.escrito) << v.nombre;

        auto vuelta = deshacer(*r);
        ASSERT_TRUE(vuelta) << vuelta.error();
        EXPECT_EQ(vuelta->texto, "devuelto como estaba");
        // Undoing gives no further undo, so a change can be taken back once and does not bounce
        // between two states.
        EXPECT_FALSE(vuelta->inverso);
        // Compares optionals, so a value that was missing must be missing again. Leaving a 0 in
        // its place would fail.
        for (std::size_t i = 0; i < c.valores.size(); ++i)
            EXPECT_EQ(dword(c.valores[i].ruta, c.valores[i].nombre), antes[i]) << c.valores[i].nombre;
    }
    EXPECT_TRUE(raiz.llamadas().empty());  // the user's registry is written directly
}

// Elements are applied one by one, not as a unit: the first is written, the second is refused and
// the third is never reached. The second differs from an accepted path only in its capitals, so
// paths are compared exactly, although Windows itself ignores case in key names.
TEST_F(Ajustes, RegistroSoloTocaSusSeisValores) {
    auto r = cambiar("registro", {{"valores",
                                   {{{"ruta", MODO.ruta}, {"nombre", MODO.nombre}, {"valor", 4294967297ull}},
                                    {{"ruta", "software\\microsoft\\gamebar"}, {"nombre", MODO.nombre}, {"valor", 1}},
                                    {{"ruta", AVISOS.ruta}, {"nombre", AVISOS.nombre}, {"valor", 1}}}}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "ese valor del registro no lo toco");
    // 4294967297 is 2^32 + 1, so its low 32 bits are 1.
    EXPECT_EQ(dword(MODO.ruta, MODO.nombre), 1u);  // the element before stays, low 32 bits
    EXPECT_EQ(dword(AVISOS.ruta, AVISOS.nombre), std::nullopt);

    EXPECT_FALSE(cambiar("registro", {{"valores", {{{"ruta", "Software\\Classes"}, {"nombre", "x"}, {"valor", 1}}}}}));

    // Anything but a whole number from 0 up deletes the value; deleting a
    // missing one is fine.
    for (const json& valor : {json(), json(-1), json(1.5), json("1")}) {
        SCOPED_TRACE(valor.dump());
        // Writes a 7 first so that there is something to delete. Without it the check for a
        // missing value would pass even if the bad number had simply been ignored.
        ASSERT_TRUE(cambiar("registro", {{"valores", {{{"ruta", MODO.ruta}, {"nombre", MODO.nombre}, {"valor", 7}}}}}));
        auto borrado =
            cambiar("registro", {{"valores", {{{"ruta", MODO.ruta}, {"nombre", MODO.nombre}, {"valor", valor}}}}});
        ASSERT_TRUE(borrado) << borrado.error();
        EXPECT_EQ(dword(MODO.ruta, MODO.nombre), std::nullopt);
        // Here the "valor" key is absent, which counts as null, and the value was already deleted
        // by the step before.
        EXPECT_TRUE(cambiar("registro", {{"valores", {{{"ruta", MODO.ruta}, {"nombre", MODO.nombre}}}}}));
    }
}

// ---- Power plan -------------------------------------------------------------

TEST_F(Ajustes, PlanDeEnergiaYSuVuelta) {
    // Replies are used in call order: the first answers the query for the active plan, the second
    // the activation. A reply can also carry a second text and an exit code, where 1 means
    // failure.
    raiz.guion("powercfg.exe", {{activo(EQUILIBRADO)}, {""}});
    auto r = cambiar("energia", {{"plan", "alto_rendimiento"}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->texto, "plan de energía: Alto rendimiento");
    // The undo holds the plan that was active before, so the query has to come before the
    // activation. Asked afterwards, powercfg would name the new plan and the way back would be
    // lost.
    EXPECT_EQ(r->inverso, (InversoPc{"energia_guid", {{"guid", EQUILIBRADO}}}));
    EXPECT_EQ(llamadas("powercfg.exe"),
              (std::vector<Args>{{"/getactivescheme"}, {"/setactive", "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c"}}));

    auto vuelta = deshacer(*r);
    ASSERT_TRUE(vuelta) << vuelta.error();
    EXPECT_EQ(vuelta->texto, "plan de energía devuelto");
    EXPECT_FALSE(vuelta->inverso);
    EXPECT_EQ(llamadas("powercfg.exe").back(), (Args{"/setactive", EQUILIBRADO}));
}

// A refused activation becomes a sentence with the plan's display name instead of the tool's own
// message.
TEST_F(Ajustes, PlanQueElEquipoNoTiene) {
    raiz.guion("powercfg.exe", {{activo(EQUILIBRADO)}, {"", "No existe el plan", 1}});
    auto r = cambiar("energia", {{"plan", "ahorro"}});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "Este equipo no tiene el plan «Economizador» (los portátiles modernos sólo traen "
                         "Equilibrado). Te puedo abrir Energía en Ajustes.");
    // Two calls, the query and the failed activation: copying the plan is not tried for "ahorro",
    // as it is for "maximo".
    EXPECT_EQ(llamadas("powercfg.exe").size(), 2u);

    // Plan names are matched exactly, so the capital in "Maximo" makes it unknown. The call count
    // below stays at 2, which shows that the name is checked before powercfg runs.
    EXPECT_EQ(cambiar("energia", {{"plan", "Maximo"}}).error(), "plan desconocido");
    EXPECT_EQ(cambiar("energia").error(), "plan desconocido");
    EXPECT_EQ(llamadas("powercfg.exe").size(), 2u);
}

// When the plan cannot be activated directly, it is duplicated, the new GUID is read from the
// output and the copy is activated. The undo then carries two GUIDs: the plan to return to and the
// copy to remove.
TEST_F(Ajustes, MaximoRendimientoSeCopiaYSuVueltaBorraLaCopia) {
    raiz.guion("powercfg.exe", {{activo(EQUILIBRADO)},
                                {"", "", 1},
                                {"GUID del plan de energía: " + std::string(COPIA) + "  (Máximo rendimiento)\r\n"},
                                {""}});
    auto r = cambiar("energia", {{"plan", "maximo"}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->texto, "plan de energía: Máximo rendimiento");
    EXPECT_EQ(r->inverso, (InversoPc{"energia_guid", {{"guid", EQUILIBRADO}, {"borrar", COPIA}}}));
    EXPECT_EQ(llamadas("powercfg.exe"), (std::vector<Args>{{"/getactivescheme"},
                                                           {"/setactive", MAXIMO},
                                                           {"-duplicatescheme", MAXIMO},
                                                           {"/setactive", COPIA}}));

    raiz.guion("powercfg.exe", {{""}});
    auto vuelta = deshacer(*r);
    ASSERT_TRUE(vuelta) << vuelta.error();
    EXPECT_EQ(vuelta->texto, "plan de energía devuelto");
    const auto todas = llamadas("powercfg.exe");
    // The order matters: the old plan is made active first, because Windows does not delete the
    // plan in use.
    EXPECT_EQ(std::vector<Args>(todas.end() - 2, todas.end()),
              (std::vector<Args>{{"/setactive", EQUILIBRADO}, {"/delete", COPIA}}));
}

TEST_F(Ajustes, MaximoSinCopiaOConCopiaQueNoArranca) {
    // The duplication succeeds but prints no GUID, so there is nothing to activate and the change
    // fails with its own sentence.
    raiz.guion("powercfg.exe", {{activo(EQUILIBRADO)}, {"", "", 1}, {"Sin GUID aquí\r\n"}});
    EXPECT_EQ(cambiar("energia", {{"plan", "maximo"}}).error(), "Windows no dejó crear el plan Máximo rendimiento");

    // The copy exists but cannot be activated: it is removed again.
    raiz.guion("powercfg.exe", {{activo(EQUILIBRADO)}, {"", "", 1}, {std::string(COPIA) + "\r\n"}, {"no", "", 1}, {""}});
    // The error shown is that of the failed activation, "no", and not the result of the clean-up
    // that follows it. The GUID came without any label this time and was still found, as the
    // delete call shows.
    EXPECT_EQ(cambiar("energia", {{"plan", "maximo"}}).error(), "no");
    EXPECT_EQ(llamadas("powercfg.exe").back(), (Args{"/delete", COPIA}));
}

// These arguments come from a stored undo and end up on a command line, so their shape is checked
// first. Braces, a final "g" that is no hexadecimal digit and a missing GUID are all refused
// before powercfg runs.
TEST_F(Ajustes, VueltaDelPlanCompruebaLoQueRecibe) {
    EXPECT_EQ(cambiar("energia_guid", {{"guid", "{381b4222-f694-41f0-9685-ff5bb260df2e}"}}).error(), "plan no válido");
    EXPECT_EQ(cambiar("energia_guid", {{"guid", "381b4222-f694-41f0-9685-ff5bb260df2g"}}).error(), "plan no válido");
    EXPECT_EQ(cambiar("energia_guid").error(), "plan no válido");
    EXPECT_TRUE(llamadas("powercfg.exe").empty());

    // Capitals are fine. The copy to remove is never the plan put back nor one
    // of Windows' own, and a malformed one is left alone.
    const std::string mayusculas = "381B4222-F694-41F0-9685-FF5BB260DF2E";
    for (const char* borrar : {"381b4222-f694-41f0-9685-ff5bb260df2e", MAXIMO, "8C5E7FDA-E8BF-4A96-9A85-A6E23A8C635C",
                               "5a1b2c3d;del", ""}) {
        SCOPED_TRACE(borrar);
        auto r = cambiar("energia_guid", {{"guid", mayusculas}, {"borrar", borrar}});
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(r->texto, "plan de energía devuelto");
    }
    // No delete call may appear for any of the five values. The first is the restored plan in
    // other capitals, so the comparison must ignore case, yet the GUID reaches powercfg with the
    // capitals it came with.
    for (const auto& a : llamadas("powercfg.exe")) EXPECT_EQ(a, (Args{"/setactive", mayusculas}));

    // A copy that cannot be removed does not undo the plan's return.
    raiz.guion("powercfg.exe", {{""}, {"El plan está en uso", "", 1}});
    // The activation succeeds and the delete fails. The result is still a success, with the reason
    // added to the sentence, since the plan the user asked for is back.
    auto r = cambiar("energia_guid", {{"guid", EQUILIBRADO}, {"borrar", COPIA}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->texto, "plan de energía devuelto; la copia de Máximo rendimiento no se pudo borrar: El plan está en uso");
}

// ---- USB selective suspend ----------------------------------------------------

const std::string CONSULTA_USB =
    "GUID del plan de energía: 381b4222-f694-41f0-9685-ff5bb260df2e  (Equilibrado)\r\n"
    "  GUID del subgrupo: 2a737441-1930-4402-8d77-b2bebba308a3  (Configuración de USB)\r\n"
    "    GUID de la configuración de energía: 48e6b7a6-50f5-4782-a5d4-53bb8f07e226  (Suspensión selectiva)\r\n"
    "      Índice de configuración posible: 000\r\n"
    "      Nombre descriptivo de la configuración posible: Deshabilitado\r\n"
    "    Índice de configuración de corriente alterna actual: 0x00000001\r\n"
    "    Índice de configuración de corriente continua actual: 0x00000000\r\n";

// Reads the old indexes of the active plan, writes both power sources and activates the same plan
// again, which is what makes powercfg apply the new indexes.
TEST_F(Ajustes, SuspensionUsbYSuVuelta) {
    // Hidden, as on many PCs: only /qh shows it.
    raiz.ajuste_oculto(SUB_USB, USB);
    raiz.guion("powercfg.exe", {{activo(EQUILIBRADO)}, {CONSULTA_USB}, {""}});
    auto r = cambiar("usb_suspension", {{"activar", false}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->texto, "suspensión selectiva de USB desactivada");
    // The values come from the two hexadecimal lines for the current setting, 0x00000001 for mains
    // and 0x00000000 for battery. The earlier "posible: 000" line must not be taken for either; as
    // the mains value it would give 0.
    EXPECT_EQ(r->inverso, (InversoPc{"usb_valores", {{"guid", EQUILIBRADO}, {"ac", 1}, {"dc", 0}}}));
    EXPECT_EQ(llamadas("powercfg.exe"), (std::vector<Args>{{"/getactivescheme"},
                                                           {"/qh", EQUILIBRADO, SUB_USB, USB},
                                                           {"/setacvalueindex", EQUILIBRADO, SUB_USB, USB, "0"},
                                                           {"/setdcvalueindex", EQUILIBRADO, SUB_USB, USB, "0"},
                                                           {"/setactive", EQUILIBRADO}}));

    // The undo names its scheme: the active one is not asked again.
    raiz.guion("powercfg.exe", {{CONSULTA_USB}, {""}});
    auto vuelta = deshacer(*r);
    ASSERT_TRUE(vuelta) << vuelta.error();
    EXPECT_EQ(vuelta->texto, "suspensión selectiva de USB activada");
    const auto todas = llamadas("powercfg.exe");
    // Skips the five calls of the first change. The undo writes 1 and 0 separately, so a plan that
    // differed between mains and battery gets both values back.
    EXPECT_EQ(std::vector<Args>(todas.begin() + 5, todas.end()),
              (std::vector<Args>{{"/qh", EQUILIBRADO, SUB_USB, USB},
                                 {"/setacvalueindex", EQUILIBRADO, SUB_USB, USB, "1"},
                                 {"/setdcvalueindex", EQUILIBRADO, SUB_USB, USB, "0"},
                                 {"/setactive", EQUILIBRADO}}));
}

// An undo with bad data still works: a malformed GUID falls back to the active plan, which costs
// one more query, and a negative or missing index becomes 1.
TEST_F(Ajustes, ValoresUsbPorDefectoYEsquemaMalFormado) {
    raiz.guion("powercfg.exe", {{activo(EQUILIBRADO)}, {CONSULTA_USB}, {""}});
    auto r = cambiar("usb_valores", {{"guid", "no-es-un-guid"}, {"ac", -1}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->texto, "suspensión selectiva de USB activada");
    const auto todas = llamadas("powercfg.exe");
    // The five calls are the active plan, the query, mains, battery and the activation, so
    // positions 2 and 3 below hold the two indexes written.
    ASSERT_EQ(todas.size(), 5u);
    EXPECT_EQ(todas[0], (Args{"/getactivescheme"}));
    EXPECT_EQ(todas[2].back(), "1");
    EXPECT_EQ(todas[3].back(), "1");

    // One index is not enough, since mains and battery must both be found. The setting is then
    // reported as missing and nothing can be written from a half-read answer.
    raiz.guion("powercfg.exe", {{activo(EQUILIBRADO)}, {"Índice: 0x00000001\r\n"}});
    EXPECT_EQ(cambiar("usb_suspension", {{"activar", true}}).error(), "este equipo no tiene el ajuste de suspensión USB");
}

// ---- GPU scheduling -----------------------------------------------------------

const Args GPU_SI = {"add", "HKLM\\SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers",
                     "/v", "HwSchMode", "/t", "REG_DWORD", "/d", "2", "/f"};

// This value lives in the machine's hive, so the change goes through reg.exe with the user's
// consent instead of a direct write. With no earlier value, the undo deletes the entry rather than
// writing the "off" number.
TEST_F(Ajustes, ProgramacionDeGpuConPermiso) {
    auto r = cambiar("gpu_programacion", {{"activar", true}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->texto, "programación de GPU activada (se nota al reiniciar)");
    EXPECT_TRUE(r->reiniciar);
    EXPECT_EQ(r->inverso, (InversoPc{"gpu_por_defecto", json::object()}));  // no value before
    EXPECT_EQ(llamadas("reg.exe"), (std::vector<Args>{GPU_SI}));

    auto vuelta = deshacer(*r);
    ASSERT_TRUE(vuelta) << vuelta.error();
    EXPECT_EQ(vuelta->texto, "programación de GPU como venía (la decide el controlador)");
    EXPECT_TRUE(vuelta->reiniciar);
    EXPECT_FALSE(vuelta->inverso);
    EXPECT_EQ(llamadas("reg.exe").back(),
              (Args{"delete", "HKLM\\SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers", "/v", "HwSchMode", "/f"}));

    // With a value before, the undo writes it back.
    auto reg = raiz.registro();
    // The reg.exe fake logs its arguments and leaves the registry alone, so the earlier value is
    // put in by hand.
    ASSERT_TRUE(reg.crear_clave(Raiz::Maquina, agente::pc::kClaveGraficos));
    ASSERT_TRUE(reg.escribir(Raiz::Maquina, agente::pc::kClaveGraficos, "HwSchMode", ValorRegistro::dword(2)));
    auto apagada = cambiar("gpu_programacion", {{"activar", false}});
    ASSERT_TRUE(apagada);
    EXPECT_EQ(apagada->texto, "programación de GPU desactivada (se nota al reiniciar)");
    // The stored 2 means on, so the undo is the same switch with "activar" true.
    EXPECT_EQ(apagada->inverso, (InversoPc{"gpu_programacion", {{"activar", true}}}));
    // Position 7 is the data after "/d": on writes 2 and off writes 1, not 0.
    EXPECT_EQ(llamadas("reg.exe").back()[7], "1");
}

// Both the change and the return to the default need consent, and when it is refused reg.exe does
// not run at all.
TEST_F(Ajustes, ProgramacionDeGpuSinPermiso) {
    raiz.consentimiento(false);
    EXPECT_EQ(cambiar("gpu_programacion", {{"activar", true}}).error(), agente::pc::kSinPermiso);
    EXPECT_EQ(cambiar("gpu_por_defecto").error(), agente::pc::kSinPermiso);
    EXPECT_TRUE(llamadas("reg.exe").empty());

    raiz.consentimiento(true);
    raiz.guion("reg.exe", {{"", "ERROR: Acceso denegado.", 1}});
    // rfind with position 0 tests for a prefix, so the text after the colon is left open.
    EXPECT_EQ(cambiar("gpu_programacion", {{"activar", true}}).error().rfind("Windows no lo aplicó: ", 0), 0u);
}

// ---- Mouse ---------------------------------------------------------------------

TEST_F(Ajustes, AceleracionDelRatonYSuVuelta) {
    raiz.guion("powershell.exe", {{"6,10,1\r\n"}});
    auto r = cambiar("raton_aceleracion", {{"activar", false}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->texto, "aceleración del ratón quitada");
    EXPECT_EQ(r->inverso, (InversoPc{"raton_valores", {{"valores", {6, 10, 1}}}}));
    const auto llamada = llamadas("powershell.exe").at(0);
    // The last argument is the script and is checked apart, by fragments, so the rest of its text
    // can change without breaking the test.
    EXPECT_EQ(Args(llamada.begin(), llamada.end() - 1),
              (Args{"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command"}));
    EXPECT_NE(guiones().at(0).find("SystemParametersInfo(4, 0, [int[]]@(0,0,0), 3)"), std::string::npos);

    raiz.guion("powershell.exe", {{"0,0,0\r\n"}});
    auto vuelta = deshacer(*r);
    ASSERT_TRUE(vuelta) << vuelta.error();
    EXPECT_EQ(vuelta->texto, "aceleración del ratón activada");
    EXPECT_NE(guiones().at(1).find("[int[]]@(6,10,1)"), std::string::npos);
}

TEST_F(Ajustes, ValoresDelRaton) {
    // Wrong lengths, a 25, a negative number and a text instead of a list. All are refused before
    // PowerShell starts, as the empty script list below confirms.
    for (const json& valores : {json{6, 10, 1, 4}, json{6, 10, 25}, json{6, -1, 1}, json{6, 10}, json("6,10,1")}) {
        SCOPED_TRACE(valores.dump());
        EXPECT_EQ(cambiar("raton_valores", {{"valores", valores}}).error(), "valores del ratón no válidos");
    }
    EXPECT_TRUE(guiones().empty());

    // Fractions and other elements are passed over. Output that does not
    // read as three numbers leaves no undo.
    raiz.guion("powershell.exe", {{"Algo raro\r\n"}});
    // The text "x" and 2.5 are dropped before counting, which leaves 6, 10 and 1, exactly three.
    // The change goes ahead even though the old values could not be read, and the caller gets no
    // undo.
    auto r = cambiar("raton_valores", {{"valores", {6, "x", 10, 2.5, 1}}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_NE(guiones().at(0).find("[int[]]@(6,10,1)"), std::string::npos);
    EXPECT_FALSE(r->inverso);

    raiz.guion("powershell.exe", {{"", "Excepción", 1}});
    EXPECT_EQ(cambiar("raton_aceleracion", {{"activar", true}}).error(), "Windows no dejó cambiar el ratón");
}

// ---- Microphone ------------------------------------------------------------------

TEST_F(Ajustes, VolumenDelMicroExactoYSuVueltaExacta) {
    // What is asked is what is written (0.375, not 0.38), and the sentence
    // says what Windows kept.
    raiz.guion("powershell.exe", {{"0.3799999\r\n0.375\r\n"}});
    auto r = cambiar("micro_volumen", {{"porcentaje", 37.5}});
    ASSERT_TRUE(r) << r.error();
    // The semicolon is part of the search, so a longer number such as 0.3750001 would not match.
    EXPECT_NE(guiones().at(0).find("[David.Microfono]::Volumen = 0.375;"), std::string::npos);
    EXPECT_NE(guiones().at(0).find("Add-Type"), std::string::npos);
    EXPECT_EQ(r->texto, "volumen del micro en Windows: 38 % → 37.5 %");
    ASSERT_TRUE(r->inverso);
    EXPECT_EQ(r->inverso->nombre, "micro_volumen");
    // The undo carries the old volume to the last digit Windows gave.
    EXPECT_EQ(r->inverso->argumentos.at("porcentaje").get<double>(), 37.99999);

    raiz.guion("powershell.exe", {{"0.375\r\n0.3799999\r\n"}});
    auto vuelta = deshacer(*r);
    ASSERT_TRUE(vuelta) << vuelta.error();
    // The full round trip: 0.3799999 became 37.99999 in the undo and is written again as
    // 0.3799999. An undo built from the rounded sentence would have written 0.38.
    EXPECT_NE(guiones().at(1).find("[David.Microfono]::Volumen = 0.3799999;"), std::string::npos);
    EXPECT_EQ(vuelta->texto, "volumen del micro en Windows: 37.5 % → 38 %");

    // Windows may keep something else than asked (a clamp): the sentence says so.
    raiz.guion("powershell.exe", {{"1\r\n0.5\r\n"}});
    EXPECT_EQ(cambiar("micro_volumen", {{"porcentaje", 60}})->texto, "volumen del micro en Windows: 100 % → 50 %");
    EXPECT_NE(guiones().at(2).find("Volumen = 0.6;"), std::string::npos);
}

// If the output holds no readable numbers, the change still counts, the sentence gives the
// percentage asked for and there is no undo, because the old volume is unknown.
TEST_F(Ajustes, VolumenDelMicroSinLecturaOFallido) {
    raiz.guion("powershell.exe", {{"nada\r\n"}});
    auto r = cambiar("micro_volumen", {{"porcentaje", 85}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->texto, "volumen del micro en Windows: 85 %");
    EXPECT_FALSE(r->inverso);

    raiz.guion("powershell.exe", {{"", "No hay micro por defecto (0x80070490)", 1}});
    EXPECT_EQ(cambiar("micro_volumen", {{"porcentaje", 85}}).error(),
              "Windows no tiene un micro por defecto o no dejó cambiar su volumen");

    // The two runs above are already in the log, so the check afterwards compares with this count
    // instead of expecting none.
    const auto antes = guiones().size();
    // Below 0, above 100, and three kinds that are not numbers. The boolean matters because it
    // must not be read as 1.
    for (const json& p : {json(-1), json(100.5), json("50"), json(), json(true)}) {
        SCOPED_TRACE(p.dump());
        EXPECT_EQ(cambiar("micro_volumen", {{"porcentaje", p}}).error(), "porcentaje no válido");
    }
    EXPECT_EQ(cambiar("micro_volumen").error(), "porcentaje no válido");
    EXPECT_EQ(guiones().size(), antes);
}

TEST(VolumenDelMicro, EscalarYPorcentajeSinPerderDecimales) {
    // es_ES is the tests' locale: a comma would break the script.
    const std::vector<std::pair<double, std::string>> escalares = {
        {37.5, "0.375"}, {60, "0.6"}, {100, "1"}, {0, "0"}, {5, "0.05"}, {0.5, "0.005"}, {33.3, "0.333"}, {12.34567, "0.1234567"}};
    // The scalar is pasted into a script as text, so it needs a decimal point in any locale and no
    // spare digits: 60 gives "0.6" and 100 gives "1".
    for (const auto& [p, texto] : escalares) EXPECT_EQ(agente::pc::escalar_de_porcentaje(p), texto) << p;

    const std::vector<std::pair<std::string, std::optional<double>>> porcentajes = {
        {"0.38", 38}, {"0.375", 37.5}, {"1", 100}, {"0", 0}, {"0.3799999", 37.99999}, {"1E-05", 0.001}, {"-0", 0},
        {"0,38", std::nullopt}, {"1.5", std::nullopt}, {"-0.1", std::nullopt}, {"", std::nullopt}};
    // The way back must accept exponents, since .NET prints small numbers like 1E-05, which is
    // 0.001 percent. A comma, an empty text or anything outside 0 to 1 gives nullopt, and the
    // doubles are compared exactly.
    for (const auto& [texto, p] : porcentajes) EXPECT_EQ(agente::pc::porcentaje_de_escalar(texto), p) << texto;
}

TEST_F(Ajustes, PorElDespachador) {
    // The plan's steps and undo come in through the one entry point.
    auto r = agente::pc::ejecutar("notificaciones", {{"activar", false}});
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->texto, "notificaciones silenciadas");
    EXPECT_EQ(dword(AVISOS.ruta, AVISOS.nombre), 0u);
    // The value did not exist at the start, so the undo has to delete it and not just write the
    // opposite of 0.
    ASSERT_TRUE(agente::pc::ejecutar(r->inverso->nombre, r->inverso->argumentos));
    EXPECT_EQ(dword(AVISOS.ruta, AVISOS.nombre), std::nullopt);

    // For names it does not handle the function returns an empty outer layer, not an error, so a
    // caller can tell "not a Windows setting" from "failed". "Energia" shows that names are
    // matched with their capitals.
    for (const char* nombre : {"abrir_ajustes", "reiniciar_obs", "prioridad_obs", "Energia", "formatear"})
        EXPECT_FALSE(agente::pc::cambiar_ajuste_windows(nombre, json::object(), false)) << nombre;
}

}  // namespace

}  // namespace unidad_agente_pc_ajustes_test
