#pragma once
// The sample alert of each kind, for seeing how the alerts layer looks without
// waiting for a real event.

#include "obs/alertas/tipos.hpp"

namespace chat {

// A new alert with the kind's fixed sample texts, in English when `ingles`.
obs::alertas::Alerta alerta_de_ejemplo(obs::alertas::TipoAlerta tipo, bool ingles);

}  // namespace chat
