/*
 * Makes one authenticated call to the cloud API and returns its JSON or a text for the user. The
 * order matters: asegurar_alta has to finish before leer_token, because it is what stores the
 * token.
 */
#include "nube/peticion.hpp"

#include "lib/url_base_api.hpp"
#include "nube/alta.hpp"
#include "nube/http.hpp"

namespace nube {

QCoro::Task<lib::Resultado<nlohmann::json>> peticion(std::string ruta, std::optional<nlohmann::json> cuerpo) {
    auto base = lib::url_base_api();
    // Tested first because asegurar_alta reports success when there is no base.
    if (!base) co_return lib::falla(kSinNube);
    auto alta = co_await asegurar_alta();
    if (!alta) co_return lib::falla(alta.error());
    auto token = leer_token();
    if (!token) co_return lib::falla(kSinToken);
    auto cliente = cliente_http();
    if (!cliente) co_return lib::falla(cliente.error());
    auto pedido = nueva_peticion(*base + ruta);
    con_token(pedido, *token);
    std::optional<std::string> texto;
    // Without a body, texto stays empty and enviar does a GET; a JSON null is dumped as the text
    // "null" and posted.
    if (cuerpo) texto = cuerpo->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    auto respuesta = co_await enviar(**cliente, std::move(pedido), std::move(texto));
    if (!respuesta) co_return lib::falla(kSinConexion);
    if (respuesta->estado >= 200 && respuesta->estado <= 299) co_return std::move(respuesta->valor);
    co_return lib::falla(
        texto_de_error(respuesta->valor, respuesta->estado, "El servidor de david devolvió un error (", ")."));
}

}  // namespace nube
