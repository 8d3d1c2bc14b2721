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
#include "obs/servicio_emision.hpp"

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

// The same, and with `con_servicio` in the same batch whether that profile
// has a server and a stream key (nothing when unread).
struct PerfilEnObs {
    std::optional<std::string> nombre;
    std::optional<obs::ServicioEmision> servicio;
};
QCoro::Task<PerfilEnObs> leer_perfil(std::shared_ptr<obs::EstadoObs> estado, bool con_servicio);

// A start of the stream whose profile has nowhere to send to becomes a
// refusal that says what is missing and where OBS sets it: it offers no start.
void sin_servicio(Eleccion& eleccion, const PerfilEnObs& perfil);

// `plan`'s reason with the profile its start uses (`perfil`), or the plain
// words that it could not be read. Any other plan stays as it is.
void nombrar_perfil(Plan& plan, const std::optional<std::string>& perfil);

// Both, and sin_servicio: the profile read only for a start.
QCoro::Task<void> con_perfil(Eleccion* eleccion, std::shared_ptr<obs::EstadoObs> estado);

}  // namespace chat
