// The behaviour script, compiled in from comportamiento.js beside this file.

#include "estudio/disenos/pagina.hpp"

namespace estudio::disenos {

std::string_view guion_comportamiento() {
    static constexpr std::string_view js =
#include "estudio/disenos/comportamiento.inc"
        ;
    return js;
}

}  // namespace estudio::disenos
