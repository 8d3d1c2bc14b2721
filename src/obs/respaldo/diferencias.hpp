#pragma once
// What a restore really changes: the snapshot of the present taken just
// before a restore, compared with the snapshot being put back. A restore sends
// every recorded value whether or not it differs, so its steps alone cannot
// tell the streamer what moved; this list can, in their words.

#include <string>
#include <string_view>
#include <vector>

#include "obs/respaldo/instantanea.hpp"

namespace obs::respaldo {

// One line per thing that putting `objetivo` back changes in `ahora`, in the
// order a streamer looks for them: scenes and sources that come back, items
// shown, hidden or moved, filters and audio, then the output settings and the
// scene on air. Only what a restore puts back is compared: what OBS holds and
// the snapshot does not stays as it is and is not listed.
std::vector<std::string> diferencias(const Instantanea& ahora, const Instantanea& objetivo);

// How the line of the scene on air starts ("Escena al aire: «A» → «B»").
inline constexpr std::string_view kEscenaAlAire = "Escena al aire: ";

// A fader level as the lists say it: one decimal with a comma whatever the
// locale ("-8,0 dB"), and "en silencio total" below -99 dB.
std::string decibelios(double db);

}  // namespace obs::respaldo
