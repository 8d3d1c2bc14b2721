/*
 * Fetches the cloud API's version document and reduces the outcome to a small status object. The
 * status path awaits the request and passes its result, good or failed, to a pure function, so a
 * failed request becomes an offline status, not an error.
 */
#include "shell_commands/api.hpp"

#include "lib/url_base_api.hpp"
#include "nube/http.hpp"

namespace shell_commands {

QCoro::Task<lib::Resultado<nlohmann::json>> version_api() {
    auto cliente = nube::cliente_http();
    if (!cliente) co_return lib::falla(cliente.error());
    auto base = lib::url_base_api();
    if (!base) co_return lib::falla(base.error());
    QNetworkRequest pedido = nube::nueva_peticion(*base + "/api/version");
    auto respuesta = co_await nube::enviar(**cliente, std::move(pedido), std::nullopt);
    // A transport failure and a status such as 404 or 503 end in the same text.
    if (!respuesta || respuesta->estado < 200 || respuesta->estado > 299) co_return lib::falla(kApiNoDisponible);
    if (!respuesta->es_json) co_return lib::falla(kApiRespuestaInvalida);
    co_return std::move(respuesta->valor);
}

nlohmann::json estado_desde(const lib::Resultado<nlohmann::json>& version) {
    if (!version) return {{"kill_active", false}, {"online", false}};
    const auto& d = *version;
    bool activo = false;
    nlohmann::json mensaje = nullptr;
    if (d.is_object()) {
        // Only a JSON true counts as on: a missing key, null, 1 or "true" leaves it off.
        auto k = d.find("kill_switch");
        activo = k != d.end() && k->is_boolean() && k->get<bool>();
        if (auto m = d.find("kill_message"); m != d.end()) mensaje = *m;
    }
    return {{"kill_active", activo}, {"kill_message", mensaje}, {"online", true}};
}

QCoro::Task<nlohmann::json> estado_api() {
    auto version = co_await version_api();
    co_return estado_desde(version);
}

}  // namespace shell_commands
