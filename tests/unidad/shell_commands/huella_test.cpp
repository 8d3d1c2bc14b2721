/*
 * Checks how a machine's fingerprint is made and kept stable. A GUID is read from a registry
 * store; when the store has none, it is built from a machine-id file and saved there, so later
 * reads no longer depend on that file. The fingerprint is then a hash of that GUID as 64 lowercase
 * hex digits. The store and the id file live in a temporary folder, so each case chooses what is
 * present.
 */
#include "plataforma/id_maquina.hpp"
#include "shell_commands/huella.hpp"

#include <gtest/gtest.h>

#include "soporte/carpeta_temporal.hpp"

namespace unidad_shell_commands_huella_test {

namespace {

using plataforma::Raiz;
using plataforma::RegistroEnArchivo;
using plataforma::ValorRegistro;

TEST(Huella, Sha256DeEtiquetaYMaquina) {
    EXPECT_EQ(shell_commands::huella_de(""), "9363d67bfb502ade696c688ee38f7c1510a9658b05210463d2459a5e2beeac19");
    EXPECT_EQ(shell_commands::huella_de("abc-DEF"), "a65800ef1e329ae45cefc52e3a22dfbbf3dda65bc687a7fc5edca917ff8188af");
    // Letter case counts, so a GUID must reach the hash exactly as it was stored.
    EXPECT_NE(shell_commands::huella_de("ABC-DEF"), shell_commands::huella_de("abc-def"));
}

TEST(Huella, GuidDesdeMachineId) {
    // The trailing newline is dropped, the letters are lowered and the 32 digits are grouped
    // 8-4-4-4-12.
    EXPECT_EQ(plataforma::guid_desde_machine_id("0123456789ABCDEF0123456789abcdef\n"),
              "01234567-89ab-cdef-0123-456789abcdef");
    EXPECT_EQ(plataforma::guid_desde_machine_id(""), "");
    // One digit short gives an empty result, as does the 32-character text below that ends in a
    // "g".
    EXPECT_EQ(plataforma::guid_desde_machine_id("0123456789abcdef0123456789abcde"), "");
    EXPECT_EQ(plataforma::guid_desde_machine_id("0123456789abcdef0123456789abcdeg"), "");
}

class IdMaquina : public unidad::CarpetaTemporal {
protected:
    std::filesystem::path almacen() { return dir / "cfg" / "registro.json"; }
    std::filesystem::path machine_id() { return dir / "machine-id"; }
};

TEST_F(IdMaquina, SeSiembraUnaVezYSeConserva) {
    escribir(machine_id(), "0123456789abcdef0123456789abcdef\n");
    RegistroEnArchivo r(almacen());
    EXPECT_EQ(plataforma::leer_machine_guid(r, machine_id()), "01234567-89ab-cdef-0123-456789abcdef");
    // The system's id changing later does not change ours.
    escribir(machine_id(), "ffffffffffffffffffffffffffffffff\n");
    EXPECT_EQ(plataforma::leer_machine_guid(r, machine_id()), "01234567-89ab-cdef-0123-456789abcdef");
}

TEST_F(IdMaquina, ElValorGuardadoSeLeeTalCual) {
    RegistroEnArchivo r(almacen());
    ASSERT_TRUE(r.escribir(Raiz::Maquina, plataforma::kClaveCriptografia, "MachineGuid", ValorRegistro::sz("ABC-def")).ok());
    // There is no id file here, and the stored text is returned without being lowered or checked
    // for the shape of a GUID.
    EXPECT_EQ(plataforma::leer_machine_guid(r, machine_id()), "ABC-def");
}

TEST_F(IdMaquina, SinValorDeTextoNiMachineIdQuedaVacio) {
    RegistroEnArchivo r(almacen());
    EXPECT_EQ(plataforma::leer_machine_guid(r, machine_id()), "");  // no machine-id file to seed from
    ASSERT_TRUE(r.escribir(Raiz::Maquina, plataforma::kClaveCriptografia, "MachineGuid", ValorRegistro::dword(7)).ok());
    escribir(machine_id(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(plataforma::leer_machine_guid(r, machine_id()), "") << "a non-text value is not replaced";
}

TEST_F(IdMaquina, DeviceHashEsEstableYDeSesentaYCuatroHex) {
    // Moves the system store into the temporary folder, so device_hash does not write to the
    // user's own.
    fijar_entorno("XDG_CONFIG_HOME", dir.string());
    auto a = shell_commands::device_hash();
    EXPECT_EQ(a, shell_commands::device_hash());
    ASSERT_EQ(a.size(), 64u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    auto guid = plataforma::leer_machine_guid(plataforma::registro_del_sistema());
    EXPECT_EQ(a, shell_commands::huella_de(guid));
}

}  // namespace

}  // namespace unidad_shell_commands_huella_test
