#pragma once
// Plans and restores the program did not see to their end. A plan's history line is
// written when it ends, so a program killed half way (a crash, the PC
// switched off) would leave the streamer no line and no «Deshacer» for the
// steps it did. A running plan therefore keeps a mark beside its journal,
// "<journal>.en-curso", from its journal's first version until its history
// line is written; a mark left behind by a plan that no longer runs becomes
// that plan's line, «Plan interrumpido: …», whose undo is the journal's.

#include <filesystem>
#include <string>
#include <string_view>

#include "agente/plan/diario.hpp"
#include "obs/acciones/recibo.hpp"
#include "obs/respaldo/restaurar.hpp"

namespace agente::plan {

std::filesystem::path marca_en_curso(const std::filesystem::path& carpeta, std::string_view diario);

// What the mark holds once the plan ran to its end but its history line
// could not be written: the line to make then is a plan's whole line, not
// an interrupted one's. An empty mark is a plan that was running.
inline constexpr std::string_view MARCA_TERMINADO = "terminado";

// The plan `id` counts as running in this process while this lives: its
// mark is no interrupted plan's, even between its journal and its line.
class PlanEnMarcha {
public:
    explicit PlanEnMarcha(std::string id);
    ~PlanEnMarcha();
    PlanEnMarcha(const PlanEnMarcha&) = delete;
    PlanEnMarcha& operator=(const PlanEnMarcha&) = delete;

private:
    std::string id_;
};

// Whether the journal's plan left anything to take back: a step done, a
// device step that failed after its change went out, or an OBS step on its
// way (it may have been done), with undo data or a snapshot.
bool deja_que_deshacer(const Diario& diario);

// A plan's history line: `diario` is the journal's name when its undo is
// offered ("" otherwise); `interrumpido` for a plan that never ended. A plan
// whose steps were all refused before anything went out says so after its
// count ("0 de N hechos; no mandé nada a OBS: <why>") and offers no undo.
inline constexpr std::string_view NADA_A_OBS = "; no mandé nada a OBS: ";
inline constexpr std::string_view NADA_A_WINDOWS = "; no cambié nada en Windows: ";
obs::acciones::Recibo recibo_de_plan(const Diario& diario, const std::string& diario_nombre, bool interrumpido,
                                     std::uint64_t cuando);

// The line of a restore killed half way: «Restauración interrumpida: …»,
// unchecked, with the undo of the snapshot written before it began.
inline constexpr std::string_view RESTAURACION_INTERRUMPIDA = "Restauración interrumpida: ";
inline constexpr std::string_view RESTAURACION_A_MEDIAS =
    "david se cerró mientras devolvía OBS a ese respaldo: puede que quedara a medias";
obs::acciones::Recibo recibo_de_restauracion(const obs::respaldo::RestauracionInterrumpida& r);

// Turns every mark of `carpeta` left by a plan that no longer runs into that
// plan's history line, unless a line already names its journal (its own, or
// the line of an undo made from the journal's name), and takes the mark
// away. A journal with nothing to take back gets no line. A restore's mark
// left behind (obs/respaldo/restaurar.hpp) becomes its line the same way,
// unless a line already names the snapshot it wrote first. Safe to call
// from several threads: one at a time goes through the folder.
void anotar_interrumpidos(const std::filesystem::path& carpeta);

}  // namespace agente::plan
