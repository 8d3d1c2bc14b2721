#pragma once
// Running an approved plan: the typed word checked, an OBS snapshot written
// when a step touches OBS, each step carried out with an event before and
// after it, the journal written after each step (before its closing event),
// and a history line at the end. Every outcome is an
// answer; the journal's name in it is what takes the plan back. Which plans
// are pending, and taking one out while it runs, is the agent's command
// (agente/mod).

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agente/aparatos/aparatos.hpp"
#include "agente/pc/acciones.hpp"
#include "agente/plan/diario.hpp"
#include "lib/base/resultado.hpp"
#include "obs/canal.hpp"
#include "obs/cliente.hpp"
#include "obs/estado.hpp"

namespace agente::plan {

namespace textos {
inline constexpr std::string_view SIN_OBS = "Todavía no estoy conectado a OBS.";
inline constexpr std::string_view SIN_DIARIO =
    "No pude guardar el diario del plan: los cambios están hechos, pero no se pueden deshacer de una vez.";
// The journal on disk stopped following the run, but what it holds covers
// every change that went out (a step is noted before it is sent).
inline constexpr std::string_view DIARIO_ATRASADO =
    "No pude guardar el diario del plan hasta el final: «Deshacer» devuelve lo que anoté, que es todo lo que llegó a "
    "mandarse a OBS.";
// A step is noted in the journal before it goes out; one that could not be
// noted is not sent.
inline constexpr std::string_view SIN_ANOTAR =
    "no lo mando: no pude anotarlo en el diario del plan, y sin eso no se podría deshacer";
}  // namespace textos

// The payload of the window event "david-plan".
struct AvisoPaso {
    std::string plan;
    std::uint64_t paso = 0;
    std::string estado;   // "haciendo", "hecho" or "fallo"
    std::string detalle;  // empty for "haciendo"
};
nlohmann::ordered_json aviso_en_json(const AvisoPaso& aviso);
// Emits "david-plan"; a failure to emit is ignored.
void avisar_paso(const AvisoPaso& aviso);

struct ResultadoPlan {
    std::uint64_t hechos = 0;
    std::uint64_t total = 0;
    std::vector<Entrada> entradas;
    std::optional<std::string> deshacer;  // the journal's file name
    bool reiniciar = false;
    std::optional<std::string> motivo;    // why the run did not start
    // Set when the steps ran but their journal could not be written: the
    // changes stand and cannot be taken back as a whole.
    std::optional<std::string> aviso;
    // The word the undo of this run will ask for (it removes something from
    // OBS), so the card can ask for it beside the undo button.
    std::optional<std::string> palabraDeshacer;
};
// Compact JSON: hechos, total, entradas, deshacer, reiniciar, motivo, aviso,
// palabraDeshacer.
std::string resultado_ejecucion(const ResultadoPlan& r);
nlohmann::ordered_json resultado_en_json(const ResultadoPlan& r);

// What the run asks of the outside world; tests replace it.
struct Entorno {
    std::function<std::uint64_t()> ahora;                         // Unix seconds; default the system clock
    std::function<lib::Resultado<std::filesystem::path>()> carpeta;  // default the backups folder
    std::function<void(const AvisoPaso&)> avisar;                 // default avisar_paso
    std::function<lib::Resultado<std::string>()> reiniciar_obs;  // blocking; default the platform's
    // Whether the streamer restarts OBS by hand (this PC cannot); default:
    // the platform's answer when reiniciar_obs is not replaced, else false.
    std::function<bool()> reinicio_a_mano;
    // One PC action or PC undo; blocking; default agente::pc::ejecutar.
    std::function<lib::Resultado<pc::ResultadoPc>(std::string_view, const nlohmann::json&)> pc;
    // Where to reach OBS after the restart; default OBS's own settings file.
    std::function<std::optional<obs::AjustesServidorObs>()> ajustes_obs;
    // Where the studio devices are (the light, the GoXLR Utility, VoiceMeeter).
    aparatos::Entorno aparatos;
    std::chrono::milliseconds pausa_reconexion{1000};
    std::chrono::milliseconds plazo_reconexion{40000};
    // How long a restart by hand is waited for: closing OBS, opening it and
    // its scenes loading, at a person's pace.
    std::chrono::milliseconds plazo_a_mano{std::chrono::minutes(5)};
};

// Called with what puts a step back once it is prepared and before its
// request goes out (the plan writes its journal there); false stops the step
// unsent.
using AntesDeEnviar = std::function<QCoro::Task<bool>(EnVuelo)>;

// One OBS request of a plan on the channel the caller holds under the
// connection lock: the item resolved, the scene on air guarded while live, the
// undo prepared (its read sent in one batch with the change when nothing
// needs checking in between and nobody waits to note it before the change),
// a new scene waited for, a new item's removal built from OBS's answer. The
// entry's `que` is left empty. `origen` says who built it, for the last gate
// before the wire: a plan's step, or an undo kept in its journal.
QCoro::Task<Entrada> paso_obs_en(obs::Canal& canal, std::string peticion, nlohmann::json datos,
                                 AntesDeEnviar antes = {},
                                 obs::protocolo::Origen origen = obs::protocolo::Origen::plan);
// The ids of a GetSceneItemList answer; nothing when it is not one.
std::optional<std::vector<std::int64_t>> ids_de_elementos(const nlohmann::json& lista);
// The ids of the items of `escena` as OBS lists them now; nothing when the
// read fails.
QCoro::Task<std::optional<std::vector<std::int64_t>>> elementos_de(obs::Canal& canal, nlohmann::json escena);
// The same taking the connection lock for the whole step.
QCoro::Task<Entrada> ejecutar_paso_obs(std::shared_ptr<obs::EstadoObs> estado, std::string peticion,
                                       nlohmann::json datos, AntesDeEnviar antes = {});

// Closes and opens OBS again (never while it streams or records) and
// reconnects within 40 s. Where this PC cannot restart OBS, `decir` asks the
// streamer to close and open it, and the step waits (plazo_a_mano) until OBS
// is found again: by this step or by the page's own retries.
QCoro::Task<Entrada> guardia_reiniciar_obs(std::shared_ptr<obs::EstadoObs> estado, Entorno entorno = {},
                                           std::function<void(std::string)> decir = {});

// The run of one plan the caller took out of the pending ones. A refusal
// before the first step (the typed word, a restart of OBS while it streams or
// records, OBS, the snapshot) is the answer's `motivo`, and nothing was
// changed.
QCoro::Task<ResultadoPlan> correr_plan(std::shared_ptr<obs::EstadoObs> estado, Plan plan,
                                       std::optional<std::string> palabra, Entorno entorno = {});

// The typed word as the card compares it: Unicode blanks trimmed, ASCII
// letters without case, every other byte the same.
bool palabra_coincide(std::string_view escrita, std::string_view del_plan);

}  // namespace agente::plan
