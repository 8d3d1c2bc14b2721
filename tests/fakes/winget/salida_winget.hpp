#pragma once
// What `winget search` writes to a redirected standard output, composed the
// way winget's table printer does it, for the fake winget to answer and for
// the parser's tables:
//   - a column whose cells are all empty is left out, header included (so a
//     search over one source prints no Source column, and Match appears only
//     when some row matched on a tag, moniker or command);
//   - each column is as wide as its widest cell or header in console columns
//     (counted per character cluster, each as wide as its first character:
//     CJK and most emoji take two, a flag or "❤️" one), cells left-aligned and padded with
//     spaces, one space between columns, no padding after the last one;
//   - under the header, a run of "-" as long as the whole width;
//   - before winget 1.29, spinner frames ahead of the header on its line,
//     joined by carriage returns, and the table fitted into 120 columns by
//     shrinking the widest column one step at a time, a cut cell ending in "…".
// The display width here is a short table of its own on purpose, so that the
// parser's measure is checked against a second one.

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "winget/winget.hpp"

namespace prueba::winget {

enum class Idioma { en, es, de, ja };

struct Fila {
    std::string nombre;
    std::string id;
    std::string version;
    std::string coincidencia;  // "Tag: obs"; empty when the row matched on name or id
    std::string origen;        // filled only by a search over several sources
};

struct Tabla {
    std::vector<Fila> filas;
    Idioma idioma = Idioma::en;
    bool giro = false;          // spinner frames ahead of the header (before 1.29)
    std::size_t consola = 0;    // console width to fit into (120 before 1.29); 0: never cut
    bool aviso_recuento = false;  // the notice after a table cut by --count
    std::vector<std::string> antes;  // lines before the table (source warnings)
    // `winget list`: the same table, whose fourth column is Available (the
    // newer version a source offers; Fila::coincidencia holds it).
    bool lista = false;
};

// The whole standard output of a search that found `t.filas`.
std::string busqueda(const Tabla& t);

// The standard output of a search that found nothing (exit code 0x8A150014).
std::string sin_resultados(Idioma idioma);

// The spinner frames older winget wrote ahead of the header line.
inline constexpr std::string_view kGiro = "\r   - \r   \\ \r   | \r   / \r";

// Console columns of a UTF-8 text.
std::size_t ancho(std::string_view texto);

}  // namespace prueba::winget

namespace winget {
// Readable failures in the tests.
inline void PrintTo(const ProgramaWinget& p, std::ostream* os) {
    *os << "{" << p.nombre << " | " << p.id << " | " << p.version << " | " << p.origen << "}";
}
}  // namespace winget
