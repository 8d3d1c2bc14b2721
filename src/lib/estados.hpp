#pragma once
// The managed states: one value of each for the whole life of the process,
// created empty at start-up and reached by commands and tasks through here.
// Each subsystem adds its own state here when it lands.

#include <memory>

#include "obs/estado.hpp"

namespace lib {

struct Estados {
    // Created with the states, empty (not connected), and never replaced.
    std::shared_ptr<obs::EstadoObs> obs = std::make_shared<obs::EstadoObs>();
};

}  // namespace lib
