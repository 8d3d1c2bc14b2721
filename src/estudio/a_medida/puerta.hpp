#pragma once
// The saved kit made reachable from the design writers and commands
// (estudio/disenos), which sit below this folder.

namespace estudio::a_medida {

// Installs the door of estudio/disenos/escritura.hpp: a usable saved kit,
// its pages written again with new design data (kit.anterior left as it is:
// only a new kit moves the previous one there), one page of a design.
void instalar_puerta();

}  // namespace estudio::a_medida
