#pragma once
// Names for what scene building creates in OBS. The free-name rule itself
// lives one floor down (obs/nombres.hpp), where the microphone chain and the
// other writers into OBS reach it too.

#include "obs/nombres.hpp"

namespace obs::montaje {

using obs::nombre_libre;

}  // namespace obs::montaje
