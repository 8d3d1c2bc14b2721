#pragma once
// The managed states: one value of each for the whole life of the process,
// created empty at start-up and reached by commands and tasks through here.
// Each subsystem adds its own state here when it lands.

namespace lib {

struct Estados {
};

}  // namespace lib
