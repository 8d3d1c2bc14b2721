#pragma once
// What a start of the program tidies before anything else writes: a previous
// run killed half way (a crash, the PC switched off) may have left the
// temporary files of its whole-file writes, tags that no longer pair with
// their files, and plans without their history line.

namespace agente::plan {

// In the data folder: every temporary file of this program's writers goes
// (lib::quitar_temporales), pending and orphaned tags are put right
// (obs::respaldo::ordenar_firmas), and every mark of a plan that was running
// becomes its history line (anotar_interrumpidos). Blocking; run it before
// the window opens.
void ordenar_al_arrancar();

}  // namespace agente::plan
