#pragma once
// The microphone as the autoclip watcher and the pre-stream check find it.

#include <QCoroTask>

#include <string>

#include "obs/canal.hpp"
#include "obs/cliente.hpp"
#include "obs/error.hpp"

namespace obs::vigia {

// The first input whose kind ends in "input_capture", by OBS's input order.
// Rechazada with the autoclip's text when there is none.
QCoro::Task<ResultadoObs<std::string>> buscar_micro(ClienteObs& cliente);
// The same through the channel the actions hold.
QCoro::Task<ResultadoObs<std::string>> buscar_micro(Canal& canal);

}  // namespace obs::vigia
