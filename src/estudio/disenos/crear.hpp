#pragma once
// The action chat's "create the designs": the theme the streamer asked for
// (by name, by colours, or the newest set on disk), its seven pages written
// anew in the stored data with the streamer's name and language, and a
// receipt that says how many pages are ready.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "estudio/disenos/tema.hpp"
#include "lib/base/resultado.hpp"
#include "obs/acciones/recibo.hpp"

namespace estudio::disenos {

// `idioma` "en" (exactly) writes English pages. Answers the receipt with the
// theme that was written, or a text for the streamer. The receipt's
// `respaldo` names the record of the pages the write replaced
// (previas.hpp), or is empty when there were none; the caller notes in that
// record the OBS snapshot it takes, or fills `respaldo` with the snapshot.
lib::Resultado<std::pair<obs::acciones::Recibo, Tema>> crear_disenos(std::string_view tema, std::string_view nombre,
                                                                      std::string_view colores,
                                                                      std::string_view ambiente,
                                                                      std::string_view idioma, std::uint64_t cuando);

}  // namespace estudio::disenos
