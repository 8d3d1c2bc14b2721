#pragma once
// Putting OBS back as a snapshot recorded it: video settings, the simple-mode
// bitrate (also on a running stream), the scenes and sources (through the full
// part when the snapshot has one), and the scene on air, step by step. A
// restore never removes anything from OBS and takes no snapshot of its own.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <vector>

#include "lib/base/resultado.hpp"
#include "obs/respaldo/completo.hpp"
#include "obs/respaldo/instantanea.hpp"
#include "obs/canal.hpp"

namespace obs {
class ClienteObs;
}

namespace obs::respaldo {

struct ResultadoRestauracion {
    std::vector<PasoRestauracion> pasos;
    std::uint64_t aplicados = 0;
    std::uint64_t fallidos = 0;
    bool operator==(const ResultadoRestauracion&) const = default;
};

ResultadoRestauracion contar(std::vector<PasoRestauracion> pasos);

// [{"que","ok","detalle"}...] and {"pasos","aplicados","fallidos"}, keys in that order.
nlohmann::ordered_json pasos_en_json(const std::vector<PasoRestauracion>& pasos);
nlohmann::ordered_json resultado_en_json(const ResultadoRestauracion& resultado);

// The only refusal before the first step: a snapshot of another format.
std::string texto_otro_formato(std::uint32_t version);

// Applies a snapshot on the connection the caller holds under the connection
// lock. Fails only when the snapshot's format is not this program's; every
// request's outcome is otherwise a step, and a failed step never stops the
// steps after it.
QCoro::Task<lib::Resultado<ResultadoRestauracion>> restaurar(Instantanea instantanea, ClienteObs& cliente);
QCoro::Task<lib::Resultado<ResultadoRestauracion>> restaurar(Instantanea instantanea, Canal& canal);

// Brings the simple-mode bitrate already stored in the user's profile to the
// running stream: OBS reads it only when a profile is loaded, so it switches
// to a temporary profile "david-puente" and back, without stopping the stream.
QCoro::Task<lib::Resultado<void>> bitrate_en_directo(Canal& canal);

}  // namespace obs::respaldo
