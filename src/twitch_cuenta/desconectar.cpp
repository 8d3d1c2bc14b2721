#include "twitch_cuenta/desconectar.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <system_error>

#include "twitch_cuenta/cliente.hpp"

namespace twitch_cuenta {

namespace {

std::vector<std::pair<std::string, std::string>> campos_revocar(const std::string& client_id, const std::string& token) {
    return {{"client_id", client_id}, {"token", token}};
}

// Twitch answers 400 "Invalid token" for a token it no longer takes: for
// this purpose, as good as withdrawn.
bool ya_no_vale(const lib::http::Respuesta& r) {
    if (r.estado != 400) return false;
    auto j = nlohmann::json::parse(r.cuerpo, nullptr, false);
    if (!j.is_object()) return false;
    auto it = j.find("message");
    return it != j.end() && it->is_string() && it->get<std::string>() == "Invalid token";
}

}  // namespace

QCoro::Task<bool> revocar(BasesTwitch b, std::string client_id, std::string token) {
    auto r = co_await enviar_formulario(b.oauth + "/oauth2/revoke", campos_revocar(client_id, token), solo(token),
                                        kLimiteRevocacion);
    if (!r.ok()) co_return false;
    co_return es_exito(r->estado) || ya_no_vale(*r);
}

QCoro::Task<EstadoTwitch> desconectar() {
    std::optional<SesionTwitch> s;
    {
        auto guardia = co_await cerrojo_sesion().tomar();
        nueva_generacion();
        s = leer_sesion(ruta_sesion());
        std::error_code ec;
        std::filesystem::remove(ruta_sesion(), ec);
    }
    EstadoTwitch e = leer_estado();
    if (s) {
        const BasesTwitch b = bases();
        const bool acceso = co_await revocar(b, s->client_id, s->tokens.access_token);
        const bool refresco = co_await revocar(b, s->client_id, s->tokens.refresh_token);
        if (!acceso || !refresco) e.aviso = kRevocacionFallida;
    }
    co_return e;
}

}  // namespace twitch_cuenta
