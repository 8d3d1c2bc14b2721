// winget through the real runner: the fake winget.exe of a small Windows logs
// its argument lists and answers scripted output, exit codes and delays.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "fakes/winget/salida_winget.hpp"
#include "plataforma/reloj.hpp"
#include "soporte/raiz_windows.hpp"
#include "soporte/variable_entorno.hpp"
#include "winget/winget.hpp"

namespace unidad_winget_winget_test {

namespace {

using namespace std::chrono_literals;
using Respuesta = prueba::RespuestaHerramienta;

// The query is a single element although it contains a space, so a search that split it into two
// arguments would not compare equal.
const std::vector<std::string> kBuscarObs{"search", "--query", "obs studio", "--source", "winget",
                                          "--accept-source-agreements", "--disable-interactivity"};

// The id goes in untouched, without trimming, so a test can pass one with a leading space and
// check that winget receives exactly that.
std::vector<std::string> instalar_args(const std::string& id) {
    return {"install", "--exact", "--id", id, "--source", "winget", "--silent",
            "--accept-package-agreements", "--accept-source-agreements", "--disable-interactivity"};
}

// instalar runs this query before the install itself, so it comes first in the expected calls of
// an install. It has neither --silent nor --accept-package-agreements, which only the install
// passes.
std::vector<std::string> lista_args(const std::string& id) {
    return {"list", "--exact", "--id", id, "--source", "winget", "--accept-source-agreements", "--disable-interactivity"};
}

// Keeps only the argument lists, in the order of the log, so one comparison checks the number of
// runs, their order and every argument.
std::vector<std::vector<std::string>> argumentos(const prueba::RaizWindows& raiz) {
    std::vector<std::vector<std::string>> out;
    for (const auto& l : raiz.llamadas()) out.push_back(l.argumentos);
    return out;
}

// GoogleTest builds a new fixture for each test, so the call log and the clock's total start
// afresh there. Within one test both keep growing, even when guion sets new answers, which is why
// later counts include earlier runs.
class Winget : public ::testing::Test {
protected:
    prueba::RaizWindows raiz;
    plataforma::RelojFalso reloj;
    // Must stay declared after reloj: it is built from it, and members are destroyed in reverse
    // order, so it goes away while the clock still exists.
    plataforma::RelojCambiado cambio{reloj};
};

// The fixture's Windows has no winget.exe until a test installs one. Search and install must then
// give the same message and leave the log empty.
TEST_F(Winget, SinWingetNadaArranca) {
    const std::string texto = "Este Windows no tiene winget (viene con el Instalador de aplicaciones).";
    const auto b = winget::buscar("obs studio");
    ASSERT_FALSE(b.ok());
    EXPECT_EQ(b.error(), texto);
    const auto i = winget::instalar("OBSProject.OBSStudio", 1);
    ASSERT_FALSE(i.ok());
    EXPECT_EQ(i.error(), texto);
    EXPECT_TRUE(raiz.llamadas().empty());

    // With no Windows at all, that is what is missing.
    prueba::VariableEntorno sin_windows("DAVID_RAIZ_WINDOWS", std::nullopt);
    // The missing Windows is reported ahead of the missing winget, so the message differs from the
    // one above although winget.exe is absent in both cases.
    EXPECT_EQ(winget::buscar("obs studio").error(), "Este sistema no es Windows, y winget sólo existe en Windows.");
}

TEST_F(Winget, BuscarPasaLaConsultaComoUnArgumento) {
    raiz.instalar_herramienta("winget.exe");
    // Each scripted answer holds standard output, standard error, exit code and delay, in that
    // order.
    raiz.guion("winget.exe", {{prueba::winget::busqueda({{{"OBS Studio", "OBSProject.OBSStudio", "31.0.3", "", ""},
                                                          {"🎥 Cámara", "Cam.Pro", "1.0", "Tag: obs", ""}},
                                                         prueba::winget::Idioma::es, true}),
                               "", 0, 0}});
    // The trailing U+3000 is an ideographic space, so trimming has to know more than ASCII blanks.
    // What reaches winget is "obs studio", as kBuscarObs expects.
    const auto r = winget::buscar("  obs studio\u3000");
    ASSERT_TRUE(r.ok()) << r.error();
    // The "Tag: obs" cell must not leak into the result: the program's last field stays empty. The
    // emoji and the accent check that names outside ASCII come through the table whole.
    EXPECT_EQ(*r, (std::vector<winget::ProgramaWinget>{{"OBS Studio", "OBSProject.OBSStudio", "31.0.3", ""},
                                                       {"🎥 Cámara", "Cam.Pro", "1.0", ""}}));
    EXPECT_EQ(argumentos(raiz), (std::vector<std::vector<std::string>>{kBuscarObs}));
}

TEST_F(Winget, ConsultaEIdMalosNoArrancanNada) {
    raiz.instalar_herramienta("winget.exe");
    // Once trimmed, a single letter is left, which is refused before any process starts.
    const auto b = winget::buscar(" o ");
    ASSERT_FALSE(b.ok());
    EXPECT_EQ(b.error(), "Dime el nombre del programa que quieres");
    // An id that begins with dashes could be read by winget as an option, so it is refused even
    // before the list query.
    const auto i = winget::instalar("--source msstore", 1);
    ASSERT_FALSE(i.ok());
    EXPECT_EQ(i.error(), "Ese identificador de programa no tiene buena pinta; no lo instalo.");
    EXPECT_TRUE(raiz.llamadas().empty());
}

TEST_F(Winget, InstalarConElIdTalCual) {
    raiz.instalar_herramienta("winget.exe");
    // The first answer goes to the list query, which finds nothing, and the second to the install,
    // whose code says the package is already there.
    raiz.guion("winget.exe", {{prueba::winget::sin_resultados(prueba::winget::Idioma::en), "", 0x8A150014u, 0},
                              {"Found an existing package already installed.\n", "", 0x8A150061u, 0}});
    const auto r = winget::instalar(" OBSProject.OBSStudio", 1'700'000'000);
    ASSERT_TRUE(r.ok()) << r.error();
    // The install's code outweighs the empty list: the receipt says it was already installed, and
    // counts as a success. The two spaces after "Instalar" are the separator plus the id's own
    // leading space, and the number passed to instalar comes back as the last field.
    EXPECT_EQ(*r, obs::acciones::recibo("sistema.instalar_programa", "Instalar  OBSProject.OBSStudio",
                                        "ya estaba instalado", "Ya estaba instalado.", true, "", false,
                                        1'700'000'000));
    EXPECT_EQ(argumentos(raiz), (std::vector<std::vector<std::string>>{lista_args(" OBSProject.OBSStudio"),
                                                                       instalar_args(" OBSProject.OBSStudio")}));
}

// winget turns an install of a package already there into an upgrade that
// ends with 0: what `winget list` said before (and after) makes the receipt.
TEST_F(Winget, UnaInstalacionQueWingetVuelveActualizacion) {
    raiz.instalar_herramienta("winget.exe");
    using prueba::winget::Idioma;
    // Builds the table of a list with one row, leaving open just the installed version and the one
    // on offer.
    const auto lista = [](const char* version, const char* disponible) {
        return prueba::winget::busqueda(
            {{{"OBS Studio", "OBSProject.OBSStudio", version, disponible, "winget"}}, Idioma::es, false, 0, false, {}, true});
    };
    const std::string actualiza =
        "Se encontró un paquete existente ya instalado. Intentando actualizar el paquete instalado...\n"
        "Instalado correctamente\n";
    // Answers in order of use: the list before (30.0.2), the install that ends with 0, and the
    // list after (31.0.3).
    raiz.guion("winget.exe", {{lista("30.0.2", "31.0.3"), "", 0, 0}, {actualiza, "", 0, 0}, {lista("31.0.3", ""), "", 0, 0}});
    const auto r = winget::instalar("OBSProject.OBSStudio", 5);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->antes, "instalado (versión 30.0.2)");
    // The old version comes from the first list and the new one from the third run; the install's
    // own output names neither.
    EXPECT_EQ(r->despues, "Ya estaba instalado (versión 30.0.2) y winget lo actualizó a la versión 31.0.3.");
    EXPECT_EQ(argumentos(raiz), (std::vector<std::vector<std::string>>{lista_args("OBSProject.OBSStudio"),
                                                                       instalar_args("OBSProject.OBSStudio"),
                                                                       lista_args("OBSProject.OBSStudio")}));

    // Not there before: a new install, and no list after it.
    raiz.guion("winget.exe", {{prueba::winget::sin_resultados(Idioma::es), "", 0x8A150014u, 0}, {"Instalado\n", "", 0, 0}});
    const auto nuevo = winget::instalar("OBSProject.OBSStudio", 6);
    ASSERT_TRUE(nuevo.ok()) << nuevo.error();
    EXPECT_EQ(nuevo->antes, "no instalado");
    EXPECT_EQ(nuevo->despues, "Listo");
    // Three runs from the upgrade plus a list and an install make five; a list after the new
    // install would make six.
    EXPECT_EQ(raiz.llamadas().size(), 5u);

    // A list winget could not answer is not taken for "not installed".
    raiz.guion("winget.exe", {{"", "", 0x8A15004Bu, 0}, {"Instalado\n", "", 0, 0}});
    // The failed list does not stop the install; it only leaves the receipt unable to say what was
    // there before.
    const auto dudoso = winget::instalar("OBSProject.OBSStudio", 7);
    ASSERT_TRUE(dudoso.ok()) << dudoso.error();
    EXPECT_EQ(dudoso->antes, "no sé si estaba instalado");
}

// Each exit code's text as the program answers it after a real run.
TEST_F(Winget, CodigosDeSalidaDeUnaInstalacion) {
    raiz.instalar_herramienta("winget.exe");
    struct Caso {
        std::uint32_t codigo;
        bool exito;
        std::string texto;
    };
    // Success does not mean code 0 alone: 0x8A15002B, nothing newer to install, counts too. The
    // last row has no text of its own and falls back to the general message with the code in
    // hexadecimal.
    const Caso casos[] = {
        {0, true, "Listo"},
        {0x8A15002B, true, "Ya estaba instalado y winget no encontró una versión más nueva."},
        {0x8A15010A, false, "La instalación no terminó: hay que reiniciar Windows antes y volver a pedírmelo."},
        {0x8A150014, false, "No encontré ese programa en winget."},
        {0x8A15010C, false, "Se canceló la instalación (no se aceptó el permiso de Windows)."},
        {0x8A150006, false, "winget no pudo (código 0x8A150006)."},
    };
    for (const auto& c : casos) {
        // One answer serves both runs of each install, the list and the install, because the last
        // answer repeats. Its output appears in none of the expected texts, whereas a failed
        // search does quote what winget said.
        raiz.guion("winget.exe", {{"Installer failed with exit code: 1603\n", "", c.codigo, 0}});
        const auto r = winget::instalar("Vendor.App", 7);
        ASSERT_EQ(r.ok(), c.exito) << std::hex << c.codigo;
        EXPECT_EQ(r.ok() ? r->despues : r.error(), c.texto) << std::hex << c.codigo;
    }
}

TEST_F(Winget, ErrorInternoEnSilencioSeRepiteUnaVez) {
    raiz.instalar_herramienta("winget.exe");
    const auto tabla = prueba::winget::busqueda({{{"OBS Studio", "OBSProject.OBSStudio", "31.0.3", "", ""}}});

    // Blank on both streams: one more run, 0.4 s later, and its answer counts.
    raiz.guion("winget.exe", {{" \r\n", "\t", 0x8A150001u, 0}, {tabla, "", 0, 0}});
    const auto r = winget::buscar("obs studio");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->size(), 1u);
    EXPECT_EQ(argumentos(raiz), (std::vector<std::vector<std::string>>{kBuscarObs, kBuscarObs}));
    // The wait is read from the fake clock, which adds up every pause asked of it.
    EXPECT_EQ(reloj.esperado(), 400ms);

    // Never a third run, whatever the second one says.
    raiz.guion("winget.exe", {{"", "", 0x8A150001u, 0}});
    // The list fails silently and is repeated, then the install does the same: four runs on top of
    // the two before.
    const auto dos = winget::instalar("Vendor.App", 1);
    ASSERT_FALSE(dos.ok());
    EXPECT_EQ(dos.error(), "winget no pudo (código 0x8A150001).");
    EXPECT_EQ(raiz.llamadas().size(), 6u);  // the list before it, twice too

    // Something said: no second run.
    raiz.guion("winget.exe", {{"", "Unexpected error\n", 0x8A150001u, 0}});
    // Text on standard error alone is enough to rule out the repeat, and it is quoted in the
    // message.
    const auto una = winget::buscar("obs studio");
    ASSERT_FALSE(una.ok());
    EXPECT_EQ(una.error(), "winget no pudo (código 0x8A150001). winget dijo: Unexpected error");
    EXPECT_EQ(raiz.llamadas().size(), 7u);
    // 400 ms from the first search and 400 for each of the two repeats in the install; the last
    // search adds nothing.
    EXPECT_EQ(reloj.esperado(), 1200ms);
}

TEST_F(Winget, LasDosSalidasSeLeenJuntas) {
    raiz.instalar_herramienta("winget.exe");
    raiz.guion("winget.exe", {{prueba::winget::sin_resultados(prueba::winget::Idioma::en), "  fuente rota \n",
                               0x8A150014u, 0}});
    const auto r = winget::buscar("nada de nada");
    ASSERT_FALSE(r.ok());
    // Standard output comes first, then standard error, each trimmed and joined with " / ".
    EXPECT_EQ(r.error(), "No encontré ese programa en winget. winget dijo: "
                         "No package found matching input criteria. / fuente rota");
}

TEST_F(Winget, SinTiempoSeParaYLoDice) {
    raiz.instalar_herramienta("winget.exe");
    // Each run is stopped at its limit while the fake still waits; the limit
    // gives the fake, a real process, time to start and write down its call
    // on a busy machine.
    raiz.guion("winget.exe", {{"", "", 0, 120'000}});
    const auto b = winget::buscar("obs studio", 5s);
    ASSERT_FALSE(b.ok());
    EXPECT_EQ(b.error(), "winget tardó demasiado en buscar; prueba otra vez.");
    // The list running out of time does not cancel the install, which is still tried with its own
    // 5 s limit.
    const auto i = winget::instalar("Vendor.App", 1, 5s);
    ASSERT_FALSE(i.ok());
    // Stopping winget halfway leaves the outcome unknown, so the message must not claim that
    // nothing was installed.
    EXPECT_EQ(i.error(), "winget tardó demasiado y lo paré; no sé si llegó a instalarse.");
    EXPECT_EQ(raiz.llamadas().size(), 3u);  // the list before it ran out of time too
}

}  // namespace

}  // namespace unidad_winget_winget_test
