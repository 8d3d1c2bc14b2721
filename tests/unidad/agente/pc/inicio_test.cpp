// Programs that start with Windows switched on and off and put back: the
// user's in the registry directly, the machine's through reg.exe with
// Windows' permission.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agente/pc/ajustes.hpp"
#include "agente/pc/ayudantes.hpp"
#include "soporte/raiz_windows.hpp"
#include "soporte/variable_entorno.hpp"

namespace unidad_agente_pc_inicio_test {

namespace {

using agente::pc::InversoPc;
using agente::pc::ResultadoPc;
using nlohmann::json;
using plataforma::Raiz;
using plataforma::ValorRegistro;
using Args = std::vector<std::string>;

// Made a std::string so that it can be joined with the hive prefix below.
const std::string APROBADOS = std::string(agente::pc::kClaveAprobados);
// reg.exe wants the hive in the path itself, while the registry calls take it as a separate Raiz.
// It is built from APROBADOS and so has to stay below it, as globals in one file are initialised
// in order.
const std::string APROBADOS_HKLM = "HKLM\\" + APROBADOS;

// Each test gets a fresh fixture with four start-up programs over two hives. User entries are
// checked in the registry store, machine entries through the logged calls to reg.exe.
class Inicio : public ::testing::Test {
protected:
    Inicio() {
        raiz.instalar_herramienta("reg.exe");
        // The user: Discord (no approval record: on), Spotify (off). The
        // machine: Discord as well, and Steam Helper.
        programa(Raiz::UsuarioActual, "Discord");
        programa(Raiz::UsuarioActual, "Spotify");
        programa(Raiz::Maquina, "Discord");
        programa(Raiz::Maquina, "Steam Helper");
        auto reg = raiz.registro();
        EXPECT_TRUE(reg.crear_clave(Raiz::UsuarioActual, APROBADOS));
        // The first byte, 03, marks Spotify as off. The length of 12 is given because the literal
        // contains zero bytes and would otherwise end at the first.
        EXPECT_TRUE(reg.escribir(Raiz::UsuarioActual, APROBADOS, "Spotify",
                                 ValorRegistro::binario(std::string("\x03\0\0\0\0\0\0\0\0\0\0\0", 12))));
    }

    // Adds a Run value and no approval record, which leaves the program switched on.
    void programa(Raiz hive, const std::string& nombre) {
        auto reg = raiz.registro();
        EXPECT_TRUE(reg.crear_clave(hive, plataforma::kClaveRun));
        EXPECT_TRUE(reg.escribir(hive, plataforma::kClaveRun, nombre, ValorRegistro::sz("C:\\x\\" + nombre + ".exe")));
    }

    // The call returns an optional around a result. If the optional is empty the expectation fails
    // and a failed result is returned, so the ASSERT in the test stops it instead of something
    // empty being dereferenced.
    lib::Resultado<ResultadoPc> cambiar(std::string_view nombre, const json& argumentos, bool activar = false) {
        auto r = agente::pc::cambiar_ajuste_windows(nombre, argumentos, activar);
        EXPECT_TRUE(r.has_value());
        return r ? std::move(*r) : lib::Resultado<ResultadoPc>(lib::falla("sin respuesta"));
    }

    // Name, state, hive of every start-up program, as Windows would list them.
    std::vector<agente::pc::ProgramaInicio> lista() { return agente::pc::programas_de_inicio(); }

    // Keeps the order of the calls, so that tests can compare the whole sequence at once.
    std::vector<Args> reg_exe() const {
        std::vector<Args> v;
        for (const auto& l : raiz.llamadas())
            if (l.herramienta == "reg.exe") v.push_back(l.argumentos);
        return v;
    }

    prueba::RaizWindows raiz;
};

// The user's entries come before the machine's, and both Discords are listed. Tests index into
// this order: 0 is the user's Discord and 1 is Spotify.
const std::vector<agente::pc::ProgramaInicio> AL_EMPEZAR = {
    {"Discord", true, false}, {"Spotify", false, false}, {"Discord", true, true}, {"Steam Helper", true, true}};

TEST_F(Inicio, UnProgramaDelUsuarioYSuVuelta) {
    ASSERT_EQ(lista(), AL_EMPEZAR);
    // The spoken name resolves to the listed one; the user's Discord is the
    // one switched, not the machine's.
    auto r = cambiar("inicio", {{"programa", " discord "}, {"activar", false}}, false);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->texto, "«Discord» ya no arranca con Windows");
    EXPECT_FALSE(r->reiniciar);
    // The record holds the listed name instead of the spoken one, the state from before, and
    // `origen`, without which the way back could not tell the two Discords apart.
    EXPECT_EQ(r->inverso, (InversoPc{"inicio", {{"programa", "Discord"}, {"activar", true}, {"origen", "usuario"}}}));
    auto despues = AL_EMPEZAR;
    despues[0].activado = false;  // still listed, now off
    EXPECT_EQ(lista(), despues);
    // Switching off writes an approval record and leaves the Run value in place, which is why the
    // program is still listed.
    EXPECT_EQ(raiz.registro().leer(Raiz::UsuarioActual, APROBADOS, "Discord")->bytes,
              std::string("\x03\0\0\0\0\0\0\0\0\0\0\0", 12));
    EXPECT_TRUE(reg_exe().empty());

    // An undo is an ordinary change: the record's name and arguments go back in through the same
    // call.
    auto vuelta = cambiar(r->inverso->nombre, r->inverso->argumentos, true);
    ASSERT_TRUE(vuelta) << vuelta.error();
    EXPECT_EQ(vuelta->texto, "«Discord» arranca con Windows");
    // The comparison is by state, so it does not matter whether Discord now has a record where it
    // had none at the start.
    EXPECT_EQ(lista(), AL_EMPEZAR);
}

TEST_F(Inicio, VariosConUnoQueNoEsta) {
    auto r = cambiar("inicio", {{"programas", {"Discord", "spotify", "Zoom"}}}, true);
    ASSERT_TRUE(r) << r.error();
    // A name that is not found is mentioned at the end and does not hold back the others.
    EXPECT_EQ(r->texto, "«Discord» y «Spotify» arrancan con Windows; no encuentro «Zoom»");
    // Discord was already on and is recorded as on, Spotify as off. Zoom was not changed and has
    // no entry.
    EXPECT_EQ(r->inverso,
              (InversoPc{"inicio_lista",
                         {{"cambios", {{{"programa", "Discord"}, {"activar", true}, {"origen", "usuario"}},
                                       {{"programa", "Spotify"}, {"activar", false}, {"origen", "usuario"}}}}}}));
    EXPECT_TRUE(lista()[1].activado);

    // The helper passes false as the last argument here, yet Discord stays on: in a list each
    // entry carries its own `activar`.
    auto vuelta = cambiar(r->inverso->nombre, r->inverso->argumentos);
    ASSERT_TRUE(vuelta) << vuelta.error();
    EXPECT_EQ(vuelta->texto, "«Discord» y «Spotify» como estaban");
    // Putting a list back yields no record of its own, so this undo cannot itself be undone.
    EXPECT_FALSE(vuelta->inverso);
    EXPECT_EQ(lista(), AL_EMPEZAR);
}

TEST_F(Inicio, DelEquipoConPermisoOSinEl) {
    // Part of a name is enough: «steam» finds Steam Helper, and the answer and the record use the
    // full name.
    auto r = cambiar("inicio", {{"programa", "steam"}}, false);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->texto, "«Steam Helper» ya no arranca con Windows");
    EXPECT_EQ(r->inverso, (InversoPc{"inicio", {{"programa", "Steam Helper"}, {"activar", true}, {"origen", "maquina"}}}));
    // One argument per element: the name with its space is not quoted by us.
    EXPECT_EQ(reg_exe(), (std::vector<Args>{{"add", APROBADOS_HKLM, "/v", "Steam Helper", "/t", "REG_BINARY", "/d",
                                             "030000000000000000000000", "/f"}}));

    // From here on the permission prompt is answered with no.
    raiz.consentimiento(false);
    // The user's Spotify needs no permission and is switched, while Steam Helper is reported with
    // its reason. One real change remains, so the record has the single `inicio` form and not the
    // list.
    auto negado = cambiar("inicio", {{"programas", {"Steam Helper", "Spotify"}}}, true);
    ASSERT_TRUE(negado) << negado.error();
    EXPECT_EQ(negado->texto, "«Spotify» arranca con Windows; «Steam Helper»: " + std::string(agente::pc::kSinPermiso));
    EXPECT_EQ(negado->inverso, (InversoPc{"inicio", {{"programa", "Spotify"}, {"activar", false}, {"origen", "usuario"}}}));

    // With the refused program alone nothing is left to change, so the call fails and names the
    // programs there are.
    auto nada = cambiar("inicio", {{"programa", "Steam Helper"}}, true);
    ASSERT_FALSE(nada);
    EXPECT_EQ(nada.error(), "No cambié nada: «Steam Helper»: " + std::string(agente::pc::kSinPermiso) +
                                ". Los programas de inicio son: Discord, Spotify, Discord, Steam Helper");
    // Still the one call from the first step: a refusal means reg.exe is not run, not that it runs
    // and fails.
    EXPECT_EQ(reg_exe().size(), 1u);
}

// Windows also starts the machine's 32-bit Run values and the Startup
// folders' items, each with its approval elsewhere under StartupApproved.
TEST_F(Inicio, TreintaYDosBitsYCarpetasDeInicio) {
    using agente::pc::OrigenInicio;
    // Both Startup folders lie below paths held in these variables, so they are fixed before the
    // list is read.
    prueba::VariableEntorno appdata("APPDATA", std::string("C:\\Users\\ana\\AppData\\Roaming"));
    prueba::VariableEntorno datos("ProgramData", std::string("C:\\ProgramData"));
    const std::string carpeta = "C:\\Users\\ana\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";
    const std::string comun = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp";
    auto reg = raiz.registro();
    ASSERT_TRUE(reg.crear_clave(Raiz::Maquina, agente::pc::kClaveRun32));
    ASSERT_TRUE(reg.escribir(Raiz::Maquina, agente::pc::kClaveRun32, "Logi Options",
                             ValorRegistro::sz("C:\\Program Files (x86)\\Logi\\logi.exe")));
    // The 32-bit Run values have their own approval key. The first byte 03 makes Logi Options
    // start out as off.
    ASSERT_TRUE(reg.crear_clave(Raiz::Maquina, agente::pc::kClaveAprobados32));
    ASSERT_TRUE(reg.escribir(Raiz::Maquina, agente::pc::kClaveAprobados32, "Logi Options",
                             ValorRegistro::binario(std::string("\x03\0\0\0\0\0\0\0\0\0\0\0", 12))));
    // A user's Discord in the Startup folder beside the Run value of the same name.
    raiz.acceso(carpeta + "\\Discord.lnk", "C:\\Users\\ana\\AppData\\Local\\Discord\\Update.exe",
                "--processStart Discord.exe");
    // A file Windows itself keeps in such folders. It must not appear as a program in the list
    // below.
    raiz.escribir(carpeta + "\\desktop.ini", "[.ShellClassInfo]");
    raiz.acceso(comun + "\\Teams.lnk", "C:\\Program Files\\Teams\\teams.exe");

    // The new sources follow the four Run values: first the 32-bit key, then the user's folder,
    // then the common one. Folder items show their name without .lnk but keep the file name,
    // because their approval is stored under it.
    auto esperado = AL_EMPEZAR;
    esperado.push_back({"Logi Options", false, true, OrigenInicio::run32, ""});
    esperado.push_back({"Discord", true, false, OrigenInicio::carpeta, "Discord.lnk"});
    esperado.push_back({"Teams", true, true, OrigenInicio::carpeta, "Teams.lnk"});
    ASSERT_EQ(lista(), esperado);

    // The folder's Discord, named by where it is: its approval is the item's.
    auto r = cambiar("inicio", {{"programa", "Discord"}, {"origen", "carpeta"}}, false);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->inverso, (InversoPc{"inicio", {{"programa", "Discord"}, {"activar", true}, {"origen", "carpeta"}}}));
    EXPECT_EQ(raiz.registro().leer(Raiz::UsuarioActual, agente::pc::kClaveAprobadosCarpeta, "Discord.lnk")->bytes,
              std::string("\x03\0\0\0\0\0\0\0\0\0\0\0", 12));
    EXPECT_TRUE(lista()[0].activado);  // the Run value's Discord untouched
    // Index 5 is the folder's Discord, after the four starting entries and Logi Options.
    EXPECT_FALSE(lista()[5].activado);
    ASSERT_TRUE(cambiar(r->inverso->nombre, r->inverso->argumentos, true));
    EXPECT_EQ(lista(), esperado);

    // The machine's, through reg.exe under their own approval keys.
    auto maquina = cambiar("inicio", {{"programas", {"logi", "Teams"}}}, true);
    ASSERT_TRUE(maquina) << maquina.error();
    // Approval is written with 02 as the first byte, one call for each program in the order asked.
    // The common folder uses the same key name as the user's folder, but under HKLM and with the
    // file name as the value.
    EXPECT_EQ(reg_exe(), (std::vector<Args>{
                             {"add", "HKLM\\" + std::string(agente::pc::kClaveAprobados32), "/v", "Logi Options", "/t",
                              "REG_BINARY", "/d", "020000000000000000000000", "/f"},
                             {"add", "HKLM\\" + std::string(agente::pc::kClaveAprobadosCarpeta), "/v", "Teams.lnk", "/t",
                              "REG_BINARY", "/d", "020000000000000000000000", "/f"}}));
    // Logi Options was off and Teams was already on, so their entries differ although both were
    // asked to be on. The `origen` values keep the 32-bit key and the common folder apart from the
    // plain machine entries.
    EXPECT_EQ(maquina->inverso,
              (InversoPc{"inicio_lista",
                         {{"cambios", {{{"programa", "Logi Options"}, {"activar", false}, {"origen", "maquina32"}},
                                       {{"programa", "Teams"}, {"activar", true}, {"origen", "carpeta_comun"}}}}}}));
}

TEST_F(Inicio, NombresQueNoSePasanAReg) {
    // A value name that reg.exe could read as something else never reaches it.
    for (const std::string nombre : {"Raro\"Nombre", "Barra\\", "Tab\tX", "/f", "-Arranque"}) {
        SCOPED_TRACE(nombre);
        programa(Raiz::Maquina, nombre);
        auto r = cambiar("inicio", {{"programa", nombre}}, false);
        ASSERT_FALSE(r);
        // The same explanation serves all five names, so just its beginning is compared.
        EXPECT_NE(r.error().find("«" + nombre + "»: su nombre tiene comillas"), std::string::npos) << r.error();
        // Removed again so that the next round starts from the usual four programs.
        EXPECT_TRUE(raiz.registro().borrar(Raiz::Maquina, plataforma::kClaveRun, nombre));
    }
    EXPECT_TRUE(reg_exe().empty());
}

TEST_F(Inicio, NadaQueCambiar) {
    struct Caso {
        const char* accion;
        json argumentos;
        std::string error;
    };
    const std::string nombres = ". Los programas de inicio son: Discord, Spotify, Discord, Steam Helper";
    // Names that match nothing end with the list of programs, so the user can pick one. Malformed
    // arguments fail earlier and give their own message without it. In the third case neither
    // entry is usable: one lacks `activar` and the other is bare text.
    const std::vector<Caso> casos = {
        {"inicio", {{"programas", {"Zoom", "Teams"}}}, "No cambié nada: no encuentro «Zoom»; no encuentro «Teams»" + nombres},
        {"inicio_lista", json::object(), "No cambié nada: " + nombres},
        {"inicio_lista", {{"cambios", {{{"programa", "Discord"}}, "Spotify"}}}, "No cambié nada: " + nombres},
        {"inicio", {{"programas", json::array()}}, "`programas` tiene que ser una lista de 1 a 20 nombres"},
        {"inicio", {{"programas", {"OBS", ""}}}, "`programas` tiene que ser una lista de 1 a 20 nombres"},
        {"inicio", json::object(), "falta `programa` (o `programas`)"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.argumentos.dump());
        auto r = cambiar(c.accion, c.argumentos);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error(), c.error);
    }
    // None of the failed calls changed a state.
    EXPECT_EQ(lista(), AL_EMPEZAR);
}

// Both spellings resolve to the same program and are not merged: the sentence names it twice and
// the record has two entries.
TEST_F(Inicio, DosNombresParaElMismoPrograma) {
    auto r = cambiar("inicio", {{"programas", {"Spotify", "spotify"}}}, true);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->texto, "«Spotify» y «Spotify» arrancan con Windows");
    EXPECT_EQ(r->inverso->argumentos.at("cambios").size(), 2u);
}

}  // namespace

}  // namespace unidad_agente_pc_inicio_test
