/*
 * Sends a link request with an empty body and, if that fails, a second one carrying the machine
 * id, then writes the marker that makes later calls return at once. Nothing goes out when the
 * marker exists or when there is no base URL or token.
 */
#include "nube/vincular.hpp"

#include <QCoroFuture>
#include <nlohmann/json.hpp>

#include <string>
#include <system_error>

#include "lib/base/archivos.hpp"
#include "lib/pool.hpp"
#include "lib/url_base_api.hpp"
#include "nube/alta.hpp"
#include "nube/peticion.hpp"
#include "plataforma/datos.hpp"

namespace nube {

std::filesystem::path ruta_vinculada() { return plataforma::ruta_datos("vinculada.json"); }

QCoro::Task<void> vincular() {
    std::error_code ec;
    // Its presence alone counts, whatever it holds.
    const auto estado = std::filesystem::symlink_status(ruta_vinculada(), ec);
    // symlink_status does not follow links, so even a dangling one counts as present. A check that
    // errors counts as not linked, and the request goes out.
    if (!ec && std::filesystem::exists(estado)) co_return;
    if (!lib::url_base_api()) co_return;
    if (!leer_token()) co_return;

    // Arguments of awaited calls are named first: GCC 12 mishandles
    // temporaries inside a co_await expression.
    std::string ruta = "/api/beta/vincular";
    std::optional<nlohmann::json> vacio = nlohmann::json::object();
    auto primera = co_await peticion(ruta, std::move(vacio));
    if (!primera) {
        nlohmann::json maquina = co_await lib::en_pool(&id_maquina_en_pool);
        nlohmann::json cuerpo = nlohmann::json::object();
        cuerpo["maquina"] = std::move(maquina);
        std::optional<nlohmann::json> con_maquina = std::move(cuerpo);
        auto segunda = co_await peticion(ruta, std::move(con_maquina));
        if (!segunda) co_return;
    }
    // Reached after either request succeeds, so a failed link leaves no marker.
    const std::string marca = "true";
    if (auto ruta = plataforma::preparar_datos("vinculada.json")) (void)lib::escribir_archivo_atomico(*ruta, marca);
}

}  // namespace nube
