// The platform layer against the real Windows calls (under Wine in CI): the
// registry, the known folders, the environment block, the process snapshot,
// file replacement and the errors a failing call gives.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "lib/base/archivos.hpp"
#include "lib/iconos_ventana.hpp"
#include "lib/idioma.hpp"
#include "lib/inicio_windows.hpp"
#include "plataforma/caja_secreta.hpp"
#include "plataforma/datos.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/id_maquina.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/registro.hpp"
#include "plataforma/rutas.hpp"
#include "soporte/variable_entorno.hpp"

namespace {

namespace fs = std::filesystem;
using plataforma::Raiz;
using plataforma::ValorRegistro;

plataforma::Registro& registro() { return plataforma::registro_del_sistema(); }

// A folder of its own under the user's temporary folder, removed afterwards.
class CarpetaWindows : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / ("david-win-" + std::string(info->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    static std::string leer(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    fs::path dir;
};

TEST(RegistroWindows, ValorRunDeIdaYVuelta) {
    constexpr std::string_view kNombre = "david-prueba";
    auto& r = registro();
    (void)r.borrar(Raiz::UsuarioActual, plataforma::kClaveRun, kNombre);

    const auto valores = {
        ValorRegistro::sz("\"C:\\Archivos de programa\\david\\david.exe\" --año"),
        ValorRegistro::expand_sz("%APPDATA%\\david"),
        ValorRegistro::multi_sz({"uno", "", "dos ñ"}),
        ValorRegistro::dword(0xDEADBEEF),
        ValorRegistro::qword(0x0123456789ABCDEFull),
        ValorRegistro::binario(std::string("\0\x01\xff", 3)),
    };
    for (const auto& v : valores) {
        ASSERT_TRUE(r.escribir(Raiz::UsuarioActual, plataforma::kClaveRun, kNombre, v).ok());
        auto leido = r.leer(Raiz::UsuarioActual, plataforma::kClaveRun, kNombre);
        ASSERT_TRUE(leido.ok()) << leido.error().texto;
        EXPECT_EQ(*leido, v) << plataforma::nombre_tipo(v.tipo);
    }
    // Names compare without regard to letter case, as in the store file.
    EXPECT_TRUE(r.leer(Raiz::UsuarioActual, plataforma::kClaveRun, "DAVID-PRUEBA").ok());

    ASSERT_TRUE(r.borrar(Raiz::UsuarioActual, plataforma::kClaveRun, kNombre).ok());
    auto falta = r.leer(Raiz::UsuarioActual, plataforma::kClaveRun, kNombre);
    ASSERT_FALSE(falta.ok());
    EXPECT_TRUE(falta.error().no_encontrado());
}

TEST(RegistroWindows, LosFallosDicenLoMismoQueElAlmacenDeArchivo) {
    auto& r = registro();
    // A missing value, a missing key, deleting a missing value: the store
    // file's words for the same cases.
    const std::string kFalta = "No such file or directory (os error 2)";
    auto valor = r.leer(Raiz::UsuarioActual, plataforma::kClaveRun, "no-existe-david");
    ASSERT_FALSE(valor.ok());
    EXPECT_TRUE(valor.error().no_encontrado());
    EXPECT_EQ(valor.error().texto, kFalta);
    auto clave = r.leer(Raiz::UsuarioActual, "Software\\david\\no\\existe", "x");
    ASSERT_FALSE(clave.ok());
    EXPECT_EQ(clave.error().texto, kFalta);
    auto borrar = r.borrar(Raiz::UsuarioActual, plataforma::kClaveRun, "no-existe-david");
    ASSERT_FALSE(borrar.ok());
    EXPECT_EQ(borrar.error().texto, kFalta);
    // Writing under a key that is not there: the key is never made.
    auto escribir = r.escribir(Raiz::UsuarioActual, "Software\\david\\no\\existe", "x", ValorRegistro::sz("y"));
    ASSERT_FALSE(escribir.ok());
    EXPECT_EQ(escribir.error().texto, kFalta);
}

TEST(RegistroWindows, CrearClaveYEscribirDebajo) {
    auto& r = registro();
    ASSERT_TRUE(r.crear_clave(Raiz::UsuarioActual, "Software\\david-prueba\\a\\b").ok());
    ASSERT_TRUE(r.crear_clave(Raiz::UsuarioActual, "Software\\david-prueba\\a\\b").ok());  // already there: fine
    ASSERT_TRUE(r.escribir(Raiz::UsuarioActual, "Software\\david-prueba\\a\\b", "v", ValorRegistro::dword(7)).ok());
    EXPECT_EQ(r.leer(Raiz::UsuarioActual, "Software\\david-prueba\\a\\b", "v")->numero, 7u);
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\david-prueba");
}

TEST(RegistroWindows, LocaleNameDecideElIdioma) {
    auto& r = registro();
    auto antes = r.leer(Raiz::UsuarioActual, plataforma::kClaveInternacional, "LocaleName");
    ASSERT_TRUE(r.escribir(Raiz::UsuarioActual, plataforma::kClaveInternacional, "LocaleName",
                           ValorRegistro::sz("en-GB"))
                    .ok());
    EXPECT_TRUE(lib::idioma_ingles(std::nullopt, r));
    ASSERT_TRUE(r.escribir(Raiz::UsuarioActual, plataforma::kClaveInternacional, "LocaleName",
                           ValorRegistro::sz("es-ES"))
                    .ok());
    EXPECT_FALSE(lib::idioma_ingles(std::nullopt, r));
    if (antes.ok())
        (void)r.escribir(Raiz::UsuarioActual, plataforma::kClaveInternacional, "LocaleName", *antes);
}

TEST(RegistroWindows, MachineGuidDeHKLM) {
    // The installation's own value, as the system keeps it; never derived
    // from anything on this side.
    const std::string guid = plataforma::leer_machine_guid(registro(), "C:\\no-hay-machine-id");
    ASSERT_EQ(guid.size(), 36u) << guid;
    EXPECT_EQ(guid[8], '-');
    EXPECT_EQ(guid[13], '-');
    auto directo = registro().leer(Raiz::Maquina, plataforma::kClaveCriptografia, "MachineGuid");
    ASSERT_TRUE(directo.ok());
    EXPECT_EQ(directo->texto, guid);
}

TEST_F(CarpetaWindows, InicioConWindowsEnElValorRun) {
    auto& r = registro();
    (void)r.borrar(Raiz::UsuarioActual, plataforma::kClaveRun, lib::kValorRun);
    lib::EntornoInicio entorno{lib::ruta_del_programa(), dir / "config"};
    ASSERT_TRUE(entorno.programa.ok());

    ASSERT_TRUE(lib::aplicar_inicio_con_windows(r, entorno, true).ok());
    EXPECT_TRUE(lib::inicio_con_windows_activo());
    auto v = r.leer(Raiz::UsuarioActual, plataforma::kClaveRun, lib::kValorRun);
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v->texto, "\"" + plataforma::texto(*entorno.programa) + "\"");
    EXPECT_EQ(leer(dir / "config" / std::string(lib::kArchivoPreferenciaInicio)), "true");

    ASSERT_TRUE(lib::aplicar_inicio_con_windows(r, entorno, false).ok());
    EXPECT_FALSE(lib::inicio_con_windows_activo());
    EXPECT_EQ(leer(dir / "config" / std::string(lib::kArchivoPreferenciaInicio)), "false");
}

TEST(CarpetasWindows, CarpetasConocidas) {
    auto roaming = plataforma::carpeta_configuracion();
    ASSERT_TRUE(roaming.has_value());
    EXPECT_TRUE(fs::is_directory(plataforma::ruta(*roaming))) << *roaming;
    EXPECT_NE(roaming->find("AppData\\Roaming"), std::string::npos) << *roaming;

    const std::string temporal = plataforma::carpeta_temporal();
    EXPECT_TRUE(fs::is_directory(plataforma::ruta(temporal))) << temporal;

    // The data folder: $APPDATA\david; without APPDATA (or with it empty) the
    // temporary folder, never the working folder.
    {
        prueba::VariableEntorno appdata("APPDATA", "C:\\datos ñ");
        EXPECT_EQ(plataforma::texto(plataforma::carpeta_datos()), "C:\\datos ñ\\david");
        EXPECT_EQ(plataforma::texto(plataforma::ruta_datos("errores.log")), "C:\\datos ñ\\david\\errores.log");
    }
    for (auto valor : {std::optional<std::string>(), std::optional<std::string>("")}) {
        prueba::VariableEntorno appdata("APPDATA", valor);
        EXPECT_EQ(plataforma::texto(plataforma::carpeta_datos()), plataforma::unir(temporal, "david"));
    }
}

TEST(EntornoWindows, SinPonerYVacioNoSonLoMismo) {
    {
        prueba::VariableEntorno v("DAVID_PRUEBA_ENTORNO", std::nullopt);
        EXPECT_EQ(plataforma::entorno::leer("DAVID_PRUEBA_ENTORNO"), std::nullopt);
    }
    {
        prueba::VariableEntorno v("DAVID_PRUEBA_ENTORNO", "");
        EXPECT_EQ(plataforma::entorno::leer("DAVID_PRUEBA_ENTORNO"), std::optional<std::string>(""));
    }
    {
        prueba::VariableEntorno v("DAVID_PRUEBA_ENTORNO", "C:\\año\\ñ");
        EXPECT_EQ(plataforma::entorno::leer("DAVID_PRUEBA_ENTORNO"), std::optional<std::string>("C:\\año\\ñ"));
    }
    // An unpaired surrogate is not text: it counts as unset.
    SetEnvironmentVariableW(L"DAVID_PRUEBA_ENTORNO", L"a\xD800z");
    EXPECT_EQ(plataforma::entorno::leer("DAVID_PRUEBA_ENTORNO"), std::nullopt);
    SetEnvironmentVariableW(L"DAVID_PRUEBA_ENTORNO", nullptr);
}

TEST(ProcesosWindows, LaListaDelSistemaNosIncluye) {
    const auto nombres = plataforma::lista_procesos();
    EXPECT_NE(std::find(nombres.begin(), nombres.end(), "pruebas_windows.exe"), nombres.end());
    EXPECT_GT(nombres.size(), 1u);
}

TEST_F(CarpetaWindows, ReemplazarUnArchivoQueExiste) {
    // A name outside any ANSI code page: the temporary name beside it too.
    const auto destino = dir / plataforma::ruta("ajustes ñ € Ω.json");
    ASSERT_TRUE(lib::escribir_archivo_atomico(destino, "viejo").ok());
    ASSERT_TRUE(lib::escribir_archivo_atomico(destino, "nuevo y más largo").ok());
    EXPECT_EQ(leer(destino), "nuevo y más largo");
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // A file someone holds open without letting others delete it (as an
    // editor or a scanner may): the old content stays whole and the error
    // is the Linux words for a refused access.
    HANDLE h = CreateFileW(destino.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    auto r = lib::escribir_archivo_atomico(destino, "otro");
    CloseHandle(h);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Permission denied (os error 13)");
    EXPECT_EQ(leer(destino), "nuevo y más largo");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(CarpetaWindows, ArchivosNuevosConNombresQueNoSonAscii) {
    auto primero = lib::escribir_archivo_nuevo(dir, "instantánea Ω", "json", "1");
    auto segundo = lib::escribir_archivo_nuevo(dir, "instantánea Ω", ".json", "2");
    ASSERT_TRUE(primero.ok()) << primero.error();
    ASSERT_TRUE(segundo.ok()) << segundo.error();
    EXPECT_EQ(plataforma::texto(primero->filename()), "instantánea Ω.json");
    EXPECT_EQ(plataforma::texto(segundo->filename()), "instantánea Ω-2.json");
    EXPECT_EQ(leer(*segundo), "2");
}

TEST_F(CarpetaWindows, LeerYAnexarConLosMismosErrores) {
    EXPECT_EQ(lib::leer_archivo(dir / "no-existe").error(), "No such file or directory (os error 2)");
    EXPECT_EQ(lib::leer_archivo(dir).error(), "Is a directory (os error 21)");
    ASSERT_TRUE(lib::anexar_linea(dir / "sub" / "registro.log", "uno").ok());
    ASSERT_TRUE(lib::anexar_linea(dir / "sub" / "registro.log", "dos").ok());
    EXPECT_EQ(leer(dir / "sub" / "registro.log"), "uno\ndos\n");
    EXPECT_EQ(lib::leer_archivo(dir / "sub" / "registro.log", 3).error(), "File too large (os error 27)");
}

TEST_F(CarpetaWindows, UnaRutaMasLargaQueMaxPath) {
    // Past MAX_PATH the system refuses the name; the answer is the one Linux
    // gives for a name it cannot take, and nothing is half written.
    const auto largo = dir / std::string(300, 'a') / "archivo.json";
    auto r = lib::escribir_archivo_atomico(largo, "x");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), lib::texto_error_os(ENAMETOOLONG));
    EXPECT_EQ(lib::leer_archivo(largo).error(), lib::texto_error_os(ENAMETOOLONG));
}

TEST(CajaSecretaWindows, IdaYVueltaYBytesAjenos) {
    auto protegido = plataforma::proteger("clave de emisión");
    ASSERT_TRUE(protegido.ok()) << protegido.error();
    EXPECT_EQ(protegido->find("clave de emisión"), std::string::npos);
    auto abierto = plataforma::desproteger(*protegido);
    ASSERT_TRUE(abierto.ok());
    EXPECT_EQ(*abierto, "clave de emisión");

    std::string danado = *protegido;
    danado[danado.size() / 2] ^= 0x40;
    EXPECT_FALSE(plataforma::desproteger(danado).ok());
    EXPECT_FALSE(plataforma::desproteger("").ok());
}

TEST(IconosWindows, SinVentanaOSinRecursoElIconoPorDefecto) {
    // No native window: the default icon, and nothing loaded.
    int por_defecto = 0;
    auto p = brand_icons::plataforma_win32(0, [&] { ++por_defecto; });
    brand_icons::WindowIconState estado;
    brand_icons::apply_window_icons(*p, estado);
    EXPECT_EQ(por_defecto, 1);
    EXPECT_FALSE(estado.entrada().has_value());
    // This program carries no icon resource: the system's "resource not
    // found" error (1812 to 1814, by how much of it is missing), as text.
    auto icono = brand_icons::load_icon(reinterpret_cast<std::uintptr_t>(GetModuleHandleW(nullptr)), 16, 16);
    ASSERT_FALSE(icono.ok());
    EXPECT_NE(icono.error().find(" (os error 181"), std::string::npos) << icono.error();
}

}  // namespace
