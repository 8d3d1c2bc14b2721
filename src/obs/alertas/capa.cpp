/*
 * Builds the vendor request that carries one alert to the browser sources and sends it, either on
 * a client or over a channel. Both mostrar_alerta overloads take the body from peticion_mostrar,
 * which cleans and cuts the texts, and pass a failure through error_de_mostrar. They differ only
 * in how the request travels.
 */
#include "obs/alertas/capa.hpp"

#include "estudio/disenos/tema.hpp"
#include "lib/base/ascii.hpp"
#include "lib/base/utf8.hpp"
#include "obs/peticion.hpp"
#include "obs/politica_peticiones.hpp"

namespace obs::alertas {

std::string limpiar_texto(std::string_view texto, std::size_t n) {
    // Trimming comes before the cut, so outer white space does not count towards n.
    return estudio::disenos::texto_sin_controles(lib::utf8::recortar(texto), n);
}

nlohmann::json peticion_mostrar(const Alerta& alerta) {
    nlohmann::json datos = {{"tipo", std::string(texto_tipo(alerta.tipo))},
                            {"quien", limpiar_texto(alerta.quien, LARGO_QUIEN)},
                            {"detalle", limpiar_texto(alerta.detalle, LARGO_DETALLE)}};
    namespace pol = politica_peticiones;
    return {{"vendorName", pol::VENDEDOR_ALERTAS},
            {"requestType", pol::PETICION_ALERTAS},
            {"requestData", {{"event_name", pol::EVENTO_ALERTAS}, {"event_data", std::move(datos)}}}};
}

ErrorObs error_de_mostrar(ErrorObs error) {
    // The search runs on the lower-cased message, so "Vendor" matches as well as "vendor". The
    // error keeps its type and only the message is replaced.
    if (error.tipo == TipoErrorObs::Rechazada &&
        lib::ascii::minusculas(error.mensaje).find("vendor") != std::string::npos)
        return ErrorObs{error.tipo, std::string(SIN_OBS_BROWSER)};
    return error;
}

// Every awaited call is started in a statement of its own: GCC 12 destroys
// some temporaries of an awaiting line twice.
QCoro::Task<ResultadoObs<void>> mostrar_alerta(ClienteObs& cliente, Alerta alerta) {
    auto pedida = protocolo::peticion(cliente, "CallVendorRequest", peticion_mostrar(alerta), protocolo::Origen::alertas);
    auto r = co_await std::move(pedida);
    if (!r) co_return lib::falla(error_de_mostrar(r.error()));
    co_return lib::Nada{};
}

QCoro::Task<ResultadoObs<void>> mostrar_alerta(Canal& canal, Alerta alerta) {
    auto pedida = canal.una(pedido("CallVendorRequest", peticion_mostrar(alerta), protocolo::Origen::alertas));
    auto r = co_await std::move(pedida);
    if (!r) co_return lib::falla(error_de_mostrar(r.error()));
    co_return lib::Nada{};
}

}  // namespace obs::alertas
