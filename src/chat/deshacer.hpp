#pragma once
// Undo by receipt: a receipt's `respaldo` names the file that puts its change
// back (an OBS snapshot, a microphone chain's receipt, a montage record or a
// plan journal). The kind is told from the name alone, and a name that is not
// one of the program's own names for that folder is refused before anything
// is opened: the name comes from the front end, a chat channel or a journal.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/base/resultado.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/acciones/recibo.hpp"
#include "obs/estado.hpp"
#include "obs/respaldo/restaurar.hpp"

namespace chat {

using obs::respaldo::ResultadoRestauracion;

namespace textos {
inline constexpr std::string_view RESPALDO_NO_VALIDO = "Ese respaldo no es válido.";
inline constexpr std::string_view PLAN_DEVUELVE = "Deshacer este plan cambia esto en OBS:";
inline constexpr std::string_view SIN_ESE_RESPALDO = "No encuentro ese respaldo. Puede que se haya borrado.";
inline constexpr std::string_view SIN_ESE_MONTAJE = "No encuentro ese montaje. Puede que se haya borrado.";
inline constexpr std::string_view SIN_ESOS_DISENOS = "No encuentro esos diseños de antes. Puede que se hayan borrado.";
inline constexpr std::string_view FUENTE_CAMBIADA =
    "ya no está en OBS o ahora muestra otra cosa, así que la dejo como está";
inline constexpr std::string_view SIN_ESA_CADENA = "Esa cadena del micro ya no está puesta (o ya la quité).";
inline constexpr std::string_view SIN_OBS_PARA_DEVOLVER =
    "Todavía no estoy conectado a OBS, así que no puedo devolver nada a su sitio.";
inline constexpr std::string_view SIN_OBS_PARA_QUITAR = "Todavía no estoy conectado a OBS, así que no puedo quitar nada.";
// An undo that would remove something from OBS asks for the typed word.
inline constexpr std::string_view PALABRA_DESHACER = "terminar";
// A change an undo already took back: putting its snapshot back now would
// bring back, in OBS, what that undo took away.
std::string ya_deshecho(std::string_view undo);
// An undo whose snapshot OBS already matches, with nothing else to put back.
std::string nada_cambiaria(std::string_view titulo);
// «Deshacer solo esto» asked for a setting that, by the click, something else
// changed again (or that is back already).
inline constexpr std::string_view YA_NO_SOLO =
    "Eso ya no lo puedo deshacer solo: desde que te lo enseñé, ese ajuste ha vuelto a cambiar en OBS. Pulsa "
    "«Deshacer» otra vez para ver qué haría ahora.";
// What an undo's receipt adds when its history line could not be written:
// the undo was done, but the history, «Ya deshecho con …» and «Deshaz lo
// último» do not know it.
inline constexpr std::string_view SIN_HISTORIAL =
    ". No pude anotarlo en el historial, así que el historial y «Deshaz lo último» no saben que está deshecho";
inline constexpr std::string_view FALTA_PALABRA_DESHACER =
    "Deshacer esto quita de OBS lo que se había creado, y eso no tiene vuelta. Escribe «terminar» si estás seguro.";
}  // namespace textos

enum class Camino { respaldo, montaje, micro, plan, disenos };

// The road a name takes (byte-exact prefixes), once it passed nombre_valido.
Camino camino_de(std::string_view archivo);
// Empty, a leading ".", or any of "/", ":", "\" is refused outright.
bool nombre_valido(std::string_view archivo);
// The program's own names: obs-<n>.json and obs-<n>-<k>.json (snapshots),
// micro-<n>.json and micro-<n>-<k>.json (chains), montaje-<n>.json and
// montaje-<n>-<k>.json (montages), plan-<id>.json with an id of ASCII letters,
// digits and "-", disenos-<n>.json and disenos-<n>-<k>.json (the pages a
// design write replaced, and the snapshot taken with it).
bool nombre_propio(Camino camino, std::string_view archivo);

struct Deshecho {
    ResultadoRestauracion informe;
    obs::acciones::Recibo recibo;
};

// The undo of a plan journal lives with the plans, which build on this
// folder: the agent sets it at start-up. Unset, a journal's undo is refused
// as not available.
using DeshacerPlan = std::function<QCoro::Task<lib::Resultado<ResultadoRestauracion>>(
    std::string archivo, std::shared_ptr<obs::EstadoObs> estado, std::optional<std::string> palabra,
    std::optional<std::string> confirmado)>;
void fijar_deshacer_plan(DeshacerPlan deshacer);

// What undoing the plan journal `archivo` would change, one line each, for
// the confirmation every undo asks before it changes anything; empty when
// the journal cannot be read (the undo then says why). Set by the agent
// with the undo.
using PreviaPlan = std::function<QCoro::Task<std::vector<std::string>>(std::string archivo,
                                                                        std::shared_ptr<obs::EstadoObs> estado)>;
void fijar_previa_plan(PreviaPlan previa);

// Whether putting an older OBS snapshot back takes back anything of the plan
// whose journal is `archivo` (its profile settings, restarts, outputs and
// Windows changes stay). Set by the agent with the undo; unset, no plan is
// taken to go back with a snapshot.
using PlanVuelveConRespaldo = std::function<bool(std::string_view archivo)>;
void fijar_plan_vuelve_con_respaldo(PlanVuelveConRespaldo vuelve);

// Reads the file before it takes the connection lock, so a missing file is
// told whether or not OBS is connected; holds the lock from the first request
// until the history line is written. `palabra` is the word the streamer
// typed, for an undo that asks for it. A file without david's tag is refused
// with obs::respaldo::aviso_ajeno(archivo) unless `confirmado` is its name.
QCoro::Task<lib::Resultado<Deshecho>> deshacer(std::string archivo, std::optional<std::string> titulo,
                                               std::shared_ptr<obs::EstadoObs> estado,
                                               std::optional<std::string> palabra = std::nullopt,
                                               std::optional<std::string> confirmado = std::nullopt);

// «Deshacer solo esto»: of the change whose snapshot is `archivo`, puts back
// the one setting it touched (its source's volume or mute, an item's
// visibility or place) as that snapshot recorded it, and nothing else, when
// nothing since touched the same setting; read back from OBS. Its receipt,
// «Deshecho solo esto: <title>», says what changed ("Volumen de «X»:
// -20.0 dB" → the level read back). Like a whole
// restore it first writes a snapshot of the present, which undoes it; its
// history line names the change in `deshaceSolo`. Refused with
// textos::YA_NO_SOLO when the setting cannot go back alone by now.
QCoro::Task<lib::Resultado<Deshecho>> deshacer_solo(std::string archivo, std::optional<std::string> titulo,
                                                    std::shared_ptr<obs::EstadoObs> estado);

// The snapshot a name puts back: the name itself for a snapshot, the one a
// design write's record names (read without its tag: this only tells what
// the undo touches), or empty.
std::string instantanea_de(std::string_view archivo);

// Which undo took each change back. From the history (newest first, as
// historial::leer gives it): for each line, the position of the undo whose
// work leaves that change taken back now, or none. An undo that put a
// snapshot back whole took back every change from that snapshot's on that a
// restore takes back (see posteriores), and left each older one as it stood
// when the snapshot was taken: so undoing an undo brings its changes back.
// An undo of a record or a journal takes back the line that names its file.
// An undo line of an older version, which named no snapshot, is matched by
// its title («Deshecho: <title>»), else taken for the newest change still
// standing.
std::vector<std::optional<std::size_t>> deshechos(
    const std::vector<obs::acciones::historial::EntradaHistorial>& historial);

// Putting an older snapshot back puts all of OBS back, so it also reverts
// every change made after it. From the history (newest first, as
// historial::leer gives it): the changes after the first one whose snapshot
// is `archivo`, oldest first, that such a restore takes back and that no undo
// took back already: those that wrote a snapshot (not the undos: each put
// back a moment after the change, which this restore goes behind), the plans
// that changed something a snapshot holds (fijar_plan_vuelve_con_respaldo),
// and the design writes, whose pages the snapshot's undo puts back too.
// Output starts and stops, microphone chains and montages stay (a restore
// never removes a filter or a scene). Empty when no line names `archivo`.
std::vector<obs::acciones::historial::EntradaHistorial> posteriores(
    const std::vector<obs::acciones::historial::EntradaHistorial>& historial, std::string_view archivo);

// «Deshaz lo último»: from the history (newest first), the newest change the
// streamer has not undone yet and that can be undone, whatever its kind (a
// montage by its record, a microphone chain by its receipt, a plan by its
// journal, any other change by the snapshot taken before it). An undo of a
// record or a journal names the file it undid, and one through a snapshot
// every change it took back (deshechos): those are passed over. Nothing when
// no change is left to undo.
std::optional<obs::acciones::historial::EntradaHistorial> ultimo_cambio(
    const std::vector<obs::acciones::historial::EntradaHistorial>& historial);

// What the undo answers instead of undoing, until the streamer confirms:
// {"tipo":"confirmar","aviso","posteriores":[{titulo, antes, despues,
// cuando}],"diferencias":[every difference the restore would make in OBS],
// "soloEsto"?: what «Deshacer solo esto» would change, "tuyos"?: the
// differences that are not the change's own (the streamer's since), which
// «Deshacer solo esto» leaves as they are}; `de_un_deshacer`: the
// line undone is itself an undo; `solo`: the change's own setting can go
// back alone (deshacer_solo), said as "Volumen de «X»: -20,0 dB → -8,0 dB".
nlohmann::ordered_json confirmar_en_json(const std::vector<obs::acciones::historial::EntradaHistorial>& posteriores,
                                         const std::vector<std::string>& diferencias = {},
                                         bool de_un_deshacer = false,
                                         const std::optional<std::string>& solo = std::nullopt,
                                         const std::vector<std::string>& tuyos = {});

// What an undo through a snapshot would do, worked out before it runs: the
// later changes that go back with it (posteriores), every difference putting
// the snapshot back makes in OBS now (read from OBS and compared with the
// snapshot; `leido` says OBS was read), and whether those hold more than the
// change itself did. Empty for the other roads (they touch no snapshot), and
// nothing but `deshecho` for a change an undo already took back.
struct Previa {
    std::vector<obs::acciones::historial::EntradaHistorial> posteriores;
    std::vector<std::string> diferencias;
    bool leido = false;
    bool mas = false;
    bool deshecho = false;
    bool de_un_deshacer = false;
    // What «Deshacer solo esto» would change, when the change's own setting
    // can go back alone (read from OBS).
    std::optional<std::string> solo;
    // Of `diferencias`, what is not the change's own: what the streamer (or a
    // later change) did since, a rename given back, a second copy made. Any
    // of it stops the undo for a click; «Deshacer solo esto» leaves it.
    std::vector<std::string> tuyos;
    // OBS was read, already matches the snapshot, and nothing later goes
    // back with it: the undo would change nothing.
    bool sin_efecto() const;
};
QCoro::Task<Previa> previa_deshacer(std::string archivo, std::shared_ptr<obs::EstadoObs> estado,
                                    std::optional<std::string> confirmarAjeno = std::nullopt);

// The part of previa_deshacer that reads nothing: from the change's history
// line (none when no line names its file), the snapshot taken before it, the
// one taken right after it (when a later line wrote one; `hay_despues` when a
// later line wrote one that could not be read) and OBS now: `diferencias`,
// `tuyos`, `solo` and `mas`. The newest change's own part is what its action
// touched as its receipt says it left it: a setting the streamer set again
// since, the scene they put on air, a source they renamed or gave another
// file are theirs.
Previa juzgar_deshacer(const std::optional<obs::acciones::historial::EntradaHistorial>& linea,
                      const obs::respaldo::Instantanea& objetivo,
                      const std::optional<obs::respaldo::Instantanea>& despues, bool hay_despues,
                      const obs::respaldo::Instantanea& ahora);

// «Deshaz lo último» before it runs, for its card and again at its click: the
// newest change still standing (ultimo_cambio) and what undoing it would do.
// Refused, touching nothing, with textos::NADA_QUE_DESHACER when no change is
// left and with textos::nada_cambiaria when OBS already matches its snapshot.
struct UltimoPorDeshacer {
    obs::acciones::historial::EntradaHistorial cambio;
    Previa previa;
    // {titulo, cuando, posteriores: [{titulo, antes, despues, cuando}], diferencias: [text], tuyos?: [text],
    // archivo, pregunta?}: `archivo` is the file its undo names; `pregunta`,
    // only with `tuyos`, the question a receipt's undo answers for that file
    // (confirmar_en_json: «Deshacer solo esto» when the change's own setting
    // can go back alone, else only the whole return).
    nlohmann::ordered_json en_json() const;
};
QCoro::Task<lib::Resultado<UltimoPorDeshacer>> ultimo_por_deshacer(std::shared_ptr<obs::EstadoObs> estado);

nlohmann::ordered_json posteriores_en_json(const std::vector<obs::acciones::historial::EntradaHistorial>& lista);

// Before an undo through a snapshot changes anything: the warning it answers
// instead, or nothing when it may go ahead. It warns when later changes go
// back with it, or when what putting the snapshot back would change in OBS
// now (read from OBS, compared with the snapshot) holds more than the change
// itself did (the snapshot compared with the one taken after the change; for
// the newest change, the setting it touched as its receipt says it left it,
// or what its action changes; the newest undo none of it). The warning then
// names every difference, and apart, in "tuyos", those not the change's own:
// what the streamer did in OBS since (the scene on air, a rename, a file, a
// level) is never taken back unseen. A change an undo already took back
// gets no warning: its undo refuses it. A plan's undo always lists what it
// puts back first (fijar_previa_plan), under PLAN_DEVUELVE.
QCoro::Task<std::optional<nlohmann::ordered_json>> aviso_antes_de_deshacer(std::string archivo,
                                                                           std::shared_ptr<obs::EstadoObs> estado,
                                                                           std::optional<std::string> confirmarAjeno);

// Whether the undo of `archivo` stopped only for want of the streamer's
// confirmation that the file is not one david wrote.
bool pide_confirmar_ajeno(const lib::Resultado<Deshecho>& r, std::string_view archivo);

// {"tipo":"hecho","informe":{…},"recibo":{…}}, {"tipo":"faltaPalabra",
// "palabra","aviso"} when the undo asks for the typed word,
// {"tipo":"confirmarAjeno","archivo","aviso"} when the file of `archivo` has
// no valid tag and was not confirmed, or {"tipo":"fallo","motivo"}.
nlohmann::ordered_json deshecho_en_json(const lib::Resultado<Deshecho>& r, std::string_view archivo = {});

}  // namespace chat
