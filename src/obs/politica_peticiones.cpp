/*
 * Decides whether a request may go from its type, its origin and, for three origins, its data.
 * revisar settles those three origins first, then asks the prohibited list, then the lists open to
 * the origin. The order matters: the one form each of the three may send is of a prohibited type,
 * so prohibida would refuse it if asked earlier. A type on no list is refused, and no state is
 * kept between calls.
 */
#include "obs/politica_peticiones.hpp"

#include <algorithm>

namespace obs::politica_peticiones {

using nlohmann::json;
using protocolo::Origen;

namespace {

template <std::size_t N>
bool en(const std::array<std::string_view, N>& lista, std::string_view tipo) {
    return std::find(lista.begin(), lista.end(), tipo) != lista.end();
}

// An empty text stands for no data, a non-object, a missing key or a value that isn't text. The
// callers compare with non-empty constants, so none of these can match.
std::string texto(const std::optional<json>& d, const char* clave) {
    if (!d || !d->is_object()) return {};
    auto it = d->find(clave);
    return it != d->end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The alerts layer's event, and nothing else through the plugin door.
bool es_evento_de_alertas(const std::optional<json>& d) {
    // Passing this line also proves that d holds an object, which the d->find below relies on.
    if (texto(d, "vendorName") != VENDEDOR_ALERTAS || texto(d, "requestType") != PETICION_ALERTAS) return false;
    auto datos = d->find("requestData");
    if (datos == d->end() || !datos->is_object()) return false;
    auto nombre = datos->find("event_name");
    return nombre != datos->end() && nombre->is_string() && nombre->get_ref<const std::string&>() == EVENTO_ALERTAS;
}

// Origins without a phrase of their own are named "david".
std::string_view de_quien(Origen origen) {
    switch (origen) {
        case Origen::plan: return "un plan";
        case Origen::deshacer: return "deshacer un plan";
        case Origen::respaldo:
        case Origen::respaldo_firmado: return "devolver un respaldo";
        default: break;
    }
    return "david";
}

}  // namespace

std::optional<std::string_view> prohibida(std::string_view tipo) {
    for (const auto& p : PROHIBIDAS)
        if (p.peticion == tipo) return p.motivo;
    return std::nullopt;
}

bool es_lectura(std::string_view tipo) { return en(LECTURAS, tipo); }

bool es_cambio(std::string_view tipo) { return en(CAMBIOS, tipo) || en(CON_RIESGO_PROPIO, tipo); }

std::optional<std::string> revisar(Origen origen, std::string_view tipo, const std::optional<json>& datos) {
    // The writers that name themselves, each in its one form.
    if (origen == Origen::alertas) {
        if (tipo == "CallVendorRequest" && es_evento_de_alertas(datos)) return std::nullopt;
        return std::string("la capa de alertas sólo manda sus avisos a la fuente de navegador");
    }
    if (origen == Origen::perfil_puente) {
        if (tipo == "RemoveProfile" && texto(datos, "profileName") == PERFIL_PUENTE) return std::nullopt;
        return "sólo quito el perfil de paso «" + std::string(PERFIL_PUENTE) + "», ninguno tuyo";
    }
    // Whether the profile can stream at all: the one read of the stream
    // service, whose answer holds the key (kept only as there or not).
    if (origen == Origen::servicio_emision) {
        // No data, null and an empty object all count as a request without parameters; anything
        // else is refused.
        if (tipo == "GetStreamServiceSettings" && (!datos || datos->is_null() || (datos->is_object() && datos->empty())))
            return std::nullopt;
        return std::string("sólo miro si el perfil tiene servidor y clave de emisión");
    }
    if (auto motivo = prohibida(tipo)) return std::string(*motivo);
    // Reads are open to every origin that gets this far; the switch adds its writes. For a
    // snapshot, SetInputVolume passes, but StartRecord, which is only in CAMBIOS, does not.
    bool vale = es_lectura(tipo);
    switch (origen) {
        case Origen::respaldo:
        case Origen::respaldo_firmado: vale = vale || en(DE_RESTAURACION, tipo); break;
        default: vale = vale || es_cambio(tipo); break;
    }
    if (vale) return std::nullopt;
    return "eso no es algo que haga " + std::string(de_quien(origen));
}

}  // namespace obs::politica_peticiones
