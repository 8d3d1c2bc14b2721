#pragma once
#include <filesystem>

#include "lib/base/resultado.hpp"
// The saved kit made reachable from the design writers and commands
// (estudio/disenos), which sit below this folder.

namespace estudio::a_medida {

// Installs the door of estudio/disenos/escritura.hpp: a usable saved kit,
// its pages written again with new design data (kit.anterior left as it is:
// only a new kit moves the previous one there), one page of a design.
void instalar_puerta();

// At start: pages in the kit's folder stay where OBS reads them only beside a
// saved kit that passes today's checks (one saved by an older david, or
// changed on disk, may not). Answers whether pages were taken away, or the
// file system's text when one could not be.
lib::Resultado<bool> revisar_kit_al_arrancar(const std::filesystem::path& disenos);

}  // namespace estudio::a_medida
