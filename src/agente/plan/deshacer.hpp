#pragma once
// Taking a plan back as a whole from its journal, also after a restart: the
// entries newest first, each step that succeeded through its own undo data,
// then the whole OBS state from the run's snapshot when a step asked for it.
// Each thing tried is one step of the answer.
//
// The journal is a file on disk, so nothing in it is trusted: its name must
// be one the program writes, the snapshot it names too, each entry's stored
// undo must be what its own step could have left (cotejo.hpp), and every
// stored OBS request is checked again like a step of a new plan. An undo
// that would remove something from OBS asks for the typed word.
//
// What was undone is marked beside the journal, entry by entry, as it goes:
// an undo that failed part-way, or was killed, can be tried again and does
// only the rest, and once everything is back a further undo is refused
// rather than putting back a state that is no longer the one before the
// plan. Each request the undo sends is noted on its way first, and the try
// after a kill reads OBS to see whether it went; an entry that goes back
// with the run's snapshot stays pending until the snapshot is back. Two undoes of one
// journal never run at once. Without OBS connected, an undo with only OBS
// changes left is refused; one with Windows changes left puts those back and
// reports its OBS part as failed, for a later try.

#include <QCoroTask>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agente/aparatos/aparatos.hpp"
#include "agente/plan/diario.hpp"
#include "lib/base/resultado.hpp"
#include "obs/estado.hpp"
#include "obs/respaldo/restaurar.hpp"

namespace agente::plan {

namespace textos {
inline constexpr std::string_view PLAN_NO_VALIDO = "Ese plan no es válido.";
inline constexpr std::string_view SIN_ESE_PLAN = "No encuentro ese plan. Puede que se haya borrado.";
inline constexpr std::string_view YA_DESHECHO =
    "Ese plan ya está deshecho. No lo deshago otra vez: pondría OBS como estaba antes del plan, y ya no lo está.";
inline constexpr std::string_view SIN_OBS_PARA_DESHACER =
    "Todavía no estoy conectado a OBS, así que no puedo deshacer ese plan. Conéctalo y vuelve a probar.";
inline constexpr std::string_view YA_DESHACIENDO = "Ya estoy deshaciendo ese plan: espera a que termine.";
}  // namespace textos

// The name a journal may be asked by: the program's own journal names only.
bool nombre_de_plan_valido(std::string_view archivo);

// The mark of what was undone of a journal, beside it in the same folder:
// {"cuando", "hechas": [entry indexes], "peticiones": [[entry, request]] of
// entries not whole yet, "enviando": [entry, request] on its way (only
// then), "respaldo": snapshot put back, "completo": nothing left}. A mark without "hechas" (older versions wrote
// it before the first change) counts as complete.
std::filesystem::path marca_deshecho(const std::filesystem::path& carpeta, std::string_view archivo);

// Whether putting back an OBS snapshot taken before this plan ran takes
// back something it did: an OBS change the snapshot holds (not what it
// created, which a restore never removes, nor a profile setting), or a
// catalogue action undone through a snapshot or a design record. Restarts,
// outputs and Windows or device changes stay.
bool vuelve_con_respaldo(const Diario& diario);
// The same from the journal `archivo` of the backups folder; false when it
// cannot be read.
bool vuelve_con_respaldo(std::string_view archivo);

// `palabra`: the word the streamer typed, asked for when the undo would
// remove something (chat::textos::FALTA_PALABRA_DESHACER otherwise). A
// journal without david's tag is refused with
// obs::respaldo::aviso_ajeno(archivo) unless `confirmado` is its name; the
// snapshot it names and the receipts it undoes must carry their own tags.
// `aparatos`: where the studio devices are (the tests' fakes).
QCoro::Task<lib::Resultado<obs::respaldo::ResultadoRestauracion>> deshacer_plan(
    std::shared_ptr<obs::EstadoObs> estado, std::string archivo, std::optional<std::string> palabra = std::nullopt,
    std::function<lib::Resultado<std::filesystem::path>()> carpeta = {},
    std::optional<std::string> confirmado = std::nullopt, aparatos::Entorno aparatos = {});

// What deshacer_plan would change, one line each, for the confirmation it
// is asked behind: the step on its way first, then each step still to put
// back, newest first; and when the run's snapshot goes back whole, every
// difference it makes in OBS now (read from OBS). Empty when the journal
// cannot be read or nothing is left to undo.
QCoro::Task<std::vector<std::string>> previa_deshacer_plan(std::string archivo, std::shared_ptr<obs::EstadoObs> estado,
                                                           std::function<lib::Resultado<std::filesystem::path>()> carpeta = {});

}  // namespace agente::plan
