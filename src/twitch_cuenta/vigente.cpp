#include "twitch_cuenta/vigente.hpp"

namespace twitch_cuenta {

// First cut: no Twitch calls yet; the engine runs without the follower
// listener until the checks and the refresh are in.
QCoro::Task<std::optional<SesionTwitch>> sesion_vigente() { co_return std::nullopt; }

QCoro::Task<lib::Resultado<SesionTwitch>> renovar_tokens(BasesTwitch, SesionTwitch) {
    co_return lib::falla(kSesionCaducada);
}

}  // namespace twitch_cuenta
