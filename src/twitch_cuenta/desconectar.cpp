/*
 * Signs out on this PC first and at Twitch second. The session is copied out and erased inside the
 * locked block; the revocation works from that copy after the block ends, so a slow answer does
 * not keep the lock taken.
 */
#include "twitch_cuenta/desconectar.hpp"

#include <filesystem>
#include <system_error>

#include "twitch_cuenta/cliente.hpp"

namespace twitch_cuenta {

namespace {

std::vector<std::pair<std::string, std::string>> campos_revocar(const std::string& client_id, const std::string& token) {
    return {{"client_id", client_id}, {"token", token}};
}

}  // namespace

QCoro::Task<bool> revocar(BasesTwitch b, std::string client_id, std::string token) {
    auto r = co_await enviar_formulario(b.oauth + "/oauth2/revoke", campos_revocar(client_id, token), solo(token),
                                        kLimiteRevocacion);
    co_return r.ok() && es_exito(r->estado);
}

QCoro::Task<EstadoTwitch> desconectar() {
    std::optional<SesionTwitch> s;
    {
        auto guardia = co_await cerrojo_sesion().tomar();
        // Done under the lock that esperar_autorizacion takes before storing: a sign-in that
        // finishes later sees the changed counter and does not write the session back.
        nueva_generacion();
        s = sesion_en_uso();
        olvidar_sesion_en_memoria();
        std::error_code ec;
        std::filesystem::remove(ruta_sesion(), ec);
    }
    EstadoTwitch e = leer_estado();
    if (s) {
        const bool retirado = co_await revocar(bases(), s->client_id, s->tokens.access_token);
        e.aviso = retirado ? kAccesoRetirado : kRevocacionFallida;
    }
    co_return e;
}

}  // namespace twitch_cuenta
