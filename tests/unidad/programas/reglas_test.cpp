// The rules of installed-program discovery that read only text: which paths
// are programs we may start, the executable inside a registry value, Steam's
// library file, OBS's usual folders and the folders any account can create,
// and the order of the final list.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "plataforma/registro.hpp"
#include "unidad/programas/imprimir.hpp"
#include "programas/descubrir.hpp"

namespace unidad_programas_reglas_test {

namespace {

using programas::ProgramaInstalado;

// The answer comes from the text of the path, so these rows need no such files to exist. A path
// passes when, with outer white space gone, it ends in .exe in any letter case and no other rule
// refuses it. The refusals shown are network paths, an inner extension such as .bat, .msi, .js or
// a second .exe, uninstaller names, control characters inside the path, and the system tools
// listed by name.
TEST(EsPrograma, Tabla) {
    struct Caso {
        std::string ruta;
        bool programa;
    };
    // Rows come in near pairs that pin where a rule stops: report.pdf.exe passes and run.bat.exe
    // does not, sc.exe is refused and scx.exe passes. A tab around the path is trimmed, while a
    // tab inside it refuses the path. The literal "\x7f" "b.exe" is split because a hex escape
    // takes in all the hex digits after it, and b is one.
    const std::vector<Caso> casos = {
        {"C:\\App\\App.EXE", true},
        {"app.exe", true},
        {"C:\\App\\report.pdf.exe", true},  // pdf is no extension that hides a script
        {" \t C:\\App\\app.exe \u3000", true},  // white space around it, Unicode's too
        {"C:/Juegos/juego.exe", true},
        {"C:\\Programas\\Añoranza\\añoranza.exe", true},
        {"\\\\servidor\\compartida\\app.exe", false},
        {"//servidor/compartida/app.exe", false},
        {"C:\\App\\app", false},
        {"C:\\App\\run.bat.exe", false},
        {"C:\\App\\app.exe.exe", false},
        {"C:\\App\\setup.msi.exe", false},
        {"C:\\App\\truco.js.exe", false},
        {"C:\\App\\Uninstall Tool.exe", false},
        {"C:\\App\\unins000.exe", false},
        {"C:\\App\\Desinstalar.exe", false},
        {"C:\\App\\desinstalador.exe", false},
        {"C:\\App\\a\tb.exe", false},
        {"C:\\App\\a\u0085b.exe", false},  // a C1 control
        {"C:\\App\\a\x7f" "b.exe", false},
        {".", false},
        {"", false},
        {"   ", false},
        {"C:\\App\\setup.msi", false},
        {"C:\\App\\atajo.lnk", false},
        {"C:\\App\\script.bat", false},
        {"C:\\App\\app.EXE.", false},
        {"C:\\Windows\\System32\\CMD.EXE", false},
        {"C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe", false},
        {"C:\\Windows\\System32\\format.com", false},
        {"C:\\Windows\\System32\\MMC.exe", false},
        {"C:\\Windows\\System32\\SystemPropertiesAdvanced.exe", false},
        {"C:\\Windows\\System32\\cmdkey.exe", true},  // only exact names are refused
        {"C:\\Herramientas\\sc.exe", false},
        {"C:\\Herramientas\\scx.exe", true},
    };
    // EXPECT, not ASSERT, so one wrong row does not hide the rows after it; the path is printed to
    // tell which row failed.
    for (const auto& c : casos) EXPECT_EQ(programas::es_programa(c.ruta), c.programa) << c.ruta;
}

// The table above samples the refused names; this test goes through them one by one, so dropping a
// name from the list in the code shows up here by name. format.com is the one entry that does not
// end in .exe.
TEST(EsPrograma, LasListasEnteras) {
    // Every refused tool and console, in any letter case and any folder.
    for (const char* nombre :
         {"cmd.exe", "powershell.exe", "pwsh.exe", "wscript.exe", "cscript.exe", "mshta.exe", "rundll32.exe",
          "regsvr32.exe", "msiexec.exe", "wmic.exe", "bash.exe", "wsl.exe", "python.exe", "pythonw.exe", "node.exe",
          "regedit.exe", "diskpart.exe", "format.com", "cipher.exe", "bcdedit.exe", "vssadmin.exe", "schtasks.exe",
          "at.exe", "sc.exe", "net.exe", "net1.exe", "reg.exe", "installutil.exe", "msbuild.exe", "certutil.exe",
          "bitsadmin.exe", "curl.exe", "ftp.exe", "powershell_ise.exe", "windowsterminal.exe", "wt.exe",
          "conhost.exe", "mmc.exe", "eventvwr.exe", "iediagcmd.exe", "compmgmt.exe", "taskschd.exe", "secpol.exe",
          "gpedit.exe", "lusrmgr.exe", "certmgr.exe", "comexp.exe", "dcomcnfg.exe", "dfrgui.exe", "cleanmgr.exe",
          "recoverydrive.exe", "diskmgmt.exe", "sdclt.exe", "wbadmin.exe", "fsquirt.exe", "mdsched.exe",
          "msconfig.exe", "rstrui.exe", "systempropertiesadvanced.exe", "systempropertiesprotection.exe",
          "systemproperties.exe", "hdwwiz.exe", "devmgmt.exe", "iscsicpl.exe", "odbcad32.exe"}) {
        std::string mayusculas = nombre;
        // std::toupper is undefined for negative values other than EOF, and plain char may be
        // signed, hence the cast to unsigned char first.
        for (char& c : mayusculas) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Each name is tried twice with different folders, separators and letter case: cmd.exe
        // becomes C:\X\cmd.exe here and D:/Y/CMD.EXE below. The file name must therefore be found
        // after either kind of slash, and compared without regard to case.
        EXPECT_FALSE(programas::es_programa(std::string("C:\\X\\") + nombre)) << nombre;
        EXPECT_FALSE(programas::es_programa("D:/Y/" + mayusculas)) << mayusculas;
    }
}

// A registry value may carry quotes, outer spaces and an icon index after the path. The rows show
// these being removed, and what is left counts when it ends in .exe in any letter case. The result
// keeps its own case, as in app.EXE. Whether the program may be started is not judged here: a bare
// ".exe" is accepted.
TEST(ExeDeValor, Tabla) {
    struct Caso {
        std::string valor;
        std::optional<std::string> ruta;
    };
    // The text after the last comma is dropped when it is empty or made of minus signs and digits,
    // so ",--3" goes although it is no number. In C:\Uno,Dos\app.exe the tail is "Dos\app.exe", so
    // the comma belongs to the path and stays. Arguments are not cut off: "app.exe /uninstall"
    // does not end in .exe and gives nothing.
    const std::vector<Caso> casos = {
        {"\"C:\\Program Files\\App\\app.exe\",0", "C:\\Program Files\\App\\app.exe"},
        {"C:\\App\\app.EXE,-5", "C:\\App\\app.EXE"},
        {"  C:\\App\\app.exe , -101  ", "C:\\App\\app.exe"},
        {"C:\\App\\app.exe,", "C:\\App\\app.exe"},
        {"C:\\App\\app.exe,--3", "C:\\App\\app.exe"},
        {"\"\"C:\\App\\app.exe\"\"", "C:\\App\\app.exe"},
        {"\" C:\\App\\app.exe \"", "C:\\App\\app.exe"},
        {"C:\\App\\app.ico", std::nullopt},
        {"C:\\App\\app.exe /uninstall", std::nullopt},
        {"C:\\App\\app.exe,icono", std::nullopt},  // no index after the comma: the text stays whole
        {"C:\\Uno,Dos\\app.exe", "C:\\Uno,Dos\\app.exe"},
        {".exe", ".exe"},
        {"exe", std::nullopt},
        {"\"\"", std::nullopt},
        {"   ", std::nullopt},
        {",0", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(programas::exe_de_valor(c.valor), c.ruta) << c.valor;
}

TEST(TextoDeRegistro, SoloTextoQueCabe) {
    using plataforma::ValorRegistro;
    using programas::texto_de_registro;
    EXPECT_EQ(texto_de_registro(ValorRegistro::sz("  OBS Studio \n")), "OBS Studio");
    // The length is given because a string built from the bare literal would end at the NUL and
    // the case would test nothing. The 14 bytes are 5 for Antes, 1 for the NUL and 8 for Después,
    // whose é takes two. Reading stops at the first NUL.
    EXPECT_EQ(texto_de_registro(ValorRegistro::sz(std::string("Antes\0Después", 14))), "Antes");
    // Blank text gives no value rather than an empty string, so a caller has one case to handle.
    EXPECT_EQ(texto_de_registro(ValorRegistro::sz("   ")), std::nullopt);
    // The type decides before the text does: a value with variables to expand, a list of strings
    // and a number all give nothing, even when they hold readable text.
    EXPECT_EQ(texto_de_registro(ValorRegistro::expand_sz("%ProgramFiles%\\app.exe")), std::nullopt);
    EXPECT_EQ(texto_de_registro(ValorRegistro::multi_sz({"a.exe"})), std::nullopt);
    EXPECT_EQ(texto_de_registro(ValorRegistro::dword(1)), std::nullopt);
    // 1023 UTF-16 units and the NUL fill the 2048-byte buffer; one more does not fit.
    EXPECT_TRUE(texto_de_registro(ValorRegistro::sz(std::string(1023, 'a'))));
    // 1024 units and the NUL need 2050 bytes, two more than the buffer holds.
    EXPECT_FALSE(texto_de_registro(ValorRegistro::sz(std::string(1024, 'a'))));
    // A character outside the basic plane takes two units.
    std::string astral = std::string(1022, 'a') + "\U0001F3AE";
    // 1022 letters and one astral character are 1023 characters but 1024 units, so the text does
    // not fit.
    EXPECT_FALSE(texto_de_registro(ValorRegistro::sz(astral)));
    // With one letter less there are 1021 + 2 = 1023 units, which fit exactly. The same text is
    // 1025 bytes of UTF-8, so a limit counted in bytes or in characters would fail one of these
    // two checks.
    astral.erase(0, 1);
    EXPECT_TRUE(texto_de_registro(ValorRegistro::sz(astral)));
    // Bytes that are not UTF-8 each read as U+FFFD.
    EXPECT_EQ(texto_de_registro(ValorRegistro::sz("a\xff" "b")), "a\xEF\xBF\xBD" "b");
}

// Lines are read one at a time, with no regard to the nesting of braces. Both line endings work,
// and the last line counts without a newline or indentation. A value with no quotes, an empty one
// and a lone quote are skipped without stopping the lines after them.
TEST(BibliotecasSteam, LineasPath) {
    // Backslashes are escaped twice here, once for C++ and once for the Steam file. The twelve
    // before "Tres" are six in the file's text and three in the path read from it, since each pair
    // becomes one.
    const std::string vdf =
        "\"libraryfolders\"\r\n"
        "{\r\n"
        "\t\"0\"\r\n"
        "\t{\r\n"
        "\t\t\"path\"\t\t\"C:\\\\Program Files (x86)\\\\Steam\"\r\n"
        "\t\t\"label\"\t\t\"\"\r\n"
        "\t}\r\n"
        "\t\"1\"\n"
        "\t{\n"
        "\t\t\"path\"\t\t\"D:\\\\SteamLibrary\"\n"
        "\t\t\"path\"\t\tE:\\\\SinComillas\n"
        "\t\t\"path\"\t\t\"\"\n"
        "\t\t\"path\"\t\t\"\n"
        "\t\t\"Path\"\t\t\"F:\\\\Mayusculas\"\n"
        "\t\t\"pathx\"\t\t\"G:\\\\Pegado\"\n"
        "\t\t\"path\"\t\t\"H:\\\\\\\\\\\\Tres\"\n"
        "\t}\n"
        "}\n"
        "\"path\" \"I:\\\\Ultima\"";
    // The word is matched exactly, quotes and letter case included ("Path", "pathx" are other keys).
    EXPECT_EQ(programas::bibliotecas_steam(vdf),
              (std::vector<std::string>{"C:\\Program Files (x86)\\Steam", "D:\\SteamLibrary", "H:\\\\\\Tres",
                                        "I:\\Ultima"}));
    EXPECT_TRUE(programas::bibliotecas_steam("").empty());
}

// Known folders come first in the order given, then eleven guesses for each drive. A candidate's
// watched folder is the one directly under the drive's root, set when the path is a guess and that
// folder is not one of Windows' own on the system drive.
TEST(CandidatosObs, OrdenYCarpetasVigiladas) {
    // The first folder ends in a mix of slashes, which must go before \bin\64bit\obs64.exe is
    // added. With no third argument, C counts as the drive Windows runs from.
    const auto c = programas::candidatos_obs({"C:\\Program Files\\obs-studio\\\\/", "D:\\SteamLibrary\\steamapps\\common\\OBS Studio"},
                                             {'C', 'E'});
    // ASSERT, because the checks below index the vector up to 13 and would read past the end of a
    // shorter one.
    ASSERT_EQ(c.size(), 2u + 2 * 11);
    // This same path appears again at index 2 as the first guess for C: the list is not freed of
    // duplicates at this stage.
    EXPECT_EQ(c[0], (programas::CandidatoObs{"C:\\Program Files\\obs-studio\\bin\\64bit\\obs64.exe", std::nullopt}));
    EXPECT_EQ(c[1].ruta, "D:\\SteamLibrary\\steamapps\\common\\OBS Studio\\bin\\64bit\\obs64.exe");
    EXPECT_EQ(c[1].carpeta_vigilada, std::nullopt);  // a known folder, not a guess
    const std::vector<std::pair<std::string, std::optional<std::string>>> unidad_c = {
        {"C:\\Program Files\\obs-studio\\bin\\64bit\\obs64.exe", std::nullopt},
        {"C:\\Program Files (x86)\\obs-studio\\bin\\64bit\\obs64.exe", std::nullopt},
        {"C:\\Program Files\\OBS Studio\\bin\\64bit\\obs64.exe", std::nullopt},
        {"C:\\obs-studio\\bin\\64bit\\obs64.exe", "C:\\obs-studio"},
        {"C:\\OBS Studio\\bin\\64bit\\obs64.exe", "C:\\OBS Studio"},
        {"C:\\OBS\\bin\\64bit\\obs64.exe", "C:\\OBS"},
        {"C:\\Programas\\obs-studio\\bin\\64bit\\obs64.exe", "C:\\Programas"},
        {"C:\\Programs\\obs-studio\\bin\\64bit\\obs64.exe", "C:\\Programs"},
        {"C:\\Games\\obs-studio\\bin\\64bit\\obs64.exe", "C:\\Games"},
        {"C:\\SteamLibrary\\steamapps\\common\\OBS Studio\\bin\\64bit\\obs64.exe", "C:\\SteamLibrary"},
        {"C:\\Steam\\steamapps\\common\\OBS Studio\\bin\\64bit\\obs64.exe", "C:\\Steam"},
    };
    for (std::size_t i = 0; i < unidad_c.size(); ++i) {
        EXPECT_EQ(c[2 + i].ruta, unidad_c[i].first);
        EXPECT_EQ(c[2 + i].carpeta_vigilada, unidad_c[i].second) << unidad_c[i].first;
    }
    // Another drive's "Program Files" is a folder any account may have made.
    EXPECT_EQ(c[13], (programas::CandidatoObs{"E:\\Program Files\\obs-studio\\bin\\64bit\\obs64.exe",
                                              "E:\\Program Files"}));
    // With Windows on D the exemption moves: C:\Program Files becomes watched. Index 11 is the
    // first guess for the second drive, after the eleven for C.
    const auto d = programas::candidatos_obs({}, {'C', 'D'}, 'D');
    EXPECT_EQ(d[0].carpeta_vigilada, "C:\\Program Files");
    EXPECT_EQ(d[11].carpeta_vigilada, std::nullopt);  // D:\Program Files on a Windows run from D:
    EXPECT_TRUE(programas::candidatos_obs({}, {}).empty());
}

TEST(CarpetaBajoRaiz, Tabla) {
    struct Caso {
        std::string ruta;
        std::optional<std::string> carpeta;
    };
    // The path is normalised before its first folder is looked at: slashes of both kinds are split
    // on, repeated ones count once, and "." and ".." are resolved. C:\OBS\..\Program Files\app.exe
    // thus counts as Program Files and is exempt. The result is rebuilt with a backslash but keeps
    // its letter case, so d:/Juegos/x.exe gives d:\Juegos. Paths that do not start at the root of
    // a lettered drive give nothing.
    const std::vector<Caso> casos = {
        {"C:\\OBS\\bin\\64bit\\obs64.exe", "C:\\OBS"},
        {"d:/Juegos/x.exe", "d:\\Juegos"},
        {"C:\\\\OBS\\obs64.exe", "C:\\OBS"},
        {"C:\\Program Files\\App\\app.exe", std::nullopt},
        {"C:\\PROGRAM FILES (X86)\\App\\app.exe", std::nullopt},
        {"C:\\Windows\\System32\\notepad.exe", std::nullopt},
        {"C:\\ProgramData\\App\\app.exe", std::nullopt},
        {"C:\\Users\\u\\AppData\\Local\\Discord\\Update.exe", std::nullopt},
        {"C:\\Windows. \\app.exe", std::nullopt},  // Windows drops trailing dots and spaces
        {"C:\\Program Files\\..\\OBS\\obs64.exe", "C:\\OBS"},  // really C:\OBS
        {"C:\\OBS\\..\\Program Files\\app.exe", std::nullopt},
        {"C:\\.\\OBS\\obs64.exe", "C:\\OBS"},
        {"C:\\app.exe", std::nullopt},  // no folder of its own
        {"app.exe", std::nullopt},
        {"\\\\servidor\\x\\app.exe", std::nullopt},
        {"C:OBS\\app.exe", std::nullopt},
        {"Programas\\app.exe", std::nullopt},
        {"1:\\OBS\\app.exe", std::nullopt},
    };
    for (const auto& c : casos) EXPECT_EQ(programas::carpeta_bajo_raiz(c.ruta, 'C'), c.carpeta) << c.ruta;
    // Windows' own folder names are exempt on the drive Windows runs from only.
    const std::vector<std::tuple<std::string, char, std::optional<std::string>>> otra_unidad = {
        {"D:\\Program Files\\obs-studio\\bin\\64bit\\obs64.exe", 'C', "D:\\Program Files"},
        {"d:\\windows\\x.exe", 'C', "d:\\windows"},
        {"E:\\Users\\u\\x.exe", 'C', "E:\\Users"},
        {"D:\\Program Files (x86)\\App\\app.exe", 'D', std::nullopt},
        {"d:\\ProgramData\\App\\app.exe", 'D', std::nullopt},
        {"C:\\Program Files\\App\\app.exe", 'D', "C:\\Program Files"},
    };
    // The same C:\Program Files path that is exempt above with C as the system drive is reported
    // here with D. Drive letters compare without case: d:\ProgramData is exempt when the system
    // drive is 'D'.
    for (const auto& [ruta, sistema, carpeta] : otra_unidad)
        EXPECT_EQ(programas::carpeta_bajo_raiz(ruta, sistema), carpeta) << ruta << " en " << sistema;
}

// Eight entries go in and six come out. Entries are the same when their paths match in lower case,
// whatever their names; "OBS Studio" and "obs studio" have different paths, so both stay, in the
// order they came.
TEST(OrdenarSinDuplicados, PrimeroGanaYOrdenEstable) {
    std::vector<ProgramaInstalado> lista = {
        {"Zoom", "C:\\Zoom\\zoom.exe"},
        {"OBS Studio", "C:\\Program Files\\obs-studio\\bin\\64bit\\obs64.exe"},
        {"audacity", "C:\\Audacity\\audacity.exe"},
        {"obs studio", "D:\\OBS\\bin\\64bit\\obs64.exe"},
        {"OBS (desinstalación)", "C:\\PROGRAM FILES\\OBS-STUDIO\\BIN\\64BIT\\OBS64.EXE"},  // same file, other case
        {"Émulo", "C:\\Émulo\\ÉMULO.exe"},
        {"émulo otro", "C:\\émulo\\émulo.exe"},  // the same path under Unicode lower case
        {"Ábaco", "C:\\Abaco\\abaco.exe"},
    };
    // The first entry in the incoming order must win, not the first in sorted order: "obs
    // (desinstalación)" sorts before "obs studio", so removing duplicates after sorting by name
    // would keep the uninstall entry's name.
    programas::ordenar_sin_duplicados(lista);
    // Byte order of the lower-case UTF-8: plain letters before accented ones.
    EXPECT_EQ(lista, (std::vector<ProgramaInstalado>{
                         {"audacity", "C:\\Audacity\\audacity.exe"},
                         {"OBS Studio", "C:\\Program Files\\obs-studio\\bin\\64bit\\obs64.exe"},
                         {"obs studio", "D:\\OBS\\bin\\64bit\\obs64.exe"},
                         {"Zoom", "C:\\Zoom\\zoom.exe"},
                         {"Ábaco", "C:\\Abaco\\abaco.exe"},
                         {"Émulo", "C:\\Émulo\\ÉMULO.exe"},
                     }));
}

TEST(Minusculas, UnicodeCompleto) {
    EXPECT_EQ(programas::minusculas("OBS Studio"), "obs studio");
    EXPECT_EQ(programas::minusculas("ÁRBOL ÑANDÚ ΣΟΦΙΑ"), "árbol ñandú σοφια");
    // Lower case can change the length: two bytes of UTF-8 become three here, so a position found
    // in the lower-case text need not hold in the original.
    EXPECT_EQ(programas::minusculas("\u0130"), "i\u0307");  // full mapping: İ gives two characters
}

// The written text is compared, not the parsed values, so the order of the keys, nombre before
// ruta, and the order of the list are both checked.
TEST(EscribirAperturas, ClavesEnOrden) {
    const std::vector<ProgramaInstalado> lista = {{"Zoom", "C:\\Zoom\\zoom.exe"}, {"Ábaco", "C:\\a.exe"}};
    EXPECT_EQ(programas::escribir_aperturas(lista).dump(),
              "[{\"nombre\":\"Zoom\",\"ruta\":\"C:\\\\Zoom\\\\zoom.exe\"},{\"nombre\":\"Ábaco\",\"ruta\":\"C:\\\\a.exe\"}]");
    // No programs gives an empty array, not null, so a reader can go through the result without a
    // special case.
    EXPECT_EQ(programas::escribir_aperturas({}).dump(), "[]");
}

}  // namespace

}  // namespace unidad_programas_reglas_test
