#pragma once
// Starting the stream or a recording goes to the server, the key and the
// folder of the profile OBS has on, which another plan, a scene collection
// switch or OBS's own menu may have changed since the streamer last looked.
// The card that offers such a start names that profile as OBS reads it now.

#include <QCoroTask>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "chat/eleccion.hpp"

namespace obs {
struct EstadoObs;
}

namespace chat {

// The catalogue's starts of an output that a profile decides: the stream and
// a recording.
bool arranca_con_perfil(std::string_view accion);

// The profile OBS has on, read under the connection lock within the same
// limit the chat's look at OBS has; nothing when it could not be read.
QCoro::Task<std::optional<std::string>> perfil_en_obs(std::shared_ptr<obs::EstadoObs> estado);

// `plan`'s reason with the profile its start uses (`perfil`), or the plain
// words that it could not be read. Any other plan stays as it is.
void nombrar_perfil(Plan& plan, const std::optional<std::string>& perfil);

// Both: the profile read only for a start.
QCoro::Task<void> con_perfil(Eleccion* eleccion, std::shared_ptr<obs::EstadoObs> estado);

}  // namespace chat
