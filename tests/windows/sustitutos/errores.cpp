// escribir_error for the cross build. The program's own (src/lib/errores.cpp)
// scrubs secrets with the text tables of lib/base/unicode and stamps the line
// with the process clock (plataforma/reloj), and this build has neither (both
// need Qt or QCoro). This one stamps the system clock and shows line breaks as
// the program's does, and scrubs nothing: it only ever writes the tests' own
// texts. The file side, anexar_linea_error, is the program's own.
#include "lib/errores.hpp"

#include <chrono>
#include <cstdint>
#include <string>

namespace lib {

void escribir_error(std::string_view origen, std::string_view texto) {
    try {
        std::string cuerpo;
        for (char c : texto) {
            if (c == '\r' || c == '\n')
                cuerpo += " \u23CE ";
            else
                cuerpo += c;
        }
        const auto s = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
        anexar_linea_error(s > 0 ? static_cast<std::uint64_t>(s) : 0, origen, cuerpo);
    } catch (...) {
    }
}

}  // namespace lib
