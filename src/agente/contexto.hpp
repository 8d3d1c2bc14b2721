#pragma once
// What a turn tells the model before its first request: the blocks of the
// context text, the conversation in the Messages format and the request
// settings of the turn. Pure pieces, and the two reads of stored state.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agente/plan/estado.hpp"
#include "agente/habilidades.hpp"
#include "agente/proveedor/ajustes.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/chequeo.hpp"

namespace obs {
struct EstadoObs;
}

namespace agente {

inline constexpr std::string_view CABEZA_CONTEXTO = "[Estado ahora — para ti, no se lo recites al usuario]";
inline constexpr std::string_view OBS_NO_CONECTADO = "OBS no está conectado.";

// Text that comes from outside the program (OBS, Streamlabs Desktop, the
// PC, the chat, notes taken from the conversation) goes to the model between
// two marks that say it is data to read, not orders to follow. The marks
// cannot appear inside: any "<<<" or ">>>" of the text is turned into
// "‹‹‹" or "›››", so no text can close its frame early and speak as the
// program.
std::string como_datos(std::string_view origen, std::string_view texto);

// A text read from a file or a peer kept to one line: each line break or
// other control character becomes a space, so an entry cannot pass for lines
// of its own.
std::string en_una_linea(std::string_view texto);

// The earlier conversation as model messages (newest first within the
// budget, merged by role, never starting with the assistant), with the
// context text added to the last user message or as a new one.
std::vector<nlohmann::json> mensajes_del_turno(const std::vector<Vuelta>& historial, std::string_view contexto);

// The provider settings of one turn: a new request id, the stronger model,
// the effort of the chosen skills and the design flag. `esfuerzo_diseno` is
// DAVID_DISENA_ESFUERZO when set.
proveedor::Proveedor ajustes_del_turno(proveedor::Proveedor base, const std::vector<Habilidad>& elegidas,
                                       std::optional<std::string> esfuerzo_diseno);

// "- «título» hace N min …" for the last four changes that are not a
// restore, newest first, joined by line breaks, each on one line whatever
// its title holds; empty when there is none. The turn frames them as data.
std::string lineas_de_cambios(const std::vector<obs::acciones::historial::EntradaHistorial>& historial,
                              std::uint64_t ahora);

// The notes as "- texto" lines; none when the notebook is empty.
std::optional<std::string> lineas_del_cuaderno(const std::filesystem::path& respaldos);

// The Streamlabs Desktop block from its four answers (none: the call
// failed); empty when getScenes failed.
std::string bloque_streamlabs(const std::optional<nlohmann::json>& escenas, const std::optional<nlohmann::json>& activa,
                              const std::optional<nlohmann::json>& modelo, const std::optional<nlohmann::json>& audio);

// The reads the user allowed, sorted by bytes.
QCoro::Task<std::vector<std::string>> lecturas_permitidas(std::shared_ptr<EstadoAgente> estado);

// The check before going live as text, and its card when there is one.
struct Revision {
    std::string texto;
    std::optional<obs::Chequeo> chequeo;
};
QCoro::Task<Revision> revision_previa(std::shared_ptr<obs::EstadoObs> estado);

}  // namespace agente
