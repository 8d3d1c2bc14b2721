#pragma once
// The managed states: one value of each for the whole life of the process,
// created empty at start-up and reached by commands and tasks through here.
// Each subsystem adds its own state here when it lands.

#include <memory>

namespace obs {
struct EstadoObs;
}

namespace lib {

struct Estados {
    std::shared_ptr<obs::EstadoObs> obs;
};

}  // namespace lib
