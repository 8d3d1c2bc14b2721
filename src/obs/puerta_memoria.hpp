#pragma once
// The last gate's judgement of what OBS will hold in memory (memoria_obs.hpp):
// when a batch carries a request that may make OBS hold more (a filter made,
// moved, switched on or changed, the frame rate or canvas, a colour source's
// size, the replay buffer's profile parameters or its start, a picture, clip
// or device swapped on a source whose kind draws it), the gate reads OBS's
// whole state in two rounds (a third for what stands inside groups), each
// under its time limit, measures the picture and clip files the sources and
// the batch name where OBS runs on this PC (medida_archivo.hpp), plays the
// batch over it in order and refuses the first request after which a budget
// is passed. When the reads fail, those requests are refused: the gate never
// guesses what OBS holds. A switch of profile is weighed on the new
// profile's file where it can be read (perfil_obs.hpp): its canvas, frame
// rate and replay buffer over every source OBS holds. A switch that cannot
// be weighed (a scene collection, which only OBS reads, a new profile, a
// profile whose file is not on this PC) leaves the model behind: what may
// make OBS hold more after one in the same batch is refused, to go once the
// switch is done; and such a profile switch is refused while the replay
// buffer runs, which would take the new profile's bitrate (a switch with
// nothing else that may make OBS hold more reads only whether the buffer
// runs).

#include <optional>
#include <vector>

#include "obs/memoria_obs.hpp"
#include "obs/puerta_unica.hpp"

namespace obs::puerta_unica {

// What OBS holds that the model counts, read through `leer` in two rounds:
// its video settings, replay buffer and profile, every source's filters, the
// filter kinds' defaults and the size each source is drawn at. Nothing when
// a read failed.
QCoro::Task<std::optional<memoria::Estado>> leer_memoria(Leer leer);

// Whether juzgar_memoria has anything to read or judge in `pedidos`, the
// requests not yet refused: a batch of plain reads (most of them) has not.
bool memoria_en_juego(const Pedidos& pedidos, const std::vector<std::optional<ErrorObs>>& veredictos);

// Sets the verdict of each request of `pedidos` not yet refused whose step
// would pass a budget (or whose reads failed).
QCoro::Task<void> juzgar_memoria(const Pedidos& pedidos, const Leer& leer, const EnEsteEquipo& equipo,
                                 std::vector<std::optional<ErrorObs>>& veredictos);

}  // namespace obs::puerta_unica
