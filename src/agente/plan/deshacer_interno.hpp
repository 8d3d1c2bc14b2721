#pragma once
// What the undo of a plan's files share: the mark of what was undone
// (deshacer_marca.cpp), the OBS requests put back step by step
// (deshacer_obs.cpp) and the run's snapshot put back and read again
// (deshacer_respaldo.cpp), driven by deshacer_plan (deshacer.cpp). Not for
// use outside those files.

#include <QCoroTask>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agente/plan/cotejo.hpp"
#include "agente/plan/diario.hpp"
#include "agente/plan/visto_en_obs.hpp"
#include "obs/estado.hpp"
#include "obs/respaldo/instantanea.hpp"
#include "obs/respaldo/restaurar.hpp"

namespace agente::plan::deshacer_interno {

using obs::respaldo::PasoRestauracion;

inline std::string devolver(const std::string& que) { return "Devolver «" + que + "»"; }

// What was undone of one journal so far: whole entries, the single requests
// that went back of an entry not yet whole (a retry must not send them
// again: a filter created twice is refused), the request on its way, and
// the snapshot. An entry whose undo is the snapshot counts as done only
// once the snapshot is back.
struct Marca {
    std::vector<std::size_t> hechas;
    std::vector<std::pair<std::size_t, std::size_t>> peticiones;  // [entry, request]
    // The request noted just before it went out and not yet seen back: a
    // kill may have come either side of OBS taking it, so the next try reads
    // OBS before sending it again.
    std::optional<std::pair<std::size_t, std::size_t>> enviando;
    bool respaldo = false;
    bool completo = false;
    bool vuelo = false;  // the step on its way was looked at and put back
    bool hecha(std::size_t i) const { return std::find(hechas.begin(), hechas.end(), i) != hechas.end(); }
    bool enviada(std::size_t i, std::size_t k) const {
        return std::find(peticiones.begin(), peticiones.end(), std::pair{i, k}) != peticiones.end();
    }
};

// The mark beside the journal; none when there is no mark yet. A mark that
// cannot be read says nothing of what was undone: it counts as complete, so
// nothing is sent twice.
Marca leer_marca(const std::filesystem::path& ruta, bool& hay);

void escribir_marca(const std::filesystem::path& ruta, const Marca& m);

// The marks of each request, written on the pool and awaited: a flushed
// write blocks, and this thread carries every request to OBS.
QCoro::Task<void> escribir_marca_aparte(std::filesystem::path ruta, Marca marca);

// A mark from before the snapshot was put back (older versions marked such an
// entry done before its restore ran): the entries that wait for the snapshot
// are not done until it is.
void pendientes_de_la_foto(const Diario& d, Marca& m);

// Whether anything still to undo needs the OBS connection.
bool necesita_obs(const Diario& d, const Marca& m);

// Whether anything still to undo is a Windows change, which OBS being away
// must not hold back.
bool queda_pc(const Diario& d, const Marca& m);

// What OBS held before the plan ran, from the run's snapshot: read once, when
// the first removal of the undo needs it.
struct LoDeAntes {
    const Diario& diario;
    std::filesystem::path dir;
    bool leido = false;
    std::optional<Conocidos> conocidos;
};

// The stored requests of entry `i` that fit its step, each through the
// checks and the executor of a fresh plan step, under the lock; one answer
// step each, none for a request an earlier try put back. Each request that
// goes back is marked at once. A removal looks at OBS first: what is gone by
// its name is done only when nothing in OBS could be it renamed. A request
// OBS fails is read again: done when OBS shows it so, else a failure that
// the next try sends again (the note of it on its way goes, so that try
// does not take the failure for a kill). True when every one of them is back.
QCoro::Task<bool> devolver_peticiones(obs::EstadoObs& estado, const Entrada& e, std::size_t i, const Paso* paso,
                                      const VueltaObs& vuelta, Marca& marca, const std::filesystem::path& ruta_marca,
                                      LoDeAntes& antes, std::vector<PasoRestauracion>& pasos);

// The step that was on its way when the program was killed: OBS is read to
// see what it left, and whatever it left goes back (done or not, the step
// comes out undone). One answer step each; true when nothing is left to try
// again.
QCoro::Task<bool> devolver_en_vuelo(obs::EstadoObs* estado, const Diario& d, LoDeAntes& antes,
                                    std::vector<PasoRestauracion>& pasos, bool& restaurar);

// The snapshot put back, read again from OBS: a failed step of the answer
// when OBS does not show all of it (or cannot be read), an ok one otherwise.
QCoro::Task<PasoRestauracion> leer_lo_devuelto(obs::ClienteObs& cliente, obs::respaldo::Instantanea objetivo);

// The sources the plan's removals took away that OBS still holds, after the
// same bounded wait as the removal's. OBS keeps a removed source that stands
// inside a group in a scene off the air until it draws that scene, and no
// request can take it out of the group or put anything into one: the
// snapshot cannot put back what OBS has not let go (what the restore finds
// there is the removed source, gone as soon as that scene is drawn), so each
// is a failed step, and the snapshot does not count as back. Only a removal
// that ended with OBS still holding the source is looked at: once OBS let a
// source go, one of that name in OBS now is what an earlier undo (perhaps cut
// short) put back, or the streamer's.
QCoro::Task<std::vector<PasoRestauracion>> aun_sin_soltar(obs::ClienteObs& cliente, const Diario& diario,
                                                          const std::vector<std::size_t>& con_foto);

}  // namespace agente::plan::deshacer_interno
