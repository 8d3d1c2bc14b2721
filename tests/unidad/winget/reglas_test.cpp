// winget's exit codes in Spanish, the id and query checks, the argument lists,
// the install receipt and the search written as JSON.

#include <gtest/gtest.h>

#include <string>

#include "winget/winget.hpp"

namespace unidad_winget_reglas_test {

namespace {

// The codes in the tables below are written as unsigned hex, because 0x8A15002B is too large for a
// signed 32-bit literal. The cast turns it into the negative number with the same bits, which is
// the form the winget functions take; 0xFFFFFFFF goes in as -1.
std::int32_t c32(std::uint32_t c) { return static_cast<std::int32_t>(c); }

// The cases stand on both sides of three limits: two to eight parts ("Solo" and the nine-part id
// fail), 32 characters in a part, and 128 in the whole id. The signs _, - and + pass inside a part
// but not as its first character, so "App_2-x+y" is accepted and "a._b" is not.
TEST(WingetReglas, IdValido) {
    const std::string parte32(32, 'a');
    // The closing "c" makes the last part 32 long, the most a part may have, so id128 sits at both
    // limits at once and one more character passes both.
    std::string id128 = std::string(31, 'a');  // 4 parts of 31 + 3 dots + 1 = 128
    for (int i = 0; i < 3; ++i) id128 += "." + std::string(31, 'b');
    id128 += "c";
    ASSERT_EQ(id128.size(), 128u);
    struct Caso {
        std::string id;
        bool valido;
    };
    const Caso casos[] = {
        {"OBSProject.OBSStudio", true},
        {"a.b", true},
        {"Vendor.App_2-x+y.9z", true},
        {"  Mozilla.Firefox \t", true},  // the check looks at the trimmed id
        {"a.b.c.d.e.f.g.h", true},
        {id128, true},
        {id128 + "c", false},
        {"a." + parte32, true},
        {"a." + parte32 + "x", false},
        {"Solo", false},
        {"a.b.c.d.e.f.g.h.i", false},
        {"a..b", false},
        {".a.b", false},
        {"a.b.", false},
        {"a.-b", false},
        {"a._b", false},
        {"Cámara.App", false},
        {"a.b c", false},
        {"a.b/c", false},
        {"", false},
        {"   ", false},
    };
    for (const auto& c : casos) EXPECT_EQ(winget::id_valido(c.id), c.valido) << c.id;
}

// Length is measured after trimming: "  a  " counts as one character and fails, while 80 x's with
// two blanks on each side still pass. Control characters inside the text are refused, but accents,
// quotes and inner blanks are not.
TEST(WingetReglas, ConsultaValida) {
    struct Caso {
        std::string consulta;
        bool valida;
    };
    // A \x escape takes in as many hex digits as follow it. These end where they should only
    // because "studio" starts with s; a word starting with a to f would be swallowed, and its
    // literal would have to be split.
    const Caso casos[] = {
        {"a", false},
        {"  a  ", false},
        {"ab", true},
        {std::string(80, 'x'), true},
        {std::string(81, 'x'), false},
        {"  " + std::string(80, 'x') + "  ", true},
        {"cámara ñandú", true},
        {"obs\tstudio", false},
        {"obs\xC2\x85studio", false},  // U+0085
        {"obs\x7fstudio", false},
        {"obs \"studio\" --source msstore", true},  // one argument, never split
    };
    for (const auto& c : casos) EXPECT_EQ(winget::consulta_valida(c.consulta), c.valida) << c.consulta;
}

TEST(WingetReglas, TextosDeCodigo) {
    struct Caso {
        std::uint32_t codigo;
        bool exito;
        std::string texto;
    };
    // Success does not mean exit code 0: the codes for "already installed", "newer version
    // present" and "restart to finish" count as success too. 0x8A150109 (installed, restart
    // pending) and 0x8A15010A (restart needed first) differ by one and fall on opposite sides. A
    // code without a text of its own is shown with eight uppercase hex digits, so 5 becomes
    // 0x00000005.
    const Caso casos[] = {
        {0, true, "Listo"},
        {0x8A15002B, true, "Ya estaba instalado y winget no encontró una versión más nueva."},
        {0x8A150061, true, "Ya estaba instalado."},
        {0x8A15010D, true, "Ya estaba instalado."},
        {0x8A150109, true, "Instalado, pero hay que reiniciar para terminar."},
        {0x8A15010E, true, "Ya tienes una versión más nueva."},
        {0x8A15010A, false, "La instalación no terminó: hay que reiniciar Windows antes y volver a pedírmelo."},
        {0x8A150008, false, "Falló la descarga: revisa tu conexión."},
        {0x8A150010, false, "Ese programa no tiene instalador para este Windows."},
        {0x8A150011, false, "El archivo descargado no coincide con lo esperado; no lo instalé."},
        {0x8A150014, false, "No encontré ese programa en winget."},
        {0x8A150035, false, "No encontré ese programa en winget."},
        {0x8A150016, false, "Hay varios programas con ese nombre: dime cuál."},
        {0x8A150019, false, "Ese programa necesita permisos de administrador."},
        {0x8A15003A, false, "La política de este equipo no deja instalarlo."},
        {0x8A15010F, false, "La política de este equipo no deja instalarlo."},
        {0x8A150056, false, "Ese instalador no se puede usar así en este equipo."},
        {0x8A150101, false, "El programa está abierto: ciérralo y vuelve a pedírmelo."},
        {0x8A150102, false, "Hay otra instalación en curso: espera a que termine."},
        {0x8A150105, false, "No queda espacio en el disco."},
        {0x8A150107, false, "No hay conexión a internet."},
        {0x8A15010C, false, "Se canceló la instalación (no se aceptó el permiso de Windows)."},
        {5, false, "winget no pudo (código 0x00000005)."},
        {0x8A150001, false, "winget no pudo (código 0x8A150001)."},
        {0xFFFFFFFF, false, "winget no pudo (código 0xFFFFFFFF)."},
    };
    for (const auto& c : casos) {
        const auto t = winget::texto_de_codigo(c32(c.codigo));
        EXPECT_EQ(t.exito, c.exito) << std::hex << c.codigo;
        EXPECT_EQ(t.texto, c.texto) << std::hex << c.codigo;
    }
}

TEST(WingetReglas, ArgumentosUnoPorUno) {
    // Each vector element is one argument, so the quotes and the & stay inside the query's element
    // and no quoting is added here. The blanks around the query are trimmed.
    EXPECT_EQ(winget::argumentos_busqueda("  obs \"studio\" & calc  "),
              (std::vector<std::string>{"search", "--query", "obs \"studio\" & calc", "--source", "winget",
                                        "--accept-source-agreements", "--disable-interactivity"}));
    // Unlike the query, the id is passed on exactly as given, outer blanks included, although
    // id_valido accepts an id with such blanks.
    EXPECT_EQ(winget::argumentos_instalacion(" OBSProject.OBSStudio "),
              (std::vector<std::string>{"install", "--exact", "--id", " OBSProject.OBSStudio ", "--source", "winget",
                                        "--silent", "--accept-package-agreements", "--accept-source-agreements",
                                        "--disable-interactivity"}));
}

// The receipt says what was there before: a package winget found already
// installed was not "no instalado".
TEST(WingetReglas, ReciboDeInstalacion) {
    struct Caso {
        std::uint32_t codigo;
        std::string antes;
        std::string despues;
    };
    // These are the success codes of texto_de_codigo, and the text after is the one it gives. The
    // text before is worked out from the code alone: 0 and 0x8A150109 mean the package was just
    // installed, the other four that it was there already.
    const Caso casos[] = {
        {0, "no instalado", "Listo"},
        {0x8A150109, "no instalado", "Instalado, pero hay que reiniciar para terminar."},
        {0x8A150061, "ya estaba instalado", "Ya estaba instalado."},
        {0x8A15010D, "ya estaba instalado", "Ya estaba instalado."},
        {0x8A15002B, "ya estaba instalado", "Ya estaba instalado y winget no encontró una versión más nueva."},
        {0x8A15010E, "ya estaba instalado", "Ya tienes una versión más nueva."},
    };
    for (const auto& c : casos) {
        const auto r = winget::respuesta_instalacion("OBSProject.OBSStudio", c32(c.codigo), 1'700'000'123);
        // The next line dereferences the result, so a failure has to stop the test here.
        ASSERT_TRUE(r.ok()) << std::hex << c.codigo;
        EXPECT_EQ(*r, obs::acciones::recibo("sistema.instalar_programa", "Instalar OBSProject.OBSStudio", c.antes,
                                            c.despues, true, "", false, 1'700'000'123));
    }
    // A failure code gives no receipt: the result is an error carrying the text for that code.
    const auto no = winget::respuesta_instalacion("OBSProject.OBSStudio", c32(0x8A15010A), 1);
    ASSERT_FALSE(no.ok());
    EXPECT_EQ(no.error(), "La instalación no terminó: hay que reiniciar Windows antes y volver a pedírmelo.");
}

TEST(WingetReglas, BusquedaEnJson) {
    // ordered_json keeps keys in insertion order, which is what makes comparing the dumped string
    // possible. The key already there must survive, with the results added after it.
    nlohmann::ordered_json o;
    o["otro"] = 1;
    winget::escribir_busqueda(o, {{"OBS Studio", "OBSProject.OBSStudio", "31.0.3", ""},
                                  {"Zeta", "Z.Z", "", "winget"}});
    EXPECT_EQ(o.dump(), R"({"otro":1,"encontrados":[)"
                        R"({"nombre":"OBS Studio","id":"OBSProject.OBSStudio","version":"31.0.3","origen":""},)"
                        R"({"nombre":"Zeta","id":"Z.Z","version":"","origen":"winget"}]})");
    // With no results the key is still written, as an empty array, even into a JSON value that
    // starts out null.
    nlohmann::ordered_json vacio;
    winget::escribir_busqueda(vacio, {});
    EXPECT_EQ(vacio.dump(), R"({"encontrados":[]})");
}

}  // namespace

}  // namespace unidad_winget_reglas_test
