#pragma once
// Quick fixes: a plan of one step that the program builds by itself, without
// the model, for a microphone that clips, a microphone muted in OBS, or lost
// frames. The step is worked out from what OBS says at that moment; the plan
// is then run like any approved plan, and undone like one.

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "agente/plan/registros.hpp"
#include "lib/base/resultado.hpp"
#include "obs/canal.hpp"

namespace obs {
struct EstadoObs;
}

namespace agente {

namespace textos_arreglo {
inline constexpr std::string_view AVANZADO =
    "Tu OBS está en modo de salida Avanzado: el bitrate se baja en Ajustes → Salida → Emisión.";
inline constexpr double SUELO_DB = -60.0;
inline constexpr double BITRATE_MINIMO = 1500.0;
inline constexpr double BITRATE_SUPUESTO = 2500.0;  // when OBS does not say it
}  // namespace textos_arreglo

// The quick fix of `tipo` ("micro_satura", "micro_mudo" or "frames"), read
// from OBS through a channel the caller holds; `ahora` gives Unix seconds (read
// once for the id, again for `creado`). Changes nothing in OBS. An error is a
// text for the streamer.
QCoro::Task<lib::Resultado<plan::Plan>> armar_arreglo_en(obs::Canal& canal, std::string tipo,
                                                         std::function<std::uint64_t()> ahora);

// The same on the live connection, holding its lock for the whole build.
QCoro::Task<lib::Resultado<plan::Plan>> armar_arreglo(std::shared_ptr<obs::EstadoObs> estado, std::string tipo,
                                                      std::function<std::uint64_t()> ahora = {});

}  // namespace agente
