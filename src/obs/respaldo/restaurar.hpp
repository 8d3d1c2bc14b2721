#pragma once
// Putting OBS back as a snapshot recorded it: video settings, the simple-mode
// bitrate (also on a running stream), the scenes and sources (through the full
// part when the snapshot has one), and the scene on air, step by step. A
// restore never removes anything from OBS. It first writes a snapshot of the
// present, so that a restore that went wrong can itself be put back, and
// compares the two to tell what really differed.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/base/resultado.hpp"
#include "obs/respaldo/completo.hpp"
#include "obs/respaldo/instantanea.hpp"
#include "obs/canal.hpp"

namespace obs {
class ClienteObs;
}

namespace obs::respaldo {

struct ResultadoRestauracion {
    std::vector<PasoRestauracion> pasos;
    std::uint64_t aplicados = 0;
    std::uint64_t fallidos = 0;
    // What putting the snapshot back changed, worded for the streamer (the
    // snapshot of the present compared with the one put back).
    std::vector<std::string> diferencias;
    // The snapshot of the present written before the first change: its file
    // name, which undoes this restore; empty when none was taken.
    std::string respaldoPrevio;
    bool operator==(const ResultadoRestauracion&) const = default;
};

ResultadoRestauracion contar(std::vector<PasoRestauracion> pasos);

// [{"que","ok","detalle"}...] and {"pasos","aplicados","fallidos","diferencias",
// "respaldoPrevio"}, keys in that order.
nlohmann::ordered_json pasos_en_json(const std::vector<PasoRestauracion>& pasos);
nlohmann::ordered_json resultado_en_json(const ResultadoRestauracion& resultado);

// The only refusal before the first step: a snapshot of another format.
std::string texto_otro_formato(std::uint32_t version);

// Applies a snapshot on the connection the caller holds under the connection
// lock. Fails only when the snapshot's format is not this program's; every
// request's outcome is otherwise a step, and a failed step never stops the
// steps after it.
QCoro::Task<lib::Resultado<ResultadoRestauracion>> aplicar(Instantanea instantanea, Canal& canal);

// Every restore (the snapshot list, an undo, a plan's undo): first captures
// OBS as it is now and writes it into `carpeta`, then applies `instantanea`
// and fills `diferencias` and `respaldoPrevio`. When the present cannot be
// captured or written nothing is changed: without it a wrong restore could
// not be put right. The ClienteObs form writes into the backups folder.
QCoro::Task<lib::Resultado<ResultadoRestauracion>> restaurar(Instantanea instantanea, ClienteObs& cliente);
QCoro::Task<lib::Resultado<ResultadoRestauracion>> restaurar(Instantanea instantanea, Canal& canal,
                                                             std::filesystem::path carpeta);

// A restore under way is noted beside the snapshot of the present it wrote
// first, as `<that snapshot>.restaurando` holding {"cuando": the Unix time of
// the snapshot being put back, "desde": when the restore began}, from before
// its first change to OBS until its last one is answered. A mark whose
// restore no longer runs is a restore killed half way: its history line is
// made from it («Restauración interrumpida: …», with the undo of the snapshot
// of the present), and the mark then taken away.
inline constexpr std::string_view SUFIJO_RESTAURANDO = ".restaurando";
struct RestauracionInterrumpida {
    std::string previo;        // the snapshot of the present written before it
    std::uint64_t cuando = 0;  // the snapshot it was putting back
    std::uint64_t desde = 0;   // when it began
};
// Every mark of `carpeta` whose restore does not run in this process, its
// snapshot's name one the program gives its snapshots. A mark that cannot
// be read still names its snapshot; its times are then 0.
std::vector<RestauracionInterrumpida> restauraciones_interrumpidas(const std::filesystem::path& carpeta);
void quitar_marca_restauracion(const std::filesystem::path& carpeta, std::string_view previo);

// The title of a restore's line, with the snapshot's local date and time as
// the list shows them: "Volver al respaldo del d/M a las HH:mm".
std::string titulo_restauracion(std::uint64_t cuando);

// The receipt of a restore asked from the snapshot list goes to the action
// history, which builds on this folder: the actions set this at start-up.
// Unset, no line is written. `archivo` is the snapshot put back.
using AnotarRestauracion =
    std::function<void(std::string titulo, std::string archivo, const ResultadoRestauracion& resultado)>;
void fijar_anotar_restauracion(AnotarRestauracion anotar);
void anotar_restauracion(std::string titulo, std::string archivo, const ResultadoRestauracion& resultado);

// Brings the simple-mode bitrate already stored in the user's profile to the
// running stream: OBS reads it only when a profile is loaded, so it switches
// to a temporary profile "david-puente" and back, without stopping the stream.
QCoro::Task<lib::Resultado<void>> bitrate_en_directo(Canal& canal);

}  // namespace obs::respaldo
