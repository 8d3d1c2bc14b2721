#include "lib/inicio_windows.hpp"
#include "plataforma/config_aplicacion.hpp"
#include "plataforma/registro.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>

#include "soporte/carpeta_temporal.hpp"

namespace unidad_lib_inicio_windows_test {

namespace {

using plataforma::Raiz;
using plataforma::RegistroEnArchivo;
using plataforma::ValorRegistro;

class AlmacenRegistro : public unidad::CarpetaTemporal {
protected:
    std::filesystem::path ruta() { return dir / "com.david.desktop" / "registro.json"; }
};

TEST_F(AlmacenRegistro, GuardaValoresConSuTipo) {
    RegistroEnArchivo r(ruta());
    const std::vector<ValorRegistro> valores = {
        ValorRegistro::sz("\"C:\\david.exe\""), ValorRegistro::expand_sz("%APPDATA%"),
        ValorRegistro::multi_sz({"a", "", "b"}), ValorRegistro::dword(4294967295u),
        ValorRegistro::qword(UINT64_MAX), ValorRegistro::binario(std::string("\0\xff", 2)),
    };
    for (std::size_t i = 0; i < valores.size(); ++i)
        ASSERT_TRUE(r.escribir(Raiz::UsuarioActual, plataforma::kClaveRun, "v" + std::to_string(i), valores[i]).ok());
    RegistroEnArchivo otra(ruta());  // read back from the file, not from memory
    for (std::size_t i = 0; i < valores.size(); ++i) {
        auto v = otra.leer(Raiz::UsuarioActual, plataforma::kClaveRun, "v" + std::to_string(i));
        ASSERT_TRUE(v.ok()) << i;
        EXPECT_EQ(*v, valores[i]) << i;
    }
    EXPECT_EQ(valores[2].como_texto(), std::string("a\0\0b", 4));
    EXPECT_EQ(valores[3].como_texto(), std::nullopt);
}

TEST_F(AlmacenRegistro, NombresSinDistinguirMayusculasYRaicesSeparadas) {
    RegistroEnArchivo r(ruta());
    ASSERT_TRUE(r.escribir(Raiz::UsuarioActual, "control panel\\INTERNATIONAL", "LocaleName", ValorRegistro::sz("es-ES")).ok());
    ASSERT_TRUE(r.escribir(Raiz::UsuarioActual, plataforma::kClaveInternacional, "localename", ValorRegistro::sz("en-GB")).ok());
    auto v = r.leer(Raiz::UsuarioActual, "Control Panel\\International\\", "LOCALENAME");
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v->texto, "en-GB");
    auto otra = r.leer(Raiz::Maquina, plataforma::kClaveInternacional, "LocaleName");
    ASSERT_FALSE(otra.ok());
    EXPECT_TRUE(otra.error().no_encontrado());
}

TEST_F(AlmacenRegistro, LasClavesSeAbrenNoSeCrean) {
    RegistroEnArchivo r(ruta());
    auto e = r.escribir(Raiz::UsuarioActual, "Software\\Otro", "x", ValorRegistro::dword(1));
    ASSERT_FALSE(e.ok());
    EXPECT_TRUE(e.error().no_encontrado());
    EXPECT_NE(e.error().texto.find("(os error 2)"), std::string::npos) << e.error().texto;
    ASSERT_TRUE(r.crear_clave(Raiz::UsuarioActual, "Software\\Otro").ok());
    EXPECT_TRUE(r.escribir(Raiz::UsuarioActual, "Software\\Otro", "x", ValorRegistro::dword(1)).ok());

    EXPECT_TRUE(r.borrar(Raiz::UsuarioActual, "Software\\Otro", "X").ok());
    EXPECT_TRUE(r.borrar(Raiz::UsuarioActual, "Software\\Otro", "x").error().no_encontrado());
}

TEST_F(AlmacenRegistro, SoloElUsuarioPuedeLeerlo) {
    RegistroEnArchivo r(ruta());
    ASSERT_TRUE(r.escribir(Raiz::UsuarioActual, plataforma::kClaveRun, "david", ValorRegistro::sz("x")).ok());
    using std::filesystem::perms;
    EXPECT_EQ(std::filesystem::status(ruta()).permissions() & perms::all, perms::owner_read | perms::owner_write);
    EXPECT_EQ(std::filesystem::status(ruta().parent_path()).permissions() & perms::all, perms::owner_all);
    // Replacing a file that somebody widened makes it private again.
    std::filesystem::permissions(ruta(), perms::others_read, std::filesystem::perm_options::add);
    ASSERT_TRUE(r.escribir(Raiz::UsuarioActual, plataforma::kClaveRun, "david", ValorRegistro::sz("y")).ok());
    EXPECT_EQ(std::filesystem::status(ruta()).permissions() & perms::all, perms::owner_read | perms::owner_write);
}

TEST_F(AlmacenRegistro, UnAlmacenDanadoSeApartaAlCambiar) {
    // A value 300,000 levels deep once crashed every launch.
    const std::string hondo = "{\"formato\":1,\"claves\":{\"HKCU\\\\X\":{\"v\":" + std::string(300000, '[') +
                              std::string(300000, ']') + "}}}";
    for (const std::string& danado : {std::string("{ no es json"), hondo}) {
        std::filesystem::remove(ruta().parent_path() / "registro-danado.json");
        escribir(ruta(), danado);
        RegistroEnArchivo r(ruta());
        EXPECT_TRUE(r.leer(Raiz::UsuarioActual, plataforma::kClaveRun, "david").error().no_encontrado());
        ASSERT_TRUE(r.escribir(Raiz::UsuarioActual, plataforma::kClaveRun, "david", ValorRegistro::sz("x")).ok());
        EXPECT_EQ(leer(ruta().parent_path() / "registro-danado.json"), danado);
        EXPECT_TRUE(r.leer(Raiz::UsuarioActual, plataforma::kClaveRun, "david").ok());
    }
}

// A store that cannot be read (a folder or a link in its place) is an error
// of each call, with the system's text, as an unopenable key is on Windows:
// never a crash, and not set aside as a damaged store.
TEST_F(AlmacenRegistro, UnAlmacenIlegibleEsUnErrorDeCadaLlamada) {
    const std::pair<const char*, std::function<void()>> casos[] = {
        {"Is a directory (os error 21)", [&] { std::filesystem::create_directories(ruta()); }},
        {"Too many levels of symbolic links (os error 40)",
         [&] {
             escribir(dir / "otro.json", R"({"formato": 1, "claves": {}})");
             std::filesystem::create_symlink(dir / "otro.json", ruta());
         }},
    };
    for (const auto& [texto, plantar] : casos) {
        std::filesystem::remove_all(ruta().parent_path());
        std::filesystem::create_directories(ruta().parent_path());
        plantar();
        RegistroEnArchivo r(ruta());
        auto l = r.leer(Raiz::UsuarioActual, plataforma::kClaveRun, "david");
        ASSERT_FALSE(l.ok()) << texto;
        EXPECT_EQ(l.error().texto, texto);
        EXPECT_EQ(r.escribir(Raiz::UsuarioActual, plataforma::kClaveRun, "david", ValorRegistro::sz("x")).error().texto,
                  texto);
        EXPECT_EQ(r.borrar(Raiz::UsuarioActual, plataforma::kClaveRun, "david").error().texto, texto);
        EXPECT_EQ(r.crear_clave(Raiz::UsuarioActual, "Software\\Otro").error().texto, texto);
        EXPECT_FALSE(std::filesystem::exists(ruta().parent_path() / "registro-danado.json")) << texto;
    }
    EXPECT_EQ(leer(dir / "otro.json"), R"({"formato": 1, "claves": {}})");
}

class Autostart : public unidad::CarpetaTemporal {
protected:
    void SetUp() override {
        CarpetaTemporal::SetUp();
        fijar_entorno("XDG_CONFIG_HOME", dir.string());
        fijar_entorno("APPDATA", (dir / "otra-parte").string());
    }
    std::filesystem::path config() { return dir / "com.david.desktop"; }
    plataforma::Registro& registro() { return plataforma::registro_del_sistema(); }
    lib::EntornoInicio entorno() { return {std::filesystem::path("/opt/david/david"), config()}; }
};

TEST_F(Autostart, ActivarEscribeLaRutaEntreComillasYLaPreferencia) {
    EXPECT_FALSE(lib::inicio_con_windows_activo());
    ASSERT_TRUE(lib::aplicar_inicio_con_windows(registro(), entorno(), true).ok());
    auto v = registro().leer(Raiz::UsuarioActual, plataforma::kClaveRun, "david");
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(*v, ValorRegistro::sz("\"/opt/david/david\""));
    EXPECT_EQ(leer(config() / "startup-preference.json"), "true");
    EXPECT_TRUE(lib::inicio_con_windows_activo());
    // The store lives in the roaming folder, not where APPDATA points.
    EXPECT_TRUE(std::filesystem::exists(config() / "registro.json"));
    EXPECT_FALSE(std::filesystem::exists(dir / "otra-parte"));

    ASSERT_TRUE(lib::aplicar_inicio_con_windows(registro(), entorno(), false).ok());
    EXPECT_FALSE(lib::inicio_con_windows_activo());
    EXPECT_EQ(leer(config() / "startup-preference.json"), "false");
}

TEST_F(Autostart, ElProgramaEnMarchaEsElQueSeRegistra) {
    ASSERT_TRUE(lib::aplicar_inicio_con_windows(true).ok());
    auto v = registro().leer(Raiz::UsuarioActual, plataforma::kClaveRun, "david");
    ASSERT_TRUE(v.ok());
    EXPECT_EQ(v->texto, "\"" + std::filesystem::read_symlink("/proc/self/exe").string() + "\"");
}

TEST_F(Autostart, DesactivarSinValorNoBorraNadaYGuardaFalse) {
    ASSERT_TRUE(lib::aplicar_inicio_con_windows(registro(), entorno(), false).ok());
    EXPECT_EQ(leer(config() / "startup-preference.json"), "false");
}

TEST_F(Autostart, SoloCuentaQueElValorSeaTexto) {
    ASSERT_TRUE(registro().escribir(Raiz::UsuarioActual, plataforma::kClaveRun, "david", ValorRegistro::dword(1)).ok());
    EXPECT_FALSE(lib::inicio_con_windows_activo());
    // Not ours: turning off leaves that value in place.
    ASSERT_TRUE(lib::aplicar_inicio_con_windows(registro(), entorno(), false).ok());
    EXPECT_TRUE(registro().leer(Raiz::UsuarioActual, plataforma::kClaveRun, "david").ok());

    ASSERT_TRUE(registro()
                    .escribir(Raiz::UsuarioActual, plataforma::kClaveRun, "david",
                              ValorRegistro::sz("\"C:\\otro\\programa.exe\""))
                    .ok());
    EXPECT_TRUE(lib::inicio_con_windows_activo());
}

TEST_F(Autostart, UnRegistroQueNoSePuedeEscribirNoTocaLaPreferencia) {
    escribir(config() / "startup-preference.json", "false");
    // The store's folder is a plain file: the store cannot be written.
    escribir(dir / "bloqueo", "x");
    RegistroEnArchivo roto(dir / "bloqueo" / "registro.json");
    auto r = lib::aplicar_inicio_con_windows(roto, entorno(), true);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find("(os error "), std::string::npos) << r.error();
    EXPECT_EQ(leer(config() / "startup-preference.json"), "false");
}

TEST_F(Autostart, ErroresDeLaPreferenciaDejanElRegistroCambiado) {
    auto sin_roaming = entorno();
    sin_roaming.carpeta_config = lib::falla("unknown path");
    auto r = lib::aplicar_inicio_con_windows(registro(), sin_roaming, true);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "unknown path");
    EXPECT_TRUE(lib::inicio_con_windows_activo());

    auto sin_programa = entorno();
    sin_programa.programa = lib::falla("sin ruta (os error 2)");
    EXPECT_EQ(lib::aplicar_inicio_con_windows(registro(), sin_programa, true).error(), "sin ruta (os error 2)");
}

TEST_F(Autostart, LaCarpetaEsLaDeConfiguracionDelUsuario) {
    fijar_entorno("XDG_CONFIG_HOME", "relativa");  // not absolute: ignored
    fijar_entorno("HOME", dir.string());
    EXPECT_EQ(*plataforma::carpeta_config_aplicacion(), dir / ".config" / "com.david.desktop");
    EXPECT_FALSE(lib::inicio_con_windows_activo());
}

TEST_F(Autostart, AlArrancarSeAplicaLaPreferenciaGuardada) {
    // No file yet: on, and the file is written.
    ASSERT_TRUE(lib::aplicar_preferencia_al_arrancar(registro(), entorno(), true).ok());
    EXPECT_TRUE(lib::inicio_con_windows_activo());
    EXPECT_EQ(leer(config() / "startup-preference.json"), "true");

    escribir(config() / "startup-preference.json", "false\n");
    ASSERT_TRUE(lib::aplicar_preferencia_al_arrancar(registro(), entorno(), true).ok());
    EXPECT_FALSE(lib::inicio_con_windows_activo());

    // Without a usable cloud address nothing is applied.
    escribir(config() / "startup-preference.json", "true");
    ASSERT_TRUE(lib::aplicar_preferencia_al_arrancar(registro(), entorno(), false).ok());
    EXPECT_FALSE(lib::inicio_con_windows_activo());

    // Errors of applying are dropped; a missing roaming folder is not.
    auto sin_programa = entorno();
    sin_programa.programa = lib::falla("x (os error 2)");
    EXPECT_TRUE(lib::aplicar_preferencia_al_arrancar(registro(), sin_programa, true).ok());
    auto sin_roaming = entorno();
    sin_roaming.carpeta_config = lib::falla("unknown path");
    auto r = lib::aplicar_preferencia_al_arrancar(registro(), sin_roaming, false);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "unknown path");
}

// The same unreadable store at launch and behind set_autostart: the launch
// step goes on, and turning start with the system on answers the error text.
TEST_F(Autostart, UnAlmacenIlegibleNoTumbaElArranqueNiElComando) {
    std::filesystem::create_directories(config() / "registro.json");
    escribir(config() / "startup-preference.json", "false");
    EXPECT_FALSE(lib::inicio_con_windows_activo());
    EXPECT_TRUE(lib::aplicar_preferencia_al_arrancar(registro(), entorno(), true).ok());
    auto r = lib::aplicar_inicio_con_windows(true);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Is a directory (os error 21)");
    EXPECT_EQ(leer(config() / "startup-preference.json"), "false");
    // A preference file that is not a file reads as on, without a crash.
    std::filesystem::remove(config() / "startup-preference.json");
    std::filesystem::create_directories(config() / "startup-preference.json");
    EXPECT_TRUE(lib::preferencia_inicio(config() / "startup-preference.json"));
}

TEST_F(Autostart, LecturaDeLaPreferencia) {
    const std::vector<std::pair<std::optional<std::string>, bool>> casos = {
        {std::nullopt, true}, {"true", true},    {"false", false}, {"false\n", false}, {" \t\r\nfalse  ", false},
        {"", true},           {"0", true},       {"FALSE", true},  {"no", true},       {"\"false\"", true},
        {"false false", true}, {"false,", true},
    };
    auto archivo = config() / "startup-preference.json";
    for (const auto& [contenido, esperado] : casos) {
        std::filesystem::remove(archivo);
        if (contenido) escribir(archivo, *contenido);
        EXPECT_EQ(lib::preferencia_inicio(archivo), esperado) << contenido.value_or("<sin archivo>");
    }
}

}  // namespace

}  // namespace unidad_lib_inicio_windows_test
