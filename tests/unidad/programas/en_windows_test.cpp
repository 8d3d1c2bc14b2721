// Installed programs found and opened on a small Windows built in a temporary
// folder: real shortcut files in the Start Menu and on the desktops, uninstall
// and App Paths entries in its registry, Steam's library file, OBS Studio in
// its usual folders, and real processes started through the shell.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include "plataforma/accesos.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/registro.hpp"
#include "plataforma/reloj.hpp"
#include "plataforma/windows_raiz.hpp"
#include "programas/abrir.hpp"
#include "programas/descubrir.hpp"
#include "soporte/raiz_windows.hpp"
#include "soporte/variable_entorno.hpp"
#include "unidad/programas/imprimir.hpp"

namespace unidad_programas_en_windows_test {

namespace {

namespace fs = std::filesystem;
using plataforma::Raiz;
using plataforma::ValorRegistro;
using programas::ProgramaInstalado;

// Both paths must begin with the values the fixture gives to ProgramData and APPDATA, since
// discovery builds the menu folders from those variables. A change in one place needs the same
// change in the other.
constexpr const char* kMenuComun = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
constexpr const char* kMenuUsuario = "C:\\Users\\ana\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
// Written without a root key, because the tests place the same path under the machine or under the
// current user.
constexpr const char* kDesinstalar = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr const char* kAppPaths = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths";

// A small Windows for one test: the root maps drive letters to a temporary folder and the
// variables name the folders where discovery starts. Tests put files, shortcuts and registry
// values in it, then call programas as the application would.
class UnWindows : public ::testing::Test {
protected:
    // A destructor's body runs before its members are destroyed, so raiz still translates paths
    // here. C:\suelto.exe passes the drive letter test, while a Linux path such as /usr/bin/x does
    // not and is left running.
    ~UnWindows() override {
        // Nothing started here outlives the test: while the root is ours, a
        // process image with a drive letter lies in it.
        for (const auto& p : plataforma::procesos_con_ruta())
            if (p.ruta.size() > 3 && p.ruta[1] == ':' && p.ruta[2] == '\\') plataforma::terminar_proceso(p.pid);
    }

    // A started fake logs its call once it runs.
    std::vector<prueba::Llamada> llamadas(std::size_t cuantas) {
        // A started program writes its log line in its own time, so this polls for up to 3000
        // pauses of 20 ms, one minute. It returns what there is even if that is fewer than asked,
        // so callers assert the size before indexing.
        auto l = raiz.llamadas();
        for (int i = 0; i < 3000 && l.size() < cuantas; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            l = raiz.llamadas();
        }
        return l;
    }

    // An executable file where Windows would have it (its bytes do not matter to the listing).
    void exe(std::string_view ruta) { raiz.escribir(ruta, "MZ"); }
    void acceso(const std::string& lnk, const std::string& destino) { raiz.acceso(lnk, destino); }
    // An empty nombre writes the key's default value, which is where App Paths keeps the program's
    // path. The key is created before writing to it. A failed ASSERT here leaves this helper, not
    // the test that called it.
    void valor(Raiz r, const std::string& clave, const std::string& nombre, const ValorRegistro& v) {
        auto registro = raiz.registro();
        ASSERT_TRUE(registro.crear_clave(r, clave).ok());
        ASSERT_TRUE(registro.escribir(r, clave, nombre, v).ok());
    }
    // Passing nullopt leaves DisplayName out altogether, which is a different case from a blank
    // name. The icon comes as a whole registry value so that a test can also choose its type.
    void desinstalable(Raiz r, const std::string& clave, const std::string& sub, std::optional<std::string> nombre,
                       const ValorRegistro& icono) {
        const std::string k = clave + "\\" + sub;
        if (nombre) valor(r, k, "DisplayName", ValorRegistro::sz(*nombre));
        valor(r, k, "DisplayIcon", icono);
    }
    // Compares the path letter for letter, unlike esta_abierto, so pass it in the same case the
    // program was installed with.
    std::vector<std::uint32_t> pids_de(const std::string& ruta) {
        std::vector<std::uint32_t> pids;
        for (const auto& p : plataforma::procesos_con_ruta())
            if (p.ruta == ruta) pids.push_back(p.pid);
        return pids;
    }

    // Declared before the variables, so it is built first and destroyed last, after they are gone.
    prueba::RaizWindows raiz;
    prueba::VariableEntorno datos_programas{"ProgramData", "C:\\ProgramData"};
    prueba::VariableEntorno appdata{"APPDATA", "C:\\Users\\ana\\AppData\\Roaming"};
    // The user's desktops hang from this folder: Desktop, Escritorio and OneDrive\Desktop.
    prueba::VariableEntorno perfil{"USERPROFILE", "C:\\Users\\ana"};
    prueba::VariableEntorno publico{"PUBLIC", "C:\\Users\\Public"};
};

// Which shortcuts become programs. The entries left out differ from a valid one in a single
// respect, such as depth, name, kind of target or content, so a change to one rule shows up as one
// extra or absent row.
TEST_F(UnWindows, AccesosDelMenuYLosEscritorios) {
    const std::string comun = kMenuComun, usuario = kMenuUsuario;
    // The targets are created first because a shortcut to a file that is not there is dropped.
    // With these in place, the absences in the expected list come from the rule under test.
    for (const char* e : {"C:\\Program Files\\obs-studio\\bin\\64bit\\obs64.exe", "C:\\Apps\\hondo.exe",
                          "C:\\Apps\\demasiado.exe", "C:\\Apps\\punto.exe", "C:\\Apps\\ab.exe",
                          "C:\\Windows\\System32\\cmd.exe", "C:\\App\\unins000.exe", "C:\\App\\setup.msi",
                          "C:\\Users\\ana\\AppData\\Local\\Discord\\Update.exe", "C:\\Apps\\juego.exe",
                          "C:\\Apps\\hondo2.exe", "C:\\Apps\\nube.exe", "C:\\Apps\\publico.exe", "C:\\Apps\\texto.exe",
                          "C:\\Apps\\latin1.exe"})
        exe(e);
    // A folder whose name ends in .exe: it exists and has the right ending, but it is not a file.
    fs::create_directories(plataforma::a_local("C:\\Juegos\\carpeta.exe"));

    acceso(comun + "\\OBS Studio.lnk", "C:\\Program Files\\obs-studio\\bin\\64bit\\obs64.exe");
    acceso(comun + "\\Uno\\Dos\\Tres\\Cuatro\\Hondo.lnk", "C:\\Apps\\hondo.exe");  // four levels down: read
    acceso(comun + "\\Uno\\Dos\\Tres\\Cuatro\\Cinco\\Demasiado.lnk", "C:\\Apps\\demasiado.exe");  // five: not
    acceso(comun + "\\.lnk", "C:\\Apps\\punto.exe");        // a name with no extension
    acceso(comun + "\\A.b.LNK", "C:\\Apps\\ab.exe");        // named A.b
    // This target and the next two exist, yet none is expected in the list: a console, an
    // uninstaller and an installer package that is not an .exe.
    acceso(comun + "\\Consola.lnk", "C:\\Windows\\System32\\cmd.exe");
    acceso(comun + "\\Quitar.lnk", "C:\\App\\unins000.exe");
    acceso(comun + "\\Instalar.lnk", "C:\\App\\setup.msi");
    acceso(comun + "\\Carpeta.lnk", "C:\\Juegos\\carpeta.exe");  // a folder
    acceso(comun + "\\Roto.lnk", "C:\\Apps\\no-esta.exe");
    acceso(comun + "\\Notas.txt", "C:\\Apps\\texto.exe");    // not a shortcut by its name
    // The name is right but the content is not, so reading it must fail without stopping the scan
    // of its neighbours.
    raiz.escribir(comun + "\\Basura.lnk", "esto no es un acceso directo");
    // A file name that is not valid Unicode is no shortcut.
    {
        // Written by hand because the name holds a lone 0xE9 byte, which is not valid UTF-8. The
        // content is a good shortcut to an existing file, so the name is the sole reason to leave
        // it out.
        const fs::path local = plataforma::a_local(comun);
        const std::string bytes = plataforma::acceso_binario("C:\\Apps\\latin1.exe");
        std::FILE* f = std::fopen((local.string() + "/caf\xe9.lnk").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // Shares its target with Chat.lnk on the desktop. A program is identified by its path and the
    // menus are read before the desktops, so the name Discord stays and Chat does not appear.
    acceso(usuario + "\\Discord\\Discord.lnk", "C:\\Users\\ana\\AppData\\Local\\Discord\\Update.exe");
    // The desktops: one level of subfolders is read, the next is not.
    acceso("C:\\Users\\ana\\Desktop\\Chat.lnk", "C:\\Users\\ana\\AppData\\Local\\Discord\\Update.exe");
    // The Spanish folder name is read as well as Desktop. Sub is the one level of subfolders
    // allowed, so Juego is listed and Hondo2, one level further down, is not.
    acceso("C:\\Users\\ana\\Escritorio\\Sub\\Juego.lnk", "C:\\Apps\\juego.exe");
    acceso("C:\\Users\\ana\\Escritorio\\Sub\\Sub2\\Hondo2.lnk", "C:\\Apps\\hondo2.exe");
    acceso("C:\\Users\\ana\\OneDrive\\Desktop\\Nube.lnk", "C:\\Apps\\nube.exe");
    acceso("C:\\Users\\Public\\Desktop\\Publico.lnk", "C:\\Apps\\publico.exe");

    // The comparison covers order as well as content: the list comes sorted by name, whichever
    // folder a program was found in.
    EXPECT_EQ(programas::listar_instalados(),
              (std::vector<ProgramaInstalado>{
                  {"A.b", "C:\\Apps\\ab.exe"},
                  {"Discord", "C:\\Users\\ana\\AppData\\Local\\Discord\\Update.exe"},  // the Start Menu's name wins
                  {"Hondo", "C:\\Apps\\hondo.exe"},
                  {"Juego", "C:\\Apps\\juego.exe"},
                  {"Nube", "C:\\Apps\\nube.exe"},
                  {"OBS Studio", "C:\\Program Files\\obs-studio\\bin\\64bit\\obs64.exe"},
                  {"Publico", "C:\\Apps\\publico.exe"},
              }));
}

TEST_F(UnWindows, SinVariablesNiNadaInstaladoLaListaEstaVacia) {
    // Given nullopt, the variables are removed rather than set to an empty text, replacing the
    // values the fixture had set.
    prueba::VariableEntorno a{"ProgramData", std::nullopt}, b{"APPDATA", std::nullopt}, c{"USERPROFILE", std::nullopt},
        d{"PUBLIC", std::nullopt};
    // Shortcut and target both exist, so an empty list can only mean that the menu folder was not
    // looked for without its variable.
    acceso(std::string(kMenuComun) + "\\App.lnk", "C:\\Apps\\app.exe");
    exe("C:\\Apps\\app.exe");
    EXPECT_TRUE(programas::listar_instalados().empty());
    // No programs must be written as an empty array, not as null.
    EXPECT_EQ(programas::escribir_aperturas(programas::listar_instalados()).dump(), "[]");
}

// The limit is checked before a folder's scan starts and counts entries as they were read, before
// repeated programs are merged. The 2001 shortcuts of the shared menu become one program but still
// use up the limit.
TEST_F(UnWindows, LosAccesosSeCortanPasadasDosMilEntradas) {
    exe("C:\\Apps\\comun.exe");
    exe("C:\\Apps\\tarde.exe");
    exe("C:\\Program Files\\Uno\\uno.exe");
    // Counting from 0 to 2000 inclusive gives 2001 shortcuts, one more than the limit.
    for (int i = 0; i <= 2000; ++i)
        acceso(std::string(kMenuComun) + "\\Acceso " + std::to_string(i) + ".lnk", "C:\\Apps\\comun.exe");
    // Its scan begins with more than 2000 entries in the list: not read.
    acceso(std::string(kMenuUsuario) + "\\Tarde.lnk", "C:\\Apps\\tarde.exe");
    // The registry is not cut.
    desinstalable(Raiz::Maquina, kDesinstalar, "Uno", "Uno", ValorRegistro::sz("C:\\Program Files\\Uno\\uno.exe"));

    const auto lista = programas::listar_instalados();
    // One row for the 2001 shortcuts to comun.exe and one from the registry. Tarde would be a
    // third if the user's menu had been scanned.
    ASSERT_EQ(lista.size(), 2u);
    // The name is left unchecked, because 2001 shortcuts with different names lead to this path.
    EXPECT_EQ(lista[0].ruta, "C:\\Apps\\comun.exe");
    EXPECT_EQ(lista[1], (ProgramaInstalado{"Uno", "C:\\Program Files\\Uno\\uno.exe"}));
}

// Programs taken from DisplayIcon in the uninstall keys and from the default values of App Paths.
// The expected list shows which forms of each value are understood and which rows are dropped.
TEST_F(UnWindows, EntradasDelRegistro) {
    for (const char* e : {"C:\\Program Files\\App\\app.exe", "C:\\App\\app.EXE", "C:\\App\\otra.exe",
                          "C:\\Program Files (x86)\\Viejo\\viejo.exe", "C:\\Users\\ana\\AppData\\Local\\Mio\\mio.exe",
                          "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe", "C:\\Tools\\tool.exe",
                          "C:\\Tools\\raro.exe", "C:\\Users\\ana\\mia.exe", "C:\\Tools\\largo.exe"})
        exe(e);
    fs::create_directories(plataforma::a_local("C:\\App\\carpeta.exe"));
    // Where 64-bit Windows keeps the uninstall entries of 32-bit programs. This key is read too,
    // unlike its App Paths counterpart further down.
    const std::string k32 = "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

    // An icon value may carry quotes and an icon index. Both are removed, which leaves C:\Program
    // Files\App\app.exe.
    desinstalable(Raiz::Maquina, kDesinstalar, "App1", "App Uno", ValorRegistro::sz("\"C:\\Program Files\\App\\app.exe\",0"));
    desinstalable(Raiz::Maquina, kDesinstalar, "App2", "Icono", ValorRegistro::sz("C:\\App\\app.ico"));
    // Text after the .exe that is not an icon index spoils the value: it is not cut back to
    // otra.exe, although that file exists.
    desinstalable(Raiz::Maquina, kDesinstalar, "App3", "Parametro", ValorRegistro::sz("C:\\App\\otra.exe /uninstall"));
    // A negative index is removed like a positive one. The ending is recognised in capitals and
    // the path keeps them, so the list shows app.EXE.
    desinstalable(Raiz::Maquina, kDesinstalar, "App4", "Mayúsculas", ValorRegistro::sz("C:\\App\\app.EXE,-5"));
    // otra.exe exists and is named by App3, App5, App6 and App7, yet it is not in the expected
    // list. Here the name is absent, in App6 it is blank, and in App7 the value has the expandable
    // type, which is not accepted.
    desinstalable(Raiz::Maquina, kDesinstalar, "App5", std::nullopt, ValorRegistro::sz("C:\\App\\otra.exe"));
    desinstalable(Raiz::Maquina, kDesinstalar, "App6", "   ", ValorRegistro::sz("C:\\App\\otra.exe"));
    desinstalable(Raiz::Maquina, kDesinstalar, "App7", "Expandible", ValorRegistro::expand_sz("C:\\App\\otra.exe"));
    desinstalable(Raiz::Maquina, kDesinstalar, "App8", "Borrado", ValorRegistro::sz("C:\\App\\borrado.exe"));
    desinstalable(Raiz::Maquina, kDesinstalar, "App9", "Carpeta", ValorRegistro::sz("C:\\App\\carpeta.exe"));
    // Without the length limit this would be largo.exe with a very long icon index, and it would
    // be listed because the file exists. The value has 19 characters up to the comma and 1100
    // zeros after it, 1119 in all.
    desinstalable(Raiz::Maquina, kDesinstalar, "App10", "Largo",
                  ValorRegistro::sz("C:\\Tools\\largo.exe," + std::string(1100, '0')));  // longer than the buffer
    desinstalable(Raiz::Maquina, k32, "Viejo", "Viejo 32", ValorRegistro::sz("C:\\Program Files (x86)\\Viejo\\viejo.exe"));
    desinstalable(Raiz::UsuarioActual, kDesinstalar, "Mio", "Mío", ValorRegistro::sz("C:\\Users\\ana\\AppData\\Local\\Mio\\mio.exe"));

    const std::string ap = kAppPaths;
    // App Paths has no display name, so the name comes from the key: chrome.exe gives chrome. The
    // quotes around the path are removed.
    valor(Raiz::Maquina, ap + "\\chrome.exe", "", ValorRegistro::sz("\"C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe\""));
    // The ending is cut when written .exe or .EXE, but not in mixed case, so this one stays
    // Tool.Exe. The next key loses both of its endings and becomes raro.
    valor(Raiz::Maquina, ap + "\\Tool.Exe", "", ValorRegistro::sz("C:\\Tools\\tool.exe"));
    valor(Raiz::Maquina, ap + "\\raro.EXE.exe", "", ValorRegistro::sz("C:\\Tools\\raro.exe"));
    valor(Raiz::Maquina, ap + "\\vacio.exe", "", ValorRegistro::sz(""));
    // This key has a Path value but no default value, so it names no program.
    valor(Raiz::Maquina, ap + "\\sin_defecto.exe", "Path", ValorRegistro::sz("C:\\Tools"));
    valor(Raiz::UsuarioActual, ap + "\\mia.exe", "", ValorRegistro::sz("C:\\Users\\ana\\mia.exe"));
    // The 32-bit App Paths key is not read.
    valor(Raiz::Maquina, "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths\\viejo32.exe", "",
          ValorRegistro::sz("C:\\Program Files (x86)\\Viejo\\viejo.exe"));

    // Sorted without regard to case: chrome comes before Mayúsculas, while plain byte order would
    // put the capital M first.
    EXPECT_EQ(programas::listar_instalados(),
              (std::vector<ProgramaInstalado>{
                  {"App Uno", "C:\\Program Files\\App\\app.exe"},
                  {"chrome", "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe"},
                  {"Mayúsculas", "C:\\App\\app.EXE"},
                  {"mia", "C:\\Users\\ana\\mia.exe"},
                  {"Mío", "C:\\Users\\ana\\AppData\\Local\\Mio\\mio.exe"},
                  {"raro", "C:\\Tools\\raro.exe"},
                  {"Tool.Exe", "C:\\Tools\\tool.exe"},
                  {"Viejo 32", "C:\\Program Files (x86)\\Viejo\\viejo.exe"},
              }));
}

TEST_F(UnWindows, ElMismoProgramaSeListaUnaVezConElNombreDelAcceso) {
    exe("C:\\Program Files\\Editor\\editor.exe");
    acceso(std::string(kMenuComun) + "\\Mi Editor.lnk", "C:\\Program Files\\Editor\\editor.exe");
    // The drive letter is in lower case here, so the two entries are the same program only if
    // paths are compared without case. The shortcut is read first, and both its name and its
    // spelling of the path are kept.
    desinstalable(Raiz::Maquina, kDesinstalar, "Editor", "Editor 2.0 (64 bits)",
                  ValorRegistro::sz("c:\\Program Files\\Editor\\editor.exe"));
    EXPECT_EQ(programas::listar_instalados(),
              (std::vector<ProgramaInstalado>{{"Mi Editor", "C:\\Program Files\\Editor\\editor.exe"}}));
}

// OBS is also looked for without any shortcut or uninstall entry, in three kinds of place: the
// folder in its own registry key, the Steam libraries and a set of usual folders on the fixed
// drives.
TEST_F(UnWindows, ObsEnSusCarpetasDeSiempre) {
    // Known folders: the registry's and Steam's (its path written with forward slashes).
    exe("C:\\Instalado\\OBS\\bin\\64bit\\obs64.exe");
    // The closing backslash must not be doubled when bin\64bit\obs64.exe is added to the folder.
    valor(Raiz::Maquina, "SOFTWARE\\OBS Studio", "", ValorRegistro::sz("C:\\Instalado\\OBS\\"));
    // The forward slashes come out as backslashes in the listed path, but the lower case is kept,
    // which is why the expected row begins with c:\program files (x86).
    valor(Raiz::UsuarioActual, "Software\\Valve\\Steam", "SteamPath", ValorRegistro::sz("c:/program files (x86)/steam"));
    // Backslashes are escaped in this file, so the library is written with two after the drive
    // letter and must be read as E:\SteamLibrary.
    raiz.escribir("C:\\program files (x86)\\steam\\steamapps\\libraryfolders.vdf",
                  "\"libraryfolders\"\n{\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"E:\\\\SteamLibrary\"\n\t}\n}\n");
    exe("C:\\program files (x86)\\steam\\steamapps\\common\\OBS Studio\\bin\\64bit\\obs64.exe");
    exe("E:\\SteamLibrary\\steamapps\\common\\OBS Studio\\bin\\64bit\\obs64.exe");
    // The usual folders of the fixed drives.
    exe("D:\\OBS\\bin\\64bit\\obs64.exe");
    exe("D:\\Apps\\OBS Studio\\bin\\64bit\\obs64.exe");  // no usual folder: not found this way
    exe("C:\\Program Files (x86)\\obs-studio\\bin\\64bit\\obs64.exe");

    // Five rows with the same name, so sorting by name does not separate them and they stay in the
    // order they were found: registry, Steam's own folder, its other library, then drive C and
    // drive D.
    EXPECT_EQ(programas::listar_instalados(),
              (std::vector<ProgramaInstalado>{
                  {"OBS Studio", "C:\\Instalado\\OBS\\bin\\64bit\\obs64.exe"},
                  {"OBS Studio", "c:\\program files (x86)\\steam\\steamapps\\common\\OBS Studio\\bin\\64bit\\obs64.exe"},
                  {"OBS Studio", "E:\\SteamLibrary\\steamapps\\common\\OBS Studio\\bin\\64bit\\obs64.exe"},
                  {"OBS Studio", "C:\\Program Files (x86)\\obs-studio\\bin\\64bit\\obs64.exe"},
                  {"OBS Studio", "D:\\OBS\\bin\\64bit\\obs64.exe"},
              }));
}

// Steam's own folder is searched even when its library file gives nothing usable.
TEST_F(UnWindows, SteamSinArchivoDeBibliotecas) {
    valor(Raiz::UsuarioActual, "Software\\Valve\\Steam", "SteamPath", ValorRegistro::sz("D:\\Steam"));
    exe("D:\\Steam\\steamapps\\common\\OBS Studio\\bin\\64bit\\obs64.exe");
    raiz.escribir("D:\\Steam\\steamapps\\libraryfolders.vdf", "\"path\" \"F:\\\\Otra\xff\"\n");  // not UTF-8: ignored
    // OBS really is in that library, so its absence from the list shows that the file was ignored
    // rather than that the folder was empty.
    exe("F:\\Otra\xff\\steamapps\\common\\OBS Studio\\bin\\64bit\\obs64.exe");
    EXPECT_EQ(programas::listar_instalados(),
              (std::vector<ProgramaInstalado>{
                  {"OBS Studio", "D:\\Steam\\steamapps\\common\\OBS Studio\\bin\\64bit\\obs64.exe"}}));
}

// Folders directly under a drive's root that another account made: a program
// planted there under OBS's name is neither listed nor opened.
TEST_F(UnWindows, ObsPlantadoEnUnaCarpetaDeOtraCuenta) {
    // Four copies of OBS in usual folders. The replaced check below rejects the folders of two of
    // them, so the other two remain.
    exe("C:\\OBS\\bin\\64bit\\obs64.exe");
    exe("C:\\Program Files\\obs-studio\\bin\\64bit\\obs64.exe");
    exe("D:\\Games\\obs-studio\\bin\\64bit\\obs64.exe");
    exe("D:\\Program Files\\obs-studio\\bin\\64bit\\obs64.exe");
    std::vector<std::string> preguntadas;
    // Replaces the question of who made a folder and hands back the previous check, to be restored
    // at the end. The folders asked about are noted in order for the comparison further down.
    auto antes = programas::usar_dueno_confiable([&](const std::string& carpeta) {
        preguntadas.push_back(carpeta);
        return carpeta != "C:\\OBS" && carpeta != "D:\\Program Files";
    });
    EXPECT_EQ(programas::listar_instalados(),
              (std::vector<ProgramaInstalado>{
                  {"OBS Studio", "C:\\Program Files\\obs-studio\\bin\\64bit\\obs64.exe"},
                  {"OBS Studio", "D:\\Games\\obs-studio\\bin\\64bit\\obs64.exe"},
              }));
    // Only folders that hold a candidate are asked about, and never the
    // system drive's Program Files; another drive's is a folder like any other.
    EXPECT_EQ(preguntadas, (std::vector<std::string>{"C:\\OBS", "D:\\Program Files", "D:\\Games"}));
    // Its folder was rejected while listing, so this copy is not among the programs that may be
    // opened.
    auto plantado = programas::abrir("D:\\Program Files\\obs-studio\\bin\\64bit\\obs64.exe");
    ASSERT_FALSE(plantado.ok());

    // The same program reached through a shortcut is listed, but not opened.
    acceso(std::string(kMenuComun) + "\\OBS.lnk", "C:\\OBS\\bin\\64bit\\obs64.exe");
    // Shortcuts are listed without asking about the owner, so this path now passes the list check.
    // abrir asks about its top folder again before starting anything, and that is where it stops.
    auto abierto = programas::abrir("C:\\OBS\\bin\\64bit\\obs64.exe");
    ASSERT_FALSE(abierto.ok());
    EXPECT_EQ(abierto.error(), "Eso no es un programa que yo pueda abrir: su carpeta la creó otra cuenta de este equipo.");
    // The replacement holds a reference to preguntadas, which ends with this test, so the previous
    // check has to be put back before returning.
    programas::usar_dueno_confiable(std::move(antes));
}

// The same with the system's own check: a folder that really belongs to
// another account (only root can give a folder away).
TEST_F(UnWindows, ObsPlantadoConSuDuenoReal) {
    // An ordinary account cannot change a folder's owner, so without root the test is skipped
    // instead of failing.
    if (::geteuid() != 0) GTEST_SKIP() << "sólo root puede dar una carpeta a otra cuenta";
    exe("C:\\OBS\\bin\\64bit\\obs64.exe");
    exe("D:\\OBS\\bin\\64bit\\obs64.exe");
    // Changes the owner of C:\OBS alone, not of what is inside it. That is enough, because the
    // folder directly under the drive's root is the one asked about.
    ASSERT_EQ(::chown(plataforma::a_local("C:\\OBS").c_str(), 65534, 65534), 0);
    EXPECT_EQ(programas::listar_instalados(),
              (std::vector<ProgramaInstalado>{{"OBS Studio", "D:\\OBS\\bin\\64bit\\obs64.exe"}}));
}

TEST_F(UnWindows, EncontrarSobreLoInstalado) {
    exe("C:\\Program Files\\obs-studio\\bin\\64bit\\obs64.exe");
    exe("D:\\OBS\\bin\\64bit\\obs64.exe");
    exe("C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe");
    // This shortcut is what puts Chrome in the list, since there is no registry entry for it and
    // the search of usual folders is for OBS.
    acceso(std::string(kMenuComun) + "\\Google Chrome.lnk", "C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe");

    auto frase = programas::encontrar_con_otros(" OBS ");
    ASSERT_TRUE(frase.ok()) << frase.error();
    // The two copies have the same name and score, so the first in the list is chosen and the
    // other is offered by name.
    EXPECT_EQ(*frase,
              "Abro «OBS Studio» (C:\\Program Files\\obs-studio\\bin\\64bit\\obs64.exe). Si te referías a otro, dime "
              "cuál: OBS Studio");
    frase = programas::encontrar_con_otros("chrome");
    ASSERT_TRUE(frase.ok());
    EXPECT_EQ(*frase, "Abro «Google Chrome» (C:\\Program Files\\Google\\Chrome\\Application\\chrome.exe)");
    // OBS Studio begins with this letter, but a query that folds to a single byte is refused
    // before it is scored.
    auto nada = programas::encontrar("o");
    ASSERT_FALSE(nada.ok());
    // Searching backwards from position 0 can match only at the start, so this checks how the text
    // begins.
    EXPECT_EQ(nada.error().rfind("No encuentro ningún programa que se llame «o» en este equipo.", 0), 0u);
}

// One real program: put under Program Files, listed through a shortcut,
// found by its spoken name, started through the shell, seen running.
TEST_F(UnWindows, AbrirUnProgramaDeVerdad) {
    // A program that can really run, unlike the two bytes that exe() writes, since this test
    // starts it.
    raiz.instalar_herramienta("C:\\Program Files\\Prueba\\prueba.exe");
    raiz.guion("prueba.exe", {{"", "", 0, 30000}});  // stays open until killed
    acceso(std::string(kMenuComun) + "\\Prueba Viva.lnk", "C:\\Program Files\\Prueba\\prueba.exe");

    EXPECT_FALSE(programas::esta_abierto("C:\\Program Files\\Prueba\\prueba.exe"));
    auto recibo = programas::abrir_programa("prueba viva", 1700000000);
    ASSERT_TRUE(recibo.ok()) << recibo.error();
    // The fourth text says what is true after opening and the flag after it whether the program
    // was seen running. The time passed in comes back unchanged as the last value.
    EXPECT_EQ(*recibo, obs::acciones::recibo("sistema.abrir_programa", "Abrir un programa", "cerrado",
                                             "Prueba Viva abierto", true, "", true, 1700000000));
    // Windows paths do not distinguish case, so another spelling must find the same process.
    EXPECT_TRUE(programas::esta_abierto("c:\\PROGRAM FILES\\prueba\\PRUEBA.EXE"));
    const auto procesos = programas::procesos();
    EXPECT_NE(std::find(procesos.begin(), procesos.end(), "C:\\Program Files\\Prueba\\prueba.exe"), procesos.end());

    // Started with no parameters, in its own folder.
    const auto hechas = llamadas(1);
    ASSERT_EQ(hechas.size(), 1u);
    EXPECT_EQ(hechas[0].herramienta, "prueba.exe");
    EXPECT_TRUE(hechas[0].argumentos.empty());
    // The shell is given the program's own folder, so that it can find the files it keeps beside
    // it.
    EXPECT_EQ(hechas[0].carpeta, "C:\\Program Files\\Prueba");

    // Asked again while it runs: not started a second time.
    recibo = programas::abrir_programa("Prueba Viva", 1700000001);
    ASSERT_TRUE(recibo.ok());
    // The state before is now "abierto", and the receipt still counts as verified because the
    // program is running.
    EXPECT_EQ(*recibo, obs::acciones::recibo("sistema.abrir_programa", "Abrir un programa", "abierto",
                                             "Prueba Viva ya estaba abierto", true, "", true, 1700000001));
    // Still the one call from the first opening, which shows that the second request did not reach
    // the shell.
    EXPECT_EQ(raiz.llamadas().size(), 1u);

    const auto pids = pids_de("C:\\Program Files\\Prueba\\prueba.exe");
    ASSERT_EQ(pids.size(), 1u);
    EXPECT_TRUE(plataforma::terminar_proceso(pids[0]));
}

// Discord's shortcut starts its updater with the arguments that start
// Discord: the shortcut is opened, so they reach it.
TEST_F(UnWindows, UnLanzadorSeAbreConLosArgumentosDeSuAcceso) {
    const std::string lanzador = "C:\\Users\\ana\\AppData\\Local\\Discord\\Update.exe";
    raiz.instalar_herramienta(lanzador);
    // It ends at once, as an updater does after starting the real program. abrir reports whether
    // the shell accepted the launch and does not wait to see the process.
    raiz.guion("Update.exe", {{"", "", 0, 0}});
    raiz.acceso(std::string(kMenuUsuario) + "\\Discord Inc\\Discord.lnk", lanzador, "--processStart \"Discord.exe\"");

    ASSERT_TRUE(programas::abrir(lanzador).ok());
    const auto hechas = llamadas(1);
    ASSERT_EQ(hechas.size(), 1u);
    EXPECT_EQ(hechas[0].herramienta, "Update.exe");
    // The quotes written in the shortcut separate arguments and are not part of them, so
    // Discord.exe arrives without them.
    EXPECT_EQ(hechas[0].argumentos, (std::vector<std::string>{"--processStart", "Discord.exe"}));
    EXPECT_EQ(hechas[0].carpeta, "C:\\Users\\ana\\AppData\\Local\\Discord");
}

// A launcher whose process shows under another image: the shell started it,
// but the program is never seen, after 20 looks 250 ms apart.
TEST_F(UnWindows, LanzadoPeroNoVisto) {
    // The listed program is a link to this file. The system reports a process by the file the link
    // leads to, so the one that runs appears as real.exe and a search for lanzador.exe does not
    // find it.
    const fs::path real = raiz.instalar_herramienta("C:\\Program Files\\Real\\real.exe");
    // Scripted under both names, so the tool stays open whichever of them it goes by.
    raiz.guion("lanzador.exe", {{"", "", 0, 30000}});
    raiz.guion("real.exe", {{"", "", 0, 30000}});
    fs::create_directories(plataforma::a_local("C:\\Program Files\\Lanzador"));
    fs::create_symlink(real, plataforma::a_local("C:\\Program Files\\Lanzador\\lanzador.exe"));
    acceso(std::string(kMenuComun) + "\\Lanzador.lnk", "C:\\Program Files\\Lanzador\\lanzador.exe");

    // The fake clock adds up the pauses without sleeping, so the five seconds of waiting cost the
    // test no time.
    plataforma::RelojFalso reloj;
    plataforma::RelojCambiado cambio(reloj);
    auto recibo = programas::abrir_programa("lanzador", 5);
    ASSERT_TRUE(recibo.ok()) << recibo.error();
    // Not being seen is still a receipt, not an error: the launch was accepted, so the text says
    // just that and the verified flag is false.
    EXPECT_EQ(*recibo, obs::acciones::recibo("sistema.abrir_programa", "Abrir un programa", "cerrado",
                                             "Windows lo lanzó, pero no veo Lanzador abierto", false, "", true, 5));
    // 20 looks with a pause of 250 ms after each make 5000 ms.
    EXPECT_EQ(reloj.esperado(), std::chrono::milliseconds(5000));
}

TEST_F(UnWindows, CarpetaDeTrabajoAlAbrir) {
    raiz.instalar_herramienta("C:\\suelto.exe");
    raiz.instalar_herramienta("C:\\Games\\juego.exe");
    raiz.guion("suelto.exe", {{"", "", 0, 30000}});
    raiz.guion("juego.exe", {{"", "", 0, 30000}});
    acceso(std::string(kMenuComun) + "\\Suelto.lnk", "C:\\suelto.exe");
    acceso(std::string(kMenuComun) + "\\Juego.lnk", "C:\\Games\\juego.exe");

    ASSERT_TRUE(programas::abrir("C:\\suelto.exe").ok());
    ASSERT_TRUE(programas::abrir("C:\\Games\\juego.exe").ok());
    auto hechas = llamadas(2);
    ASSERT_EQ(hechas.size(), 2u);
    // The two programs start independently and may log in either order. Sorting by name puts
    // juego.exe first, so the indexes below are fixed.
    std::sort(hechas.begin(), hechas.end(), [](auto& a, auto& b) { return a.herramienta < b.herramienta; });
    EXPECT_EQ(hechas[0].herramienta, "juego.exe");
    EXPECT_EQ(hechas[0].carpeta, "C:\\Games");
    // Directly under the drive's root: started with no folder of its own (ours stays).
    EXPECT_EQ(hechas[1].herramienta, "suelto.exe");
    // The program inherits the folder of the process that started it, here the test's own, put in
    // Windows form to match the log.
    EXPECT_EQ(hechas[1].carpeta, plataforma::a_windows(fs::current_path()));
}

// The ways an opening can fail: the shell refuses the file, the path is not in the list, or the
// file is not there.
TEST_F(UnWindows, FallosAlAbrir) {
    exe("C:\\Program Files\\Datos\\datos.exe");  // not executable: the shell refuses it
    exe("C:\\Program Files\\Suelto\\suelto.exe");
    acceso(std::string(kMenuComun) + "\\Datos.lnk", "C:\\Program Files\\Datos\\datos.exe");

    struct Caso {
        std::string ruta;
        std::string error;
    };
    const std::vector<Caso> casos = {
        {"C:\\Program Files\\Datos\\datos.exe", "Windows no pudo abrirlo (código 5)"},
        // In the folder, but in no list.
        {"C:\\Program Files\\Suelto\\suelto.exe", "Ese programa ya no está en el menú de inicio de este equipo."},
    };
    // Compares the texts, since they tell a refusal by the shell, with its Windows error code,
    // from a refusal made before asking it.
    for (const auto& c : casos) {
        auto r = programas::abrir(c.ruta);
        ASSERT_FALSE(r.ok()) << c.ruta;
        EXPECT_EQ(r.error(), c.error);
    }
    // Letter case aside the path is the listed one; the file is gone: code 2.
    auto r = programas::abrir_en({{"App", "C:\\Program Files\\App\\App.exe"}}, "c:\\program files\\app\\app.EXE");
    // The list was written by hand, so the path passes the list check although no such file
    // exists. The failure is then the shell's own, where 2 is the Windows code for a file not
    // found and 5 the one for access denied.
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Windows no pudo abrirlo (código 2)");

    // The failure of the launch comes back unchanged through the search by name, with no receipt
    // and no wait for the program to show.
    auto recibo = programas::abrir_programa("datos", 9);
    ASSERT_FALSE(recibo.ok());
    EXPECT_EQ(recibo.error(), "Windows no pudo abrirlo (código 5)");
}

TEST_F(UnWindows, WindowsUpdate) {
    auto recibo = programas::abrir_windows_update(1234);
    ASSERT_TRUE(recibo.ok()) << recibo.error();
    EXPECT_EQ(*recibo, obs::acciones::recibo("sistema.abrir_windows_update", "Windows Update", "",
                                             "Abrí Windows Update. Dale a «Buscar actualizaciones»: eso david no lo "
                                             "puede hacer por ti sin permisos de administrador.",
                                             true, "", true, 1234));
    std::ifstream log(raiz.ruta() / "shell-abierto.log");
    std::string linea;
    // Reading one whole line and comparing it exactly makes sure that nothing was added to the
    // address.
    ASSERT_TRUE(std::getline(log, linea));
    EXPECT_EQ(linea, "ms-settings:windowsupdate");
}

// Outside the fixture on purpose: UnWindows would provide a root, and this case needs there to be
// none.
TEST(WindowsUpdate, SinWindowsLoDiceComoLosDemasControles) {
    // Without a Windows root there is no Windows, and it says so in the
    // words every other control of the PC uses.
    prueba::VariableEntorno sin_raiz{"DAVID_RAIZ_WINDOWS", std::nullopt};
    auto recibo = programas::abrir_windows_update(1);
    ASSERT_FALSE(recibo.ok());
#ifdef _WIN32
    EXPECT_EQ(recibo.error(), "Windows no pudo abrir esa pantalla");
#else
    EXPECT_EQ(recibo.error(), "Este sistema no es Windows: Windows Update sólo existe en Windows, así que no hay nada que "
                              "abrir.");
#endif
}

// Uses the test program itself, a process sure to be running, so nothing has to be installed or
// started.
TEST(EstaAbierto, NuestroPropioProceso) {
    prueba::VariableEntorno sin_raiz{"DAVID_RAIZ_WINDOWS", std::nullopt};
    // The path is put in Windows form because that is the form in which running processes are
    // compared.
    const std::string yo = plataforma::a_windows(fs::read_symlink("/proc/self/exe"));
    EXPECT_TRUE(programas::esta_abierto(yo));
    std::string otra_caja = yo;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    for (char& c : otra_caja) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(programas::esta_abierto(otra_caja));
    EXPECT_FALSE(programas::esta_abierto(yo + " "));  // no trimming
    // One letter short: the beginning of a running program's path is not a match, the whole path
    // has to be equal.
    EXPECT_FALSE(programas::esta_abierto(yo.substr(0, yo.size() - 1)));
}

}  // namespace

}  // namespace unidad_programas_en_windows_test
