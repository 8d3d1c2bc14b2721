#pragma once
// The action chat's "create the designs": the theme the streamer asked for
// (by name, by colours, or the newest set on disk) and its seven pages written
// anew in the stored data with the streamer's name and language. The chat
// turns what was written into its receipt: the designer knows nothing of
// receipts, so scene building can build on it without a folder cycle.

#include <cstddef>
#include <string>
#include <string_view>

#include "estudio/disenos/tema.hpp"
#include "lib/base/resultado.hpp"

namespace estudio::disenos {

struct DisenosCreados {
    Tema tema;                // the theme that was written
    std::size_t paginas = 0;  // pages in its set
    bool verificado = false;  // every page is a regular file when looked at again
};

// `idioma` "en" (exactly) writes English pages. Answers what was written, or
// a text for the streamer.
lib::Resultado<DisenosCreados> crear_disenos(std::string_view tema, std::string_view nombre, std::string_view colores,
                                             std::string_view ambiente, std::string_view idioma);

}  // namespace estudio::disenos
