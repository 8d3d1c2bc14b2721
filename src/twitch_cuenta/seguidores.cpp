#include "twitch_cuenta/seguidores.hpp"

namespace twitch_cuenta {

// First cut: waits for its stop.
QCoro::Task<void> escuchar_seguidores(SalidaSeguidores, BasesTwitch, SesionTwitch, obs::Escucha parada) {
    co_await parada.esperar();
}

}  // namespace twitch_cuenta
