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
#include <memory>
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

// The mark of a restore under way (SUFIJO_RESTAURANDO, below).
class MarcaRestauracion;
// Keeps a finished restore's mark for as long as the result that carries it
// lives: the caller writes the restore's history line from that result, and
// the mark goes once the result does, so a kill before the line leaves the
// mark and the next start gives the restore its line. Not part of what the
// result says: two results are equal whatever marks they keep.
struct SostenMarca {
    std::shared_ptr<const MarcaRestauracion> marca;
    bool operator==(const SostenMarca&) const { return true; }
};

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
    // restaurar's own mark, held until the restore's line is written.
    SostenMarca marca;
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
// and fills `diferencias` and `respaldoPrevio`; the result keeps the
// restore's mark (below) until the caller, its line written, lets it go. When the present cannot be
// captured or written nothing is changed: without it a wrong restore could
// not be put right. The ClienteObs form writes into the backups folder.
QCoro::Task<lib::Resultado<ResultadoRestauracion>> restaurar(Instantanea instantanea, ClienteObs& cliente);
QCoro::Task<lib::Resultado<ResultadoRestauracion>> restaurar(Instantanea instantanea, Canal& canal,
                                                             std::filesystem::path carpeta);

// A restore under way is noted beside the snapshot of the present it wrote
// first, as `<that snapshot>.restaurando` holding {"cuando": the Unix time of
// the snapshot being put back, "desde": when the restore began}, from before
// its first change to OBS until its history line is written: the result
// restaurar gives keeps it (ResultadoRestauracion::marca), and the caller
// lets the result go once its line is written. A mark whose restore no
// longer runs is a restore killed before its line: its history line is made
// from it («Restauración interrumpida: …», with the undo of the snapshot of
// the present), and the mark then taken away.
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
