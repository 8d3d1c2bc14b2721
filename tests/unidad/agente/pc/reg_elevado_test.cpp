// reg.exe run with the user's permission, a fake one under the tests' Windows
// root whose permission prompt the test answers.

#include <gtest/gtest.h>

#include "agente/pc/ayudantes.hpp"
#include "soporte/raiz_windows.hpp"

namespace unidad_agente_pc_reg_elevado_test {

namespace {

using agente::pc::reg_elevado;
using Textos = std::vector<std::string>;

// One element per argument, so the recorded call can be compared with this vector whole.
// "HwSchMode" and its data "2" must each arrive as a single entry.
const Textos kGpu = {"add", "HKLM\\SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers", "/v", "HwSchMode",
                     "/t", "REG_DWORD", "/d", "2", "/f"};

TEST(RegElevado, ConPermiso) {
    prueba::RaizWindows raiz;
    raiz.instalar_herramienta("reg.exe");
    raiz.consentimiento(true);
    ASSERT_TRUE(reg_elevado(kGpu).ok());
    // A single quote and spaces are plain characters of one argument.
    const Textos con_comilla = {"add", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "/v", "Bob's app",
                                "/t", "REG_SZ", "/d", "C:\\Program Files\\Bob\\bob.exe", "/f"};
    ASSERT_TRUE(reg_elevado(con_comilla).ok());
    const auto llamadas = raiz.llamadas();
    ASSERT_EQ(llamadas.size(), 2u);
    EXPECT_EQ(llamadas[0].herramienta, "reg.exe");
    EXPECT_EQ(llamadas[0].argumentos, kGpu);
    EXPECT_EQ(llamadas[1].argumentos, con_comilla);
}

TEST(RegElevado, SinPermisoNadaCorre) {
    prueba::RaizWindows raiz;
    // The tool is installed here so that the empty call log below can only come from the refused
    // prompt, not from a missing reg.exe.
    raiz.instalar_herramienta("reg.exe");
    raiz.consentimiento(false);
    const auto r = reg_elevado(kGpu);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "No diste permiso en la ventana de Windows, así que no cambié nada.");
    EXPECT_TRUE(raiz.llamadas().empty());
}

TEST(RegElevado, FallosDeWindows) {
    prueba::RaizWindows raiz;
    // This call has to come before the install: with no reg.exe in the root, the failure reported
    // is the missing editor.
    const auto sin_reg = reg_elevado(kGpu);
    ASSERT_FALSE(sin_reg.ok());
    EXPECT_EQ(sin_reg.error(), "Windows no lo aplicó: no encontré el editor del registro en la carpeta de sistema");
    raiz.instalar_herramienta("reg.exe");
    raiz.consentimiento(true);
    // Empty output, an error text and exit code 1. The expected message quotes only the code, not
    // the tool's own text.
    raiz.guion("reg.exe", {{"", "ERROR: Acceso denegado.", 1}});
    const auto r = reg_elevado(kGpu);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Windows no lo aplicó: el editor del registro acabó con el código 1");
    // An unsafe value never reaches the prompt.
    Textos barra = kGpu;
    // The literal ends in one real backslash, which under Windows command-line quoting can escape
    // a closing quote.
    barra[1] = "HKCU\\Software\\";
    const auto negada = reg_elevado(barra);
    ASSERT_FALSE(negada.ok());
    EXPECT_EQ(negada.error(), agente::pc::kArgumentoRegInseguro);
    // The single call is the run that exited with 1; the missing tool and the rejected value added
    // none.
    EXPECT_EQ(raiz.llamadas().size(), 1u);
}

}  // namespace

}  // namespace unidad_agente_pc_reg_elevado_test
