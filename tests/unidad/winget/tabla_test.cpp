// Reading winget's search table: the tables come from the fake's composer,
// which lays them out as winget does (display-width padding, omitted empty
// columns, localized headers, the older versions' spinner and 120-column cut),
// plus a few written by hand where the layout itself is the point.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes/winget/salida_winget.hpp"
#include "lib/base/utf8.hpp"
#include "winget/tabla.hpp"

namespace unidad_winget_tabla_test {

namespace {

using prueba::winget::Fila;
using prueba::winget::Idioma;
using prueba::winget::Tabla;
using winget::ProgramaWinget;

// The fields are name, id, version, match and source. Match and source are empty here, so the
// composer leaves both columns out of the table.
const std::vector<Fila> kFilas{
    {"OBS Studio", "OBSProject.OBSStudio", "31.0.3", "", ""},
    {"Streamlabs Desktop", "Streamlabs.Streamlabs", "1.17.0", "", ""},
};

// Two separate width functions are held to the same numbers: the reader's, which takes code
// points, and the fake's, which takes UTF-8. If they disagreed, the fake would pad columns to
// positions where the reader does not cut them.
TEST(WingetTabla, AnchoEnPantalla) {
    struct Caso {
        std::u32string texto;
        std::size_t ancho;
    };
    // Widths are in console cells, not characters: the five characters of "バージョン" take 10, and "🎥
    // x" takes 2 + 1 + 1 = 4. In a cluster only the first character counts, so the joined family
    // is 2 rather than 6, each flag is 1 because its first half is narrow, and the heart stays at
    // 1 despite the variation selector after it.
    const Caso casos[] = {
        {U"OBS", 3},          {U"Cámara ñ", 8},    {U"名前", 4},         {U"バージョン", 10},
        {U"한국어", 6},       {U"ＡＢ", 4},        {U"🎥 x", 4},         {U"⌚", 2},
        {U"\u00A0\u2026", 2}, {U"\U00020000", 2},  {U"🧩🦀", 4},
        // Character clusters take the width of their first character.
        {U"Cafe\u0301", 4},   {U"👍🏽", 2},          {U"👨\u200D👩\u200D👧", 2},
        {U"🇪🇸🇲🇽", 2},        {U"❤\uFE0F", 1},     {U"\u1112\u1161\u11AB", 2},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(winget::ancho(c.texto), c.ancho) << lib::utf8::codificar(c.texto);
        EXPECT_EQ(prueba::winget::ancho(lib::utf8::codificar(c.texto)), c.ancho) << lib::utf8::codificar(c.texto);
    }
}

TEST(WingetTabla, TablasComoLasEscribeWinget) {
    struct Caso {
        const char* que;
        // Filled by position in the cases below: rows, header language, spinner ahead of the
        // header, console width (0 for no cut), the --count notice, and the warning lines printed
        // first.
        Tabla tabla;
        std::vector<ProgramaWinget> esperado;
    };
    // The expected rows have no match field, because the reader must drop that column and not take
    // it for the origin. In the 120-column case the widest name, id and version add up to 75 + 43
    // + 32 = 150 cells before any gaps, so the table cannot fit. The row with the long name is
    // lost, while "Corto" comes through with its 32-character version whole. A row that cannot be
    // used is skipped without losing the others, as with the id "Solo".
    const std::vector<Caso> casos = {
        {"one source: no Source column, origin empty",
         {kFilas},
         {{"OBS Studio", "OBSProject.OBSStudio", "31.0.3", ""},
          {"Streamlabs Desktop", "Streamlabs.Streamlabs", "1.17.0", ""}}},
        {"Spanish header and a Match column: never the origin",
         {{{"OBS Studio", "OBSProject.OBSStudio", "31.0.3", "", ""},
           {"Streamlabs Desktop", "Streamlabs.Streamlabs", "1.17.0", "Etiqueta: obs", ""}},
          Idioma::es},
         {{"OBS Studio", "OBSProject.OBSStudio", "31.0.3", ""},
          {"Streamlabs Desktop", "Streamlabs.Streamlabs", "1.17.0", ""}}},
        {"German header with Match and Source",
         {{{"OBS Studio", "OBSProject.OBSStudio", "31.0.3", "Moniker: obs", "winget"},
           {"OBS Cam", "9NBLGGH4Z1SP.Cam", "Unknown", "", "msstore"}},
          Idioma::de},
         {{"OBS Studio", "OBSProject.OBSStudio", "31.0.3", "winget"},
          {"OBS Cam", "9NBLGGH4Z1SP.Cam", "Unknown", "msstore"}}},
        {"Japanese header, CJK and emoji names cut by display width",
         {{{"日本語エディタ", "Vendor.Editor", "2.0", "", ""},
           {"🎥 Cámara Pro", "Cam.Pro", "1.2.3", "タグ: camera", ""},
           {"한국어 앱", "Kr.App", "10.0", "", ""}},
          Idioma::ja},
         {{"日本語エディタ", "Vendor.Editor", "2.0", ""},
          {"🎥 Cámara Pro", "Cam.Pro", "1.2.3", ""},
          {"한국어 앱", "Kr.App", "10.0", ""}}},
        {"accents as combining marks, joined emoji, flags",
         {{{"Cafe\u0301 Studio", "Cafe.Studio", "1.0", "", ""},
           {"👨\u200D👩\u200D👧 Family 👍🏽", "Fam.Ily", "2.0", "", ""},
           {"🇪🇸 Radio ❤\uFE0F", "Radio.Es", "3.0", "", ""}}},
         {{"Cafe\u0301 Studio", "Cafe.Studio", "1.0", ""},
          {"👨\u200D👩\u200D👧 Family 👍🏽", "Fam.Ily", "2.0", ""},
          {"🇪🇸 Radio ❤\uFE0F", "Radio.Es", "3.0", ""}}},
        {"spinner ahead of the header (before 1.29)",
         {kFilas, Idioma::en, true},
         {{"OBS Studio", "OBSProject.OBSStudio", "31.0.3", ""},
          {"Streamlabs Desktop", "Streamlabs.Streamlabs", "1.17.0", ""}}},
        {"120 columns (before 1.29): cut rows are left out",
         {{{"OBS Studio", "OBSProject.OBSStudio", "31.0.3", "", ""},
           {"A very long package name that goes on and on well past what a console shows",
            "Vendor.AVeryLongPackageIdentifierThatIsLong", "1.0", "", ""},
           {"Corto", "Vendor.Corto", "2.5.1-beta+build.2024.11.28.long", "", ""}},
          Idioma::en, true, 120},
         {{"OBS Studio", "OBSProject.OBSStudio", "31.0.3", ""},
          {"Corto", "Vendor.Corto", "2.5.1-beta+build.2024.11.28.long", ""}}},
        {"warnings before, the --count notice after",
         {kFilas, Idioma::en, false, 0, true, {"Failed when searching source; results will not be included: msstore"}},
         {{"OBS Studio", "OBSProject.OBSStudio", "31.0.3", ""},
          {"Streamlabs Desktop", "Streamlabs.Streamlabs", "1.17.0", ""}}},
        {"a row whose id is not an id",
         {{{"OBS Studio", "OBSProject.OBSStudio", "31.0.3", "", ""}, {"Roto", "Solo", "1.0", "", ""}}},
         {{"OBS Studio", "OBSProject.OBSStudio", "31.0.3", ""}}},
    };
    for (const auto& c : casos) {
        const auto salida = prueba::winget::busqueda(c.tabla);
        // The composed text is printed with a failure, since the column positions that explain a
        // wrong cut can only be seen there.
        EXPECT_EQ(winget::leer_tabla(salida), c.esperado) << c.que << "\n" << salida;
    }
}

// Layouts written out by hand: what each line looks like is the point.
TEST(WingetTabla, DisposicionesEscritasAMano) {
    struct Caso {
        const char* que;
        std::string salida;
        std::vector<ProgramaWinget> esperado;
    };
    // Plain blanks before the header count as columns: Name starts at 3, so "XXXOBS" is read as
    // "OBS". A leftover spinner frame does not count: "   / " pushes the header five cells right
    // while the rows stay put, and the positions must be taken back by those five. In an unknown
    // language the columns go by order, "Balise: obs" is refused as a version for its
    // label-and-colon shape, and a fourth column is ignored. A cut "Sou…" is still recognised as
    // the source, so "winget" is kept there.
    const std::vector<Caso> casos = {
        {"CRLF lines",
         "Name       Id          Version\r\n------------------------------\r\nOBS Studio OBSProject.A 31.0\r\n",
         {{"OBS Studio", "OBSProject.A", "31.0", ""}}},
        {"a header that starts with blanks has no column at 0",
         "   Name  Id     Version\n-----------------------\nXXXOBS   Ab.Cd  1.0\n",
         {{"OBS", "Ab.Cd", "1.0", ""}}},
        {"spinner left on the header line without a carriage return",
         "   / Name       Id          Version\n------------------------------\nOBS Studio OBSProject.A 31.0\n",
         {{"OBS Studio", "OBSProject.A", "31.0", ""}}},
        {"a spinner frame alone on its line between header and rows",
         "Name       Id          Version\n------------------------------\n   \\ \nOBS Studio OBSProject.A 31.0\n",
         {{"OBS Studio", "OBSProject.A", "31.0", ""}}},
        {"a header cut with … keeps its meaning",
         "Name Id   Versi… Sou…\n--------------------\nA    B.C  1.0    winget\n",
         {{"A", "B.C", "1.0", "winget"}}},
        {"an unknown language: columns by position, a match-shaped third column is no version",
         "Nom  ID   Correspondance\n----------------------\nA    B.C  Balise: obs\nD    E.F\n",
         {{"A", "B.C", "", ""}, {"D", "E.F", "", ""}}},
        {"an unknown language never gives an origin",
         "Nom  ID   Ver  Src\n------------------\nA    B.C  1.0  winget\n",
         {{"A", "B.C", "1.0", ""}}},
        {"a dashes line with no header above",
         "--------\nA  B.C  1.0\n",
         {}},
        {"a one-column header gives no rows",
         "Programas\n---------\nA  B.C\n",
         {}},
        {"no table at all",
         "No package found matching input criteria.\n",
         {}},
        {"the ellipsis in the name leaves the row out, also when it is the only one",
         "Name  Id   Version\n------------------\nOBS…  A.B  1.0\n",
         {}},
    };
    for (const auto& c : casos) EXPECT_EQ(winget::leer_tabla(c.salida), c.esperado) << c.que;
}

TEST(WingetTabla, RespuestaDeLaBusqueda) {
    // Ten rows, two more than an answer holds, numbered so that the check at the end can tell
    // which eight were kept.
    std::vector<Fila> diez;
    for (int i = 0; i < 10; ++i)
        diez.push_back({"Programa " + std::to_string(i), "Vendor.P" + std::to_string(i), "1." + std::to_string(i), "", ""});
    const auto tabla_diez = prueba::winget::busqueda({diez});
    // Output that is not empty but has no row the reader accepts, which must be answered in the
    // same way as no output.
    const auto cortada = prueba::winget::busqueda(
        {{{"Only a name far too long for the console to show it whole, so it is cut by winget",
           "Vendor.Package.With.A.Rather.Long.Identifier", "1.0", "", ""}},
         Idioma::en, true, 120});

    struct Caso {
        const char* que;
        std::uint32_t codigo;
        std::string salida;
        // An empty error marks a case that must succeed, and only then is this count compared.
        std::size_t filas;  // when it answers rows
        std::string error;  // when it fails
    };
    // Rows win over the exit code; without them the code decides. Exit 0 gives an empty list, and
    // a failure code gives its own text plus what winget said: the first three lines that are not
    // blank, trimmed and joined with " / ", so blank lines, "cuatro" and "cinco" are left out. A
    // nonzero success code without rows is an error with a fixed text, since "Ya estaba instalado"
    // would make no sense as the answer to a search.
    const std::vector<Caso> casos = {
        {"ten rows answer the first eight", 0, tabla_diez, 8, ""},
        {"rows answer even with an error code", 0x8A150014, tabla_diez, 8, ""},
        {"nothing and exit 0: empty list", 0, "", 0, ""},
        {"only a cut row and exit 0: empty list", 0, cortada, 0, ""},
        {"not found, one line", 0x8A150014, prueba::winget::sin_resultados(Idioma::es), 0,
         "No encontré ese programa en winget. winget dijo: "
         "No se encontró ningún paquete coincidente con los criterios de busqueda."},
        {"not found after the spinner (before 1.29)", 0x8A150014,
         std::string(prueba::winget::kGiro) + prueba::winget::sin_resultados(Idioma::en), 0,
         "No encontré ese programa en winget. winget dijo: No package found matching input criteria."},
        {"five lines: the first three", 0x8A150014, "  uno\r\ndos\n\ntres\ncuatro\ncinco\n", 0,
         "No encontré ese programa en winget. winget dijo: uno / dos / tres"},
        {"nothing said: the text alone", 0x8A150008, " \n\t\n", 0, "Falló la descarga: revisa tu conexión."},
        {"a code the table does not list", 5, "", 0, "winget no pudo (código 0x00000005)."},
        {"a success code with no rows", 0x8A15002B, "algo\n", 0, "winget no devolvió ningún programa"},
    };
    for (const auto& c : casos) {
        const auto r = winget::respuesta_busqueda(static_cast<std::int32_t>(c.codigo), c.salida);
        if (c.error.empty()) {
            ASSERT_TRUE(r.ok()) << c.que << ": " << r.error();
            EXPECT_EQ(r->size(), c.filas) << c.que;
        } else {
            ASSERT_FALSE(r.ok()) << c.que;
            EXPECT_EQ(r.error(), c.error) << c.que;
        }
    }
    // The count alone would not show which rows were dropped: the first eight stay in winget's
    // order, from "Programa 0" to "Programa 7".
    const auto ocho = winget::respuesta_busqueda(0, tabla_diez);
    ASSERT_TRUE(ocho.ok());
    EXPECT_EQ(ocho->front(), (ProgramaWinget{"Programa 0", "Vendor.P0", "1.0", ""}));
    EXPECT_EQ(ocho->back(), (ProgramaWinget{"Programa 7", "Vendor.P7", "1.7", ""}));
}

}  // namespace

}  // namespace unidad_winget_tabla_test
