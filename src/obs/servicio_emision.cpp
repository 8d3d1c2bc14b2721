/*
 * Asks OBS for its stream service settings and reduces the answer to a type and two yes/no flags.
 * servicio_emision sends the request, passes the answer through leer_servicio_emision and then
 * clears it; falta_para_emitir works from the reduced struct alone, so its message cannot contain
 * the key.
 */
#include "obs/servicio_emision.hpp"

namespace obs {

namespace {

// A text made only of blanks counts as absent. The string is examined by reference, so no further
// copy of the key is made.
bool con_texto(const nlohmann::json& ajustes, const char* clave) {
    const auto it = ajustes.find(clave);
    if (it == ajustes.end() || !it->is_string()) return false;
    return it->get_ref<const std::string&>().find_first_not_of(" \t\r\n") != std::string::npos;
}

}  // namespace

Pedido pedido_servicio_emision() {
    return Pedido{"GetStreamServiceSettings", std::nullopt, protocolo::Origen::servicio_emision};
}

std::optional<ServicioEmision> leer_servicio_emision(const nlohmann::json& datos) {
    if (!datos.is_object()) return std::nullopt;
    const auto ajustes = datos.find("streamServiceSettings");
    if (ajustes == datos.end() || !ajustes->is_object()) return std::nullopt;
    ServicioEmision s;
    // A missing type leaves `tipo` empty, which listo() treats like any type other than
    // rtmp_common: a server is enough.
    if (auto t = datos.find("streamServiceType"); t != datos.end() && t->is_string()) s.tipo = t->get<std::string>();
    s.servidor = con_texto(*ajustes, "server");
    s.clave = con_texto(*ajustes, "key");
    return s;
}

std::optional<std::string> falta_para_emitir(const ServicioEmision& s, const std::string& perfil) {
    if (s.listo()) return std::nullopt;
    const std::string quien = perfil.empty() ? std::string("El perfil que OBS tiene puesto") : "El perfil «" + perfil + "» de OBS";
    // A missing key matters only for rtmp_common. With any other type, getting past listo() means
    // the server is missing, so the last branch below is reached only for an absent key.
    const bool sin_clave = !s.clave && s.tipo == "rtmp_common";
    const std::string falta = !s.servidor && sin_clave ? "ni servidor ni clave de emisión"
                              : !s.servidor            ? "servidor de emisión"
                                                       : "clave de emisión";
    return quien + " no tiene " + falta + ", así que OBS no puede emitir. " +
           (!s.servidor && sin_clave ? "Ponlos " : "Ponlo ") + DONDE_SERVICIO +
           ", o elige en OBS el perfil con el que emites, y vuelve a pedírmelo.";
}

QCoro::Task<std::optional<ServicioEmision>> servicio_emision(Canal& canal) {
    auto r = co_await canal.una(pedido_servicio_emision());
    if (!r.ok()) co_return std::nullopt;
    auto s = leer_servicio_emision(*r);
    // The answer holds the key: gone before anything else can keep it.
    *r = nullptr;
    co_return s;
}

}  // namespace obs
