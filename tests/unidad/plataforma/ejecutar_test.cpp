/*
 * Runs real child processes through plataforma::ejecutar and checks what comes back: the exit
 * code, both output streams, the marks for cut output and an expired limit, or an error text when
 * the program cannot start. Other tests cover the text work around it, which is quoting a command
 * line, splitting it again and repairing UTF-8. The last ones map Windows paths onto a local
 * folder named by DAVID_RAIZ_WINDOWS and look up tools and registry keys there.
 * prueba::RaizWindows provides that folder, so it is built before the calls that depend on it and
 * kept alive through them.
 */
#include "plataforma/ejecutar.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <optional>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "lib/base/utf8.hpp"
#include "plataforma/registro.hpp"
#include "plataforma/windows_raiz.hpp"
#include "soporte/raiz_windows.hpp"
#include "soporte/variable_entorno.hpp"

namespace unidad_plataforma_ejecutar_test {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using plataforma::Orden;

// Only builds the order; the caller runs it and may change it first. The whole script travels as
// the single argument after -c, so the shell is the only one to interpret it. The default limit of
// 10 s is there for scripts that are expected to end by themselves.
Orden sh(std::string guion, std::chrono::milliseconds limite = 10s) {
    Orden o;
    o.programa = "/bin/sh";
    o.argumentos = {"-c", std::move(guion)};
    o.limite = limite;
    return o;
}

}  // namespace

TEST(PlataformaEjecutar, ArgumentosLleganIntactosEnSuCarpeta) {
    prueba::RaizWindows raiz;
    auto programa = raiz.instalar_herramienta("eco.exe");
    fs::create_directories(raiz.ruta() / "C" / "Mis cosas");
    // Each argument would be damaged by a different mistake: splitting at spaces, stripping
    // quotes, dropping empty arguments, eating a final backslash, or letting a shell expand the
    // metacharacters and the asterisk.
    const std::vector<std::string> args = {"a b", "\"comillas\"", "", "barra\\", "ñ \t;|&$(x)", "*"};
    Orden o;
    o.programa = programa;
    o.argumentos = args;
    o.carpeta = raiz.ruta() / "C" / "Mis cosas";
    auto r = plataforma::ejecutar(o);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->codigo, 0);
    auto llamadas = raiz.llamadas();
    // The fake tool records how it was called, so the comparison is made on what the child
    // received and not on what was sent.
    ASSERT_EQ(llamadas.size(), 1u);
    EXPECT_EQ(llamadas[0].herramienta, "eco.exe");
    EXPECT_EQ(llamadas[0].argumentos, args);
    // The working folder was given as a local path under the root, and is recorded in its Windows
    // form: C/Mis cosas becomes C:\Mis cosas.
    EXPECT_EQ(llamadas[0].carpeta, "C:\\Mis cosas");
}

TEST(PlataformaEjecutar, RespuestasDelGuionConCodigoDe32Bits) {
    prueba::RaizWindows raiz;
    auto programa = raiz.instalar_herramienta("winget.exe");
    EXPECT_EQ(programa, raiz.ruta() / "WindowsApps" / "winget.exe");
    // Three scripted answers for the four runs below, so the fourth shows what happens once the
    // script is used up.
    raiz.guion("winget.exe", {{"hola\n", "", 0, 0}, {"", "mal", 1, 0}, {"x", "y", 0x8A150014u, 0}});
    Orden o;
    o.programa = programa;
    std::vector<std::tuple<std::int32_t, std::string, std::string>> vistos;
    for (int i = 0; i < 4; ++i) {
        auto r = plataforma::ejecutar(o);
        ASSERT_TRUE(r) << r.error();
        vistos.emplace_back(r->codigo, r->salida, r->error);
    }
    // A Linux exit status keeps only the low 8 bits, which for 0x8A150014 would be 0x14, or 20.
    // The full value has to come back by another way, and as a signed 32-bit number it is
    // negative: -1978335212.
    const auto hresult = static_cast<std::int32_t>(0x8A150014u);
    EXPECT_EQ(vistos[0], std::make_tuple(0, std::string("hola\n"), std::string()));
    EXPECT_EQ(vistos[1], std::make_tuple(1, std::string(), std::string("mal")));
    EXPECT_EQ(vistos[2], std::make_tuple(hresult, std::string("x"), std::string("y")));
    EXPECT_EQ(vistos[3], vistos[2]) << "the last answer repeats";
    // The side channel of the whole code is consumed: nothing is left behind.
    EXPECT_TRUE(fs::is_empty(raiz.ruta() / "codigos-salida"));
}

TEST(PlataformaEjecutar, CodigosYEntornoDeUnProgramaDelSistema) {
    EXPECT_EQ(plataforma::ejecutar(sh("exit 3"))->codigo, 3);
    // The shell kills itself, so there is no exit code to read; signal 9 is reported the way
    // shells do it, as 128 + 9 = 137.
    EXPECT_EQ(plataforma::ejecutar(sh("kill -9 $$"))->codigo, 128 + 9);
    auto o = sh("printf '%s|%s' \"$DAVID_X\" \"$HOME\"");
    // DAVID_X is added and HOME, normally set already, is replaced: the extra entries win over
    // inherited ones.
    o.entorno_extra = {{"DAVID_X", "uno dos"}, {"HOME", "/otra"}};
    auto r = plataforma::ejecutar(o);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->salida, "uno dos|/otra");
    EXPECT_FALSE(r->vencido);
}

TEST(PlataformaEjecutar, ElHijoSoloRecibeSusTresFlujos) {
    // A descriptor of this process without close-on-exec does not leak.
    const int fd = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    // dup2 leaves close-on-exec off on the copy, so 77 would survive into the child unless
    // ejecutar closes it. A high number keeps it away from descriptors the child might open by
    // itself.
    ASSERT_EQ(::dup2(fd, 77), 77);
    // The second check is the control: "entrada" proves that looking in /proc works and that
    // standard input is open, so a missing "heredado" means 77 was really closed.
    auto r = plataforma::ejecutar(sh("[ -e /proc/$$/fd/77 ] && echo heredado; [ -e /proc/$$/fd/0 ] && echo entrada"));
    ::close(77);
    ::close(fd);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->salida, "entrada\n");
}

TEST(PlataformaEjecutar, TopeDeSalidaLeeHastaElFinal) {
    // Far more than a pipe holds, on both streams: the child is never blocked
    // and what passes the cap is dropped.
    auto o = sh("head -c 400000 /dev/zero; head -c 300000 /dev/zero >&2; exit 7");
    // The cap applies to each stream on its own: both keep 1000 bytes, not 1000 between them.
    o.tope_salida = 1000;
    auto r = plataforma::ejecutar(o);
    ASSERT_TRUE(r) << r.error();
    // The exit comes after both writes, so getting 7 shows that the script ran to its end even
    // though most of its output was thrown away.
    EXPECT_EQ(r->codigo, 7);
    EXPECT_EQ(r->salida.size(), 1000u);
    EXPECT_EQ(r->error.size(), 1000u);
    EXPECT_TRUE(r->salida_cortada);
    EXPECT_FALSE(plataforma::ejecutar(sh("echo corto"))->salida_cortada);
}

TEST(PlataformaEjecutar, ElLimiteTerminaAlHijoYASusHijos) {
    // The child starts a grandchild that keeps the pipes open and tells its
    // id. The check needs the grandchild to exist when the limit runs out: a
    // run whose limit came before the id was told (a loaded machine) says
    // nothing either way, and is run again with a longer limit.
    std::optional<pid_t> nieto;
    for (auto limite : {300ms, 1000ms, 3000ms, 10000ms, 30000ms}) {
        const auto inicio = std::chrono::steady_clock::now();
        // The wait keeps the shell itself alive for as long as the sleep, so the limit is what
        // ends the run. Output written before the limit is still returned, and that is how the id
        // gets out.
        auto r = plataforma::ejecutar(sh("sleep 120 & echo $!; wait", limite));
        const auto tardo = std::chrono::steady_clock::now() - inicio;
        ASSERT_TRUE(r) << r.error();
        EXPECT_TRUE(r->vencido);
        EXPECT_LT(tardo, limite + 60s);  // watchdog: the grandchild holding the pipes would take two minutes
        int id = 0;
        const std::string& s = r->salida;
        const auto [fin, err] = std::from_chars(s.data(), s.data() + s.size(), id);
        // The newline must follow the digits: an id cut off halfway would parse well but name some
        // other process. The end is compared first so that fin is not read past the text.
        if (err == std::errc() && id > 0 && fin != s.data() + s.size() && *fin == '\n') {
            nieto = id;
            break;
        }
    }
    ASSERT_TRUE(nieto) << "the child never told its grandchild's id before its limit, even given 30 s";
    bool vivo = true;
    // Up to 6000 waits of 10 ms, about a minute, since the end of a killed process may take a
    // moment to show.
    for (int i = 0; i < 6000 && vivo; ++i) {
        // Ended but not yet reaped by whoever inherited it counts as ended.
        std::ifstream stat("/proc/" + std::to_string(*nieto) + "/stat");
        std::string linea;
        std::getline(stat, linea);
        // Signal 0 sends nothing and only asks whether the process exists. A zombie still answers
        // yes, so its state letter is read from the stat line, right after the parenthesis that
        // closes the program name. If the file is already gone the line is empty and kill alone
        // decides.
        vivo = ::kill(*nieto, 0) == 0 && linea.find(") Z ") == std::string::npos;
        if (vivo) std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(vivo) << "the grandchild survived the time limit";
}

TEST(PlataformaEjecutar, NoArrancaSinRutaAbsolutaNiConProgramaAusente) {
    Orden relativa;
    // Relative paths are refused before anything is started, with a message of its own and not a
    // system error.
    relativa.programa = "bin/sh";
    auto r = plataforma::ejecutar(relativa);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("absoluta"), std::string::npos) << r.error();

    Orden ausente;
    ausente.programa = "/no/existe/programa.exe";
    auto a = plataforma::ejecutar(ausente);
    ASSERT_FALSE(a);
    // A program that cannot be started gives an error result, not an exit code such as the 127 a
    // shell would return.
    EXPECT_EQ(a.error(), "No such file or directory (os error 2)");
}

TEST(PlataformaEjecutar, ComoUtf8ReemplazaLoInvalido) {
    EXPECT_EQ(plataforma::como_utf8("año"), "año");
    // The literal is split because b is a hexadecimal digit and would otherwise be read as part of
    // the escape.
    EXPECT_EQ(plataforma::como_utf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(plataforma::como_utf8("\xE2\x82"), "\xEF\xBF\xBD");  // cut short: one replacement
    EXPECT_EQ(plataforma::como_utf8("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong
    EXPECT_EQ(plataforma::como_utf8("\xEF\xBB\xBF" "a\xEF\xBB\xBF"), "a\xEF\xBB\xBF");  // a leading byte-order mark dropped
}

TEST(PlataformaEjecutar, LineaDeOrdenesCitaCadaArgumento) {
    const std::vector<std::pair<std::string, std::wstring>> casos = {
        {"simple", L"simple"},
        {"", L"\"\""},
        {"a b", L"\"a b\""},
        {"a\"b", L"\"a\\\"b\""},
        {"C:\\ruta\\", L"C:\\ruta\\"},
        {"C:\\con espacio\\", L"\"C:\\con espacio\\\\\""},
        {"a\\\\\"b", L"\"a\\\\\\\\\\\"b\""},
        {"tab\tx", L"\"tab\tx\""},
    };
    // The program path is expected in quotes even though it holds no space.
    for (const auto& [arg, esperado] : casos)
        EXPECT_EQ(plataforma::linea_de_ordenes("/p/app.exe", {arg}), L"\"/p/app.exe\" " + esperado) << arg;
}

// A shortcut's argument text split as the C runtime splits it: what the
// quoting above writes comes back as it was, and texts written by hand read
// the way Windows reads them.
TEST(PlataformaEjecutar, DividirLineaComoElRuntimeDeC) {
    const std::vector<std::string> args = {"simple", "", "a b", "a\"b", "C:\\con espacio\\", "a\\\\\"b", "tab\tx", "ñ"};
    const std::wstring linea = plataforma::parametros_de_ordenes(args);
    std::string utf8;
    // Converts one wchar_t at a time, which is right where each holds a whole code point, as on
    // Linux.
    for (wchar_t c : linea) lib::utf8::anexar(utf8, static_cast<char32_t>(c));
    EXPECT_EQ(plataforma::dividir_linea(utf8), args);

    // Here two backslashes before a quote shrink to one and the quote still opens a group, while a
    // single one makes the quote literal. Text touching a closing quote joins the same argument,
    // so "x y"z is x yz. An unclosed quote runs to the end, and empty text gives no arguments, not
    // one empty argument.
    const std::vector<std::pair<std::string, std::vector<std::string>>> casos = {
        {"--processStart \"Discord.exe\"", {"--processStart", "Discord.exe"}},
        {"  a\t b  ", {"a", "b"}},
        {"C:\\ruta\\ \"x y\"z", {"C:\\ruta\\", "x yz"}},
        {"\\\\\"a b\"", {"\\a b"}},
        {"\\\"x", {"\"x"}},
        {"\"sin cerrar", {"sin cerrar"}},
        {"", {}},
    };
    for (const auto& [texto, esperado] : casos) EXPECT_EQ(plataforma::dividir_linea(texto), esperado) << texto;
}

TEST(PlataformaWindowsRaiz, RutasDentroYFueraDeLaRaiz) {
    {
        // Without a root, drive C stands for the local / and other drives only get their slashes
        // turned. No Windows tool is found in that state.
        prueba::VariableEntorno sin("DAVID_RAIZ_WINDOWS", std::nullopt);
        EXPECT_EQ(plataforma::raiz_windows(), std::nullopt);
        EXPECT_EQ(plataforma::a_local("C:\\usr\\bin\\obs"), fs::path("/usr/bin/obs"));
        EXPECT_EQ(plataforma::a_local("c:/usr"), fs::path("/usr"));
        EXPECT_EQ(plataforma::a_local("D:\\x"), fs::path("D:/x"));
        EXPECT_EQ(plataforma::a_windows("/usr/bin/obs"), "C:\\usr\\bin\\obs");
        EXPECT_EQ(plataforma::herramienta_sistema("tasklist.exe"), std::nullopt);
        EXPECT_EQ(plataforma::buscar_en_ruta("winget.exe"), std::nullopt);
    }
    {
        // A relative root would depend on the current folder, so it counts as not set.
        prueba::VariableEntorno relativa("DAVID_RAIZ_WINDOWS", "raiz/relativa");
        EXPECT_EQ(plataforma::raiz_windows(), std::nullopt);
    }
    prueba::RaizWindows raiz;
    const fs::path r = raiz.ruta();
    EXPECT_EQ(plataforma::raiz_windows(), r);
    // The drive letter becomes an upper-case folder under the root, so d:/Juegos lands in
    // D/Juegos. A path without a drive stays relative and is not placed under the root.
    const std::vector<std::pair<std::string, fs::path>> tabla = {
        {"C:\\Program Files\\App\\app.exe", r / "C/Program Files/App/app.exe"},
        {"d:/Juegos/x.exe", r / "D/Juegos/x.exe"},
        {"C:\\", r / "C"},
        {"relativa\\a", "relativa/a"},
    };
    for (const auto& [win, local] : tabla) EXPECT_EQ(plataforma::a_local(win), local) << win;
    EXPECT_EQ(plataforma::a_windows(r / "C/Program Files/App/app.exe"), "C:\\Program Files\\App\\app.exe");
    // A bare drive keeps its final backslash, because D: alone means the current folder on that
    // drive.
    EXPECT_EQ(plataforma::a_windows(r / "D"), "D:\\");
    EXPECT_EQ(plataforma::a_windows("/usr/bin/obs"), "/usr/bin/obs");
    EXPECT_EQ(plataforma::a_windows(r / "guion/x"), (r / "guion/x").string());
}

TEST(PlataformaWindowsRaiz, HerramientasSoloPorRutaAbsoluta) {
    prueba::RaizWindows raiz;
    raiz.instalar_herramienta("tasklist.exe");
    raiz.instalar_herramienta("winget.exe");
    EXPECT_EQ(plataforma::herramienta_sistema("tasklist.exe"), raiz.ruta() / "Windows/System32/tasklist.exe");
    // herramienta_sistema looks only in System32, so winget.exe is missing there although it is
    // installed in WindowsApps; buscar_en_ruta finds tools in either place.
    EXPECT_EQ(plataforma::herramienta_sistema("winget.exe"), std::nullopt);
    // winget.exe in WindowsApps is an alias nothing can be followed through:
    // it is found all the same, and names the program it starts.
    const fs::path alias = raiz.ruta() / "WindowsApps/winget.exe";
    EXPECT_FALSE(fs::exists(alias));
    EXPECT_EQ(plataforma::buscar_en_ruta("winget.exe"), alias);
    EXPECT_EQ(plataforma::destino_alias(alias), std::string(prueba::kWingetReal));
    EXPECT_EQ(plataforma::destino_alias(raiz.ruta() / "Windows/System32/tasklist.exe"), std::nullopt);
    EXPECT_EQ(plataforma::buscar_en_ruta("tasklist.exe"), raiz.ruta() / "Windows/System32/tasklist.exe");
    // Only a bare file name is accepted. tasklist.exe is installed, so these spellings are refused
    // for their separators, dots or drive and not because the tool is absent.
    for (const char* malo : {"", "..", "..\\System32\\tasklist.exe", "System32/tasklist.exe", "C:tasklist.exe"}) {
        EXPECT_EQ(plataforma::herramienta_sistema(malo), std::nullopt) << malo;
        EXPECT_EQ(plataforma::buscar_en_ruta(malo), std::nullopt) << malo;
    }
}

TEST(PlataformaRegistro, LaRaizDeWindowsTieneSuRegistroConSubclavesYValores) {
    prueba::RaizWindows raiz;
    // Keys are written through the root's own registry and read back through registro_del_sistema,
    // which shows that both reach the same store.
    auto fijo = raiz.registro();
    const std::string_view u = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    ASSERT_TRUE(fijo.crear_clave(plataforma::Raiz::Maquina, std::string(u) + "\\App"));
    ASSERT_TRUE(fijo.crear_clave(plataforma::Raiz::Maquina, std::string(u) + "\\Otra\\Hija"));
    ASSERT_TRUE(fijo.escribir(plataforma::Raiz::Maquina, std::string(u) + "\\App", "DisplayName",
                              plataforma::ValorRegistro::sz("La App")));
    ASSERT_TRUE(fijo.escribir(plataforma::Raiz::Maquina, std::string(u) + "\\App", "Tamaño",
                              plataforma::ValorRegistro::dword(7)));

    auto& sistema = plataforma::registro_del_sistema();
    // The lower-case path finds keys made in mixed case, and the names come back as they were
    // first written. Otra appears once and its child Hija does not, since only direct subkeys are
    // listed.
    auto hijas = sistema.subclaves(plataforma::Raiz::Maquina, "software\\microsoft\\windows\\currentversion\\uninstall", 100);
    ASSERT_TRUE(hijas) << hijas.error().texto;
    EXPECT_EQ(*hijas, (std::vector<std::string>{"App", "Otra"}));
    // The last argument caps how many names are returned: one of the two here, with no error for
    // the rest.
    EXPECT_EQ(sistema.subclaves(plataforma::Raiz::Maquina, u, 1)->size(), 1u);
    // Parents of made keys exist, as on Windows; a key never made does not.
    auto sw = sistema.subclaves(plataforma::Raiz::Maquina, "SOFTWARE", 100);
    ASSERT_TRUE(sw);
    EXPECT_EQ(*sw, (std::vector<std::string>{"Microsoft"}));
    auto nada = sistema.subclaves(plataforma::Raiz::Maquina, "SOFTWARE\\Nada", 10);
    ASSERT_FALSE(nada);
    EXPECT_TRUE(nada.error().no_encontrado());

    auto vals = sistema.valores(plataforma::Raiz::Maquina, std::string(u) + "\\App");
    ASSERT_TRUE(vals);
    ASSERT_EQ(vals->size(), 2u);
    EXPECT_EQ((*vals)[0], std::make_pair(std::string("DisplayName"), plataforma::ValorRegistro::sz("La App")));
    EXPECT_EQ((*vals)[1].second, plataforma::ValorRegistro::dword(7));
    // A key with no values gives an empty list, while a key that does not exist, on the next line,
    // gives a failure. Callers can tell the two apart.
    EXPECT_TRUE(sistema.valores(plataforma::Raiz::Maquina, std::string(u) + "\\Otra")->empty());
    EXPECT_FALSE(sistema.valores(plataforma::Raiz::UsuarioActual, "Nada"));
}

}  // namespace unidad_plataforma_ejecutar_test
