#pragma once
// One turn of the agent conversation: a look at OBS (and Streamlabs Desktop
// when it is open), the context the model reads with the streamer's message,
// then up to seven model requests whose tool calls are answered here. A turn
// only looks: whatever it wants changed becomes a plan the streamer approves
// later, or a permission question.

#include <QCoroTask>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agente/plan/estado.hpp"
#include "agente/plan/registros.hpp"
#include "agente/proveedor/ajustes.hpp"
#include "agente/proveedor/flujo.hpp"
#include "lib/base/resultado.hpp"
#include "obs/chequeo.hpp"

namespace obs {
struct EstadoObs;
}

namespace agente {

inline constexpr unsigned MAXIMO_PETICIONES = 7;

// One look the agent took, shown under the answer.
struct Mirada {
    std::string titulo;
    std::string detalle;
    bool ok = true;
    std::uint64_t ms = 0;
    bool operator==(const Mirada&) const = default;
};

struct Tiempos {
    std::uint64_t ver_obs = 0;
    std::vector<std::uint64_t> modelo;  // one per model request, in order
    std::uint64_t total = 0;
};

struct ResultadoTurno {
    std::string texto;
    std::optional<plan::Plan> plan;
    std::vector<Mirada> miradas;
    std::optional<PeticionPermiso> permiso;
    std::optional<obs::Chequeo> chequeo;
    proveedor::UsoModelo consumo;
    Tiempos tiempos;
    std::string modelo;
    std::uint64_t contexto = 0;
    std::vector<std::string> apuntado;
};

struct EntradaTurno {
    std::vector<Vuelta> historial;
    std::string mensaje;
    std::shared_ptr<obs::EstadoObs> obs;
    std::shared_ptr<EstadoAgente> agente;
    proveedor::Proveedor ajustes;
};

// The turn's result, or the text of the model request that failed.
QCoro::Task<lib::Resultado<ResultadoTurno>> turno(EntradaTurno entrada);

}  // namespace agente
