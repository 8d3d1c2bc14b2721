#pragma once
// What the agent conversation remembers between commands for as long as the
// program runs: the plans shown and not yet run, the pending permission
// request and the reads the user allowed, the package ids searches found, and
// the chat channel's conversation and waiting action. Nothing here is written
// to disk: a restart forgets it all.
//
// Every field sits behind its own lock, held only for a copy, an insertion, a
// removal or a replacement, never across a wait on OBS, the network, the
// model or another lock. One state per process, installed empty through
// `lib::Estados` and never replaced.

#include "agente/plan/registros.hpp"
#include "lib/base/cerrojo.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace agente {

// One message of a conversation: `de` is "usuario" for the streamer, anything
// else for the assistant.
struct Vuelta {
    std::string de;
    std::string texto;
};

// One Windows read that needs the user's permission, with the texts the
// permission card shows.
struct LecturaPermiso {
    std::string id;
    std::string es;
    std::string en;
    bool operator==(const LecturaPermiso&) const = default;
};

// The one permission request waiting for the user's answer.
struct PeticionPermiso {
    std::string id;  // "permiso-<Unix seconds>"
    std::vector<LecturaPermiso> lecturas;
};

// A quick fix a live warning offered in the chat channel: its kind
// ("micro_satura", "micro_mudo" or "frames") and the Unix second from which a
// «sí» no longer applies it. A warning speaks of the stream as it was then; a
// yes that comes much later must not change what the streamer has since put
// right by hand.
inline constexpr std::uint64_t VIDA_ARREGLO_S = 10 * 60;
struct ArregloPendiente {
    std::string tipo;
    std::uint64_t vence = 0;
};

// What waits for a «sí» in the chat channel: a plan, or a quick fix.
using PendienteChat = std::variant<plan::Plan, ArregloPendiente>;

struct EstadoAgente {
    lib::CerrojoAsync cerrojo_planes;
    std::map<std::string, plan::Plan> planes;  // by plan id

    lib::CerrojoAsync cerrojo_ids_winget;
    std::vector<std::string> ids_winget;  // in the order found; only grows

    lib::CerrojoAsync cerrojo_pendiente_chat;
    std::optional<PendienteChat> pendiente_chat;

    lib::CerrojoAsync cerrojo_historial_chat;
    std::vector<Vuelta> historial_chat;  // oldest first, at most 24 kept

    lib::CerrojoAsync cerrojo_permitidas;
    std::set<std::string> permitidas;

    lib::CerrojoAsync cerrojo_peticion_permiso;
    std::optional<PeticionPermiso> peticion_permiso;
};

}  // namespace agente
