#pragma once
// Whether Streamlabs Desktop can be reached: its pipe opens on the first try.
// Nothing is asked, and the connection is closed again at once, so a look at
// it costs no more than opening a local pipe.

#include <QCoroTask>

#include <string>

namespace streamlabs {

struct Sondeo {
    bool abierto = false;
    std::string detalle;  // why it could not be reached; empty when it could
};

QCoro::Task<Sondeo> sondear();

}  // namespace streamlabs
