#pragma once
// From the model's raw steps to a plan the streamer can approve, or one text
// that tells the model why not. Nothing changes anywhere here: the steps are
// checked, named, given a card text, a risk, an agent and their flags. The
// first bad step refuses the whole plan.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "agente/plan/diario.hpp"
#include "agente/plan/paso_crudo.hpp"
#include "agente/plan/registros.hpp"
#include "agente/plan/textos.hpp"
#include "lib/base/resultado.hpp"
#include "obs/acciones/historial.hpp"

namespace agente::plan {

inline constexpr std::size_t MAXIMO_PASOS = 25;

// What one validation builds up as it goes: the names later steps may use
// (scenes and inputs that earlier steps create or rename join them) and
// whether the plan needs the typed word.
struct Trabajo {
    std::vector<std::string> escenas;
    std::vector<std::string> entradas;
    // The kinds of the inputs and filters earlier steps create.
    std::map<std::string, std::string> tipos_entradas;
    std::map<std::string, std::map<std::string, std::string>> filtros;
    bool palabra = false;
    // OBS's profiles and scene collections (those earlier steps create join them).
    std::vector<std::string> perfiles;
    std::vector<std::string> colecciones;
    // Sources and picture filters the plan makes so far.
    std::size_t creaciones = 0;
};

struct Contexto;

// A compiler of one kind of step: the raw step, its number (from 1), the work
// so far. Gives the step, or the whole refusal text (with its "paso <n>: "
// where it has one).
using Compilador = std::function<lib::Resultado<Paso>(const PasoCrudo&, std::size_t, Trabajo&, const Contexto&)>;

struct Contexto {
    std::vector<std::string> escenas;    // read from OBS at the start of the turn
    std::vector<std::string> entradas;
    std::vector<std::string> ids_winget; // offered earlier in the conversation
    // Each input's filters by name and kind, read with the scenes; a filter
    // not here is judged when the step runs.
    std::map<std::string, std::map<std::string, std::string>> filtros;
    // Each input's kind, read with the scenes: a step that writes an
    // existing source's settings is checked against its own kind's rows,
    // so the card never shows a value the click would refuse.
    std::map<std::string, std::string> tipos_entradas;
    // OBS's own profile and scene collection names: a step that switches to
    // one names it as OBS does, and none is switched to when OBS's list was
    // not read.
    std::vector<std::string> perfiles;
    std::vector<std::string> colecciones;
    // The profile OBS has on (empty when not read): a step that starts the
    // stream or a recording names it.
    std::string perfil;
    // The profile parameters a plan may write, "categoría/nombre" → the value
    // OBS held at the start of the turn: a card shows it beside the new one.
    std::map<std::string, std::string> parametros_perfil;
    bool obs_conectado = false;

    // The action history, newest first; by default the backups folder's.
    std::function<std::vector<obs::acciones::historial::EntradaHistorial>()> historial;
    // A plan journal by its file name, for a step that undoes a plan; by
    // default read from the backups folder.
    std::function<lib::Resultado<Diario>(const std::string&)> diario;
    // Unix seconds and 32 unpredictable bits; by default the process clock
    // and the system's random source.
    std::function<std::uint64_t()> ahora;
    std::function<std::uint32_t()> azar;

    // The kinds whose checks live apart (OBS requests, the PC, studio devices,
    // Streamlabs Desktop). A kind without its compiler is refused.
    Compilador obs, pc, aparato, streamlabs;
};

// Whether the plan switches to or creates an OBS profile or scene collection
// and also starts the stream or a recording (in OBS or in Streamlabs
// Desktop): it would go out to the new profile's server, or record into its
// folder, and asks for the typed word as cutting the stream does.
bool cambia_perfil_y_arranca(const Plan& plan);

// The plan, or the refusal text for the model.
lib::Resultado<Plan> validar_plan(std::string_view titulo, const std::vector<PasoCrudo>& pasos,
                                  const Contexto& contexto);

}  // namespace agente::plan
