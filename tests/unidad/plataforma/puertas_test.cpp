// The platform doors of the PC features on their Linux side: shortcuts,
// drives, owners, processes with their image paths, the shell, windows and
// elevation, against a small Windows root.
#include <gtest/gtest.h>

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "plataforma/accesos.hpp"
#include "plataforma/ejecutar.hpp"
#include "plataforma/elevar.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/shell.hpp"
#include "plataforma/unidades.hpp"
#include "plataforma/ventanas.hpp"
#include "plataforma/windows_raiz.hpp"
#include "soporte/raiz_windows.hpp"
#include "soporte/variable_entorno.hpp"

namespace unidad_plataforma_puertas_test {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Calls the platform functions on Linux and checks their answers in Windows terms against a small
// fake root. A test builds a prueba::RaizWindows, puts shortcuts, scripted programs or windows in
// it, calls plataforma and compares the result, reading the root's record of calls where it
// matters how a program was started. Where the answer without a root counts, DAVID_RAIZ_WINDOWS is
// cleared for one scope. The scripted programs are real processes that appear some time after the
// call, so the process and shell tests poll the process list for the Windows path before they look
// at the process or end it.
std::optional<plataforma::Proceso> buscar_proceso(const std::string& ruta_windows) {
    // 6000 rounds with a 10 ms sleep give the process at least a minute to show up, so a slow
    // machine does not fail the test. A process already listed is returned in the first round
    // without sleeping.
    for (int i = 0; i < 6000; ++i) {
        for (const auto& p : plataforma::procesos_con_ruta())
            if (p.ruta == ruta_windows) return p;
        std::this_thread::sleep_for(10ms);
    }
    // The caller must check for this empty result before using the pid, hence the ASSERT_TRUE
    // after each search.
    return std::nullopt;
}

// Fields of /proc/<pid>/stat after the command's closing parenthesis.
std::vector<std::string> stat_de(std::uint32_t pid) {
    // The process must still be running here, since its stat entry goes away with it. The shell
    // test therefore reads this before terminating the program.
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string linea;
    std::getline(f, linea);
    std::vector<std::string> campos;
    std::string campo;
    // The command name may itself hold spaces or parentheses, so the split starts after the last
    // ')' and the space behind it. From "77 (a b) S 1 77 77" the fields are S, 1, 77, 77.
    for (char c : linea.substr(linea.rfind(')') + 2)) {
        if (c == ' ') {
            campos.push_back(campo);
            campo.clear();
        } else {
            campo += c;
        }
    }
    // No space follows the last field, so the loop leaves it in campo and it is added here.
    campos.push_back(campo);
    return campos;  // [0] state, [1] ppid, [2] pgrp, [3] session
}

// Works on its own copy, so one good shortcut can yield many damaged ones. pos must lie inside the
// string: the byte is replaced and the length stays the same.
std::string con_byte(std::string s, std::size_t pos, char valor) {
    s[pos] = valor;
    return s;
}

}  // namespace

TEST(PlataformaAccesos, IdaYVueltaDelDestino) {
    prueba::RaizWindows raiz;
    // The paths go from plain ASCII to letters outside it, and to an emoji that takes two UTF-16
    // units, so a reader that drops or splits characters fails here.
    for (const std::string destino : {"C:\\Program Files\\App\\app.exe", "D:\\Juegos\\Ñandú €\\x.exe",
                                      "C:\\日本語\\🎮.exe", "C:\\a.exe"}) {
        auto ruta = raiz.acceso("C:\\Users\\u\\Desktop\\Acceso.lnk", destino);
        EXPECT_EQ(plataforma::destino_acceso(ruta), destino);
    }
}

TEST(PlataformaAccesos, LeeLasFormasQueWindowsEscribe) {
    prueba::RaizWindows raiz;
    // The fixed header takes 0x4C bytes and the link info follows at once in this shortcut, so
    // offsets written as 0x4C + n below are positions inside the link info.
    const std::string base = plataforma::acceso_binario("C:\\Juegos\\Ñandú\\juego.exe");
    // The link info without the Unicode offsets: the code page path is read.
    auto solo_ansi = raiz.escribir("C:\\a.lnk", con_byte(base, 0x4C + 4, 0x1C));
    EXPECT_EQ(plataforma::destino_acceso(solo_ansi), "C:\\Juegos\\Ñandú\\juego.exe");
    // A target id list before the link info is skipped.
    std::string con_lista = base;
    // The flag in the header and the inserted bytes belong together: without the bit the list
    // would be read as link info.
    con_lista[20] = static_cast<char>(con_lista[20] | 0x01);
    // The first two bytes are the list's length, low byte first: 4. The reader must pass 2 + 4 = 6
    // bytes to reach the link info. The explicit 6 is needed because the text holds zero bytes.
    con_lista.insert(0x4C, std::string("\x04\x00" "\xAB\xCD\x00\x00", 6));
    EXPECT_EQ(plataforma::destino_acceso(raiz.escribir("C:\\b.lnk", con_lista)), "C:\\Juegos\\Ñandú\\juego.exe");

    // No link info: the relative path of the string data, from the
    // shortcut's folder (a name string before it is skipped).
    std::string rel = base.substr(0, 0x4C);
    // Assigns the whole byte instead of adding bits, so the link info flag of the base shortcut is
    // cleared too, in step with the cut after the header.
    rel[20] = static_cast<char>(0x4 | 0x8 | 0x80);  // HasName, HasRelativePath, IsUnicode
    auto cadena = [](const std::u16string& s) {
        // The length counts UTF-16 units, not bytes, and only its low byte is filled in, so texts
        // must stay under 256 units. "Mi juego" becomes 08 00 followed by 16 bytes.
        std::string b{static_cast<char>(s.size()), '\0'};
        for (char16_t c : s) b += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        return b;
    };
    // The order is fixed by the format: name first, then relative path. Swapped, the name would be
    // read as the path.
    rel += cadena(u"Mi juego") + cadena(u"..\\..\\Juegos\\Año\\j.exe") + std::string(4, '\0');
    auto relativo = raiz.escribir("C:\\Users\\u\\Desktop\\j.lnk", rel);
    EXPECT_EQ(plataforma::destino_acceso(relativo), "C:\\Users\\Juegos\\Año\\j.exe");
}

TEST(PlataformaAccesos, ArchivosQueNoSonAccesos) {
    prueba::RaizWindows raiz;
    const std::string bueno = plataforma::acceso_binario("C:\\App\\app.exe");
    std::vector<std::pair<std::string, std::string>> malos = {
        {"vacío", ""},
        {"texto", "[InternetShortcut]\nURL=https://x\n"},
        {"otra clase", con_byte(bueno, 4, 0x02)},
        {"otra cabecera", con_byte(bueno, 0, 0x4D)},
        {"info fuera del archivo", con_byte(bueno, 0x4C + 1, 0x7F)},
        {"destino vacío", plataforma::acceso_binario("")},
        {"destino en blanco", plataforma::acceso_binario("  \t")},
    };
    // An unpaired surrogate in the Unicode path.
    std::string mitad = bueno;
    // This is "app.exe" in UTF-16, low byte first: 7 characters, 14 bytes. The search is for lower
    // case, so it cannot stop at the folder "App".
    const auto pos = mitad.find(std::string("a\0p\0p\0.\0e\0x\0e\0", 14));
    ASSERT_NE(pos, std::string::npos);
    mitad[pos] = '\x00';
    // Together with the zero before it this makes the unit 0xD800, the first half of a pair. The
    // 'p' after it is no second half, so the path has no valid text form.
    mitad[pos + 1] = '\xD8';
    malos.emplace_back("sustituto suelto", mitad);
    // The cuts fall inside the header, right after it, 0x14 bytes into the link info, and at half
    // the file. The cast gives all the values one type, which the braced list needs.
    for (std::size_t corte : {10u, 0x4Cu, 0x60u, static_cast<unsigned>(bueno.size() / 2)})
        malos.emplace_back("cortado en " + std::to_string(corte), bueno.substr(0, corte));
    for (const auto& [nombre, bytes] : malos)
        EXPECT_EQ(plataforma::destino_acceso(raiz.escribir("C:\\x.lnk", bytes)), std::nullopt) << nombre;
    EXPECT_EQ(plataforma::destino_acceso(raiz.ruta() / "C" / "no-existe.lnk"), std::nullopt);
    // A folder can be named but not read as a shortcut; it must give the same empty answer as a
    // missing file.
    EXPECT_EQ(plataforma::destino_acceso(raiz.ruta() / "C"), std::nullopt);
}

TEST(PlataformaUnidades, LetrasDeLaRaizYDuenos) {
    {
        prueba::VariableEntorno sin("DAVID_RAIZ_WINDOWS", std::nullopt);
        EXPECT_EQ(plataforma::unidades_fijas(), std::vector<char>{'C'});
    }
    prueba::RaizWindows raiz;
    // Only D and E count as drives: "x" is lower case, and "AB" and "Windows" have more than one
    // letter. E is created before D, yet the result must come in alphabetical order.
    for (const char* d : {"E", "D", "x", "AB", "Windows"}) fs::create_directories(raiz.ruta() / d);
    std::ofstream(raiz.ruta() / "F");  // a file named like a drive is none
    EXPECT_EQ(plataforma::unidades_fijas(), (std::vector<char>{'C', 'D', 'E'}));

    EXPECT_TRUE(plataforma::de_dueno_confiable(raiz.ruta() / "C"));
    EXPECT_TRUE(plataforma::de_dueno_confiable("/usr/bin"));
    // A path that does not exist has no owner to check, so the answer must be no.
    EXPECT_FALSE(plataforma::de_dueno_confiable(raiz.ruta() / "C" / "no-existe"));
}

TEST(PlataformaProcesos, VeLaRutaDeUnHijoYLoTermina) {
    prueba::RaizWindows raiz;
    auto local = raiz.instalar_herramienta("C:\\Juegos\\juego.exe");
    // The script keeps the program alive for 20 s, long enough to be found and killed, and below
    // the 30 s limit of the run. Ending within the 5 s wait below therefore comes from the kill.
    raiz.guion("juego.exe", {{"", "", 0, 20'000}});
    plataforma::Orden orden;
    orden.programa = local;
    orden.limite = 30s;
    // ejecutar only returns once the program ends, so it runs on another thread. The thread uses
    // orden by reference; orden is declared first and so outlives the future, whose destructor
    // waits for the thread.
    auto corriendo = std::async(std::launch::async, [&] { return plataforma::ejecutar(orden); });

    auto visto = buscar_proceso("C:\\Juegos\\juego.exe");
    ASSERT_TRUE(visto) << "the child's image path was not listed in Windows form";
    EXPECT_EQ(visto->nombre, "juego.exe");
    EXPECT_TRUE(plataforma::terminar_proceso(visto->pid));
    ASSERT_EQ(corriendo.wait_for(5s), std::future_status::ready);
    auto r = corriendo.get();
    ASSERT_TRUE(r) << r.error();
    // A program ended by a signal reports 128 plus the signal number, here 137 for signal 9. It
    // must not be taken for a run that passed its time limit, hence the next check.
    EXPECT_EQ(r->codigo, 128 + 9);
    EXPECT_FALSE(r->vencido);

    EXPECT_FALSE(plataforma::terminar_proceso(0)) << "0 names the caller's own process group";
    EXPECT_FALSE(plataforma::terminar_proceso(0xFFFFFFFFu)) << "-1 names every process";
}

TEST(PlataformaShell, ArrancaProgramasSueltosYAnotaDirecciones) {
    prueba::RaizWindows raiz;
    raiz.instalar_herramienta("C:\\Apps\\app.exe");
    raiz.guion("app.exe", {{"", "", 0, 20'000}});
    raiz.escribir("C:\\Apps\\nota.exe", "no soy un programa");

    // 42 is the answer in this test whenever something was opened. Failures give smaller codes: 2
    // for a missing file, 5 for a folder or a file that is not a program.
    EXPECT_EQ(plataforma::abrir_con_shell("C:\\Apps\\app.exe", "C:\\Apps"), 42);
    auto visto = buscar_proceso("C:\\Apps\\app.exe");
    ASSERT_TRUE(visto);
    // Detached: not our child (so never our zombie), in another session.
    auto stat = stat_de(visto->pid);
    EXPECT_NE(stat[1], std::to_string(::getpid()));
    EXPECT_NE(stat[3], std::to_string(::getsid(0)));
    auto llamadas = raiz.llamadas();
    // The process can be listed before it has noted its call, so the record is polled as well, and
    // before the process is terminated.
    for (int i = 0; i < 6000 && llamadas.empty(); ++i, std::this_thread::sleep_for(10ms)) llamadas = raiz.llamadas();
    // Nobody waits for a detached program, so the test ends it itself. This comes before the
    // assertions, since a failing ASSERT would leave the test with the program still running.
    plataforma::terminar_proceso(visto->pid);
    ASSERT_EQ(llamadas.size(), 1u);
    EXPECT_TRUE(llamadas[0].argumentos.empty());
    EXPECT_EQ(llamadas[0].carpeta, "C:\\Apps");

    EXPECT_EQ(plataforma::abrir_con_shell("C:\\Apps\\falta.exe", std::nullopt), 2);
    EXPECT_EQ(plataforma::abrir_con_shell("C:\\Apps\\nota.exe", std::nullopt), 5);
    EXPECT_EQ(plataforma::abrir_con_shell("C:\\Apps", std::nullopt), 5);
    EXPECT_EQ(plataforma::abrir_con_shell("ms-settings:windowsupdate", std::nullopt), 42);
    // The line break must reach the log as a space. Otherwise this one call would take two lines
    // and the second line read below would be just "control.exe".
    EXPECT_EQ(plataforma::abrir_con_shell("control.exe\nmal", std::nullopt), 42);
    std::ifstream log(raiz.ruta() / "shell-abierto.log");
    std::string uno, dos;
    std::getline(log, uno);
    std::getline(log, dos);
    EXPECT_EQ(uno, "ms-settings:windowsupdate");
    EXPECT_EQ(dos, "control.exe mal");

    // With the variable cleared, the same address that gave 42 above must now be refused.
    prueba::VariableEntorno sin("DAVID_RAIZ_WINDOWS", std::nullopt);
    EXPECT_EQ(plataforma::abrir_con_shell("ms-settings:windowsupdate", std::nullopt), 31);
}

TEST(PlataformaVentanas, LaRaizTieneSusVentanas) {
    {
        prueba::VariableEntorno sin("DAVID_RAIZ_WINDOWS", std::nullopt);
        EXPECT_TRUE(plataforma::ventanas().empty());
        EXPECT_FALSE(plataforma::minimizar_ventana(1));
    }
    prueba::RaizWindows raiz;
    raiz.ventanas({{11, "OBS 30.1 - Perfil: Directo", 400, true, false}, {12, "Juego", 500, true, false}});
    auto lista = plataforma::ventanas();
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0].titulo, "OBS 30.1 - Perfil: Directo");
    EXPECT_EQ(lista[1].pid, 500u);
    EXPECT_TRUE(plataforma::minimizar_ventana(12));
    // The list is asked for again after each change, because lista holds the state from before.
    // Window 12 is at index 1, and window 11 at index 0 must stay as it was.
    EXPECT_TRUE(plataforma::ventanas()[1].minimizada);
    EXPECT_FALSE(plataforma::ventanas()[0].minimizada);
    EXPECT_TRUE(plataforma::restaurar_ventana(12));
    EXPECT_FALSE(plataforma::ventanas()[1].minimizada);
    // No window has the id 99, so there is nothing to minimize and the call must say so.
    EXPECT_FALSE(plataforma::minimizar_ventana(99));
}

TEST(PlataformaElevar, ElConsentimientoDecide) {
    {
        prueba::VariableEntorno sin("DAVID_RAIZ_WINDOWS", std::nullopt);
        auto r = plataforma::ejecutar_elevado("/bin/true", {}, 5s);
        ASSERT_FALSE(r);
        // A failure to start must be told apart from a person saying no: only a refusal sets
        // cancelado.
        EXPECT_FALSE(r.error().cancelado);
    }
    prueba::RaizWindows raiz;
    auto reg = raiz.instalar_herramienta("reg.exe");
    raiz.guion("reg.exe", {{"", "", 1, 0}});
    const std::vector<std::string> args = {"add", "HKLM\\Software\\X", "/v", "Nombre con 'comilla'", "/f"};

    auto si = plataforma::ejecutar_elevado(reg, args, 5s);
    ASSERT_TRUE(si);
    // The program's own exit code 1 is still a successful call: the error side is kept for runs
    // that were refused, failed to start or ran out of time.
    EXPECT_EQ(*si, 1);
    ASSERT_EQ(raiz.llamadas().size(), 1u);
    // The argument with spaces and single quotes must arrive as one piece, unchanged, whatever
    // quoting is used on the way.
    EXPECT_EQ(raiz.llamadas()[0].argumentos, args);

    raiz.consentimiento(false);
    auto no = plataforma::ejecutar_elevado(reg, args, 5s);
    ASSERT_FALSE(no);
    EXPECT_TRUE(no.error().cancelado);
    EXPECT_EQ(raiz.llamadas().size(), 1u) << "nothing runs when permission is refused";

    raiz.consentimiento(true);
    raiz.guion("reg.exe", {{"", "", 0, 5'000}});
    // The program is scripted to take 5 s and gets 200 ms, so the call fails on time, and again
    // not as a refusal.
    auto vencido = plataforma::ejecutar_elevado(reg, args, 200ms);
    ASSERT_FALSE(vencido);
    EXPECT_FALSE(vencido.error().cancelado);
}

}  // namespace unidad_plataforma_puertas_test
