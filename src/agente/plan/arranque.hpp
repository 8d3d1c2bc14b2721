#pragma once
// What a start of the program tidies before anything else writes: a previous
// run killed half way (a crash, the PC switched off) may have left the
// temporary files of its whole-file writes, tags that no longer pair with
// their files, and plans without their history line.

#include <functional>

namespace agente::plan {

// In the program's own folders of the data folder (the data folder itself,
// `respaldos`, `audio`, `montajes`, `conversaciones`, `habilidades`,
// `actualizaciones`, `disenos` and its folders), never below them nor in any
// other folder: the temporary files its file writer leaves there go, whatever
// their target (lib::quitar_temporales), pending and orphaned tags of
// the files it tags there are put right (obs::respaldo::ordenar_firmas), and
// every mark of a plan that was running becomes its history line
// (anotar_interrumpidos). Blocking.
void ordenar_al_arrancar();

// Runs ordenar_al_arrancar through `hilo` (a thread that is not the
// window's) and returns at once; esperar_orden then waits for it to end
// (at once when none was started). The program starts it before any command
// can run, and every command waits for it.
void empezar_orden(const std::function<void(std::function<void()>)>& hilo);
void esperar_orden();

}  // namespace agente::plan
