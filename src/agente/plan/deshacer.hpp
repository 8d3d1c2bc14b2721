#pragma once
// Taking a plan back as a whole from its journal, also after a restart: the
// entries newest first, each step that succeeded through its own undo data,
// then the whole OBS state from the run's snapshot when a step asked for it.
// Each thing tried is one step of the answer.
//
// The journal is a file on disk, so nothing in it is trusted: its name must
// be one the program writes, the snapshot it names too, and every stored
// OBS request is classified and checked again before it is sent, like a
// step of a new plan. A journal is undone once: the undo leaves a mark beside
// it, and a second undo is refused rather than putting back a state that is
// no longer the one before the plan.

#include <QCoroTask>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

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
}  // namespace textos

// The name a journal may be asked by: the program's own journal names only.
bool nombre_de_plan_valido(std::string_view archivo);

// The mark of an undone journal, beside it in the same folder.
std::filesystem::path marca_deshecho(const std::filesystem::path& carpeta, std::string_view archivo);

// A journal without david's tag is refused with
// obs::respaldo::aviso_ajeno(archivo) unless `confirmado` is its name; the
// snapshot it names and the receipts it undoes must carry their own tags.
QCoro::Task<lib::Resultado<obs::respaldo::ResultadoRestauracion>> deshacer_plan(
    std::shared_ptr<obs::EstadoObs> estado, std::string archivo,
    std::function<lib::Resultado<std::filesystem::path>()> carpeta = {},
    std::optional<std::string> confirmado = std::nullopt);

}  // namespace agente::plan
