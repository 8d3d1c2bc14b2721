#pragma once
// Reading the table that `winget search` prints. Pure: text in, rows out.
//
// winget pads its columns by display width (a CJK character or an emoji takes
// two console columns), omits a column whose cells are all empty (so with a
// single source there is no Source column), and its header words follow the
// Windows display language. Versions before 1.29 also wrote their progress
// spinner into redirected output, ahead of the header on the same line,
// separated by carriage returns, and cut long cells to a 120-column console
// with "…".

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/base/resultado.hpp"
#include "winget/winget.hpp"

namespace winget {

// Console columns a character takes: 2 for East Asian Wide and Fullwidth
// characters (CJK, Hangul, kana, most emoji), 1 for everything else.
int ancho_caracter(char32_t c);
// Console columns of a text as winget counts them when it pads its tables:
// per character cluster (a letter with its accents, an emoji with its skin
// tone or its joined emoji, a flag), each as wide as its first character.
std::size_t ancho(std::u32string_view texto);

// Every row of the search table in `salida` that names a package (a name, an
// id of the right form, nothing cut with "…"), in table order.
std::vector<ProgramaWinget> leer_tabla(std::string_view salida);

// What a search answers for winget's exit code and output text: at most eight
// rows, an empty list, or the Spanish error.
lib::Resultado<std::vector<ProgramaWinget>> respuesta_busqueda(std::int32_t codigo, std::string_view salida);

}  // namespace winget
