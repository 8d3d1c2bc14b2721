/*
 * Lists the devices of a camera source and switches it to one of them, through requests sent one
 * after another on the caller's channel. Choosing goes through the listing again, so the source's
 * kind and the device's presence are checked anew before anything is written. The name check is
 * separate: the coroutines here do not call camara_propia, so callers must do it first.
 */
#include "obs/montaje/camaras.hpp"

#include "lib/base/utf8.hpp"
#include "obs/leer.hpp"
#include "obs/montaje/plan.hpp"

namespace obs::montaje {

using Json = nlohmann::json;

namespace {
lib::Falla<ErrorObs> fallo(std::string texto) { return error_obs(TipoErrorObs::Rechazada, std::move(texto)); }

Json de_fuente(const std::string& fuente) {
    Json d = Json::object();
    d["inputName"] = fuente;
    return d;
}
}  // namespace

// The result is inverted: nothing means allowed, a text is the refusal. The length is taken on
// decoded text because «·» and «á» take two bytes each in UTF-8.
std::optional<std::string> camara_propia(std::string_view fuente) {
    const bool nuestra = fuente.starts_with("david · Cámara") || fuente.starts_with("david · Camera");
    if (nuestra && lib::utf8::decodificar(fuente).size() <= 60) return std::nullopt;
    return std::string(textos::NO_ES_PROPIA);
}

QCoro::Task<ResultadoObs<std::vector<CamaraDisponible>>> camaras_de_fuente(std::string fuente, Canal& canal) {
    auto ajustes = co_await canal.una(pedido("GetInputSettings", de_fuente(fuente)));
    if (!ajustes) co_return lib::falla(ajustes.error());
    // A reply without a kind compares unequal too, so it is refused like a wrong kind.
    if (leer::texto(*ajustes, "inputKind") != std::optional<std::string>(std::string(TIPO_CAMARA)))
        co_return fallo("«" + fuente + "» no es una cámara");
    Json datos = de_fuente(fuente);
    datos["propertyName"] = "video_device_id";
    auto lista = co_await canal.una(pedido("GetInputPropertiesListPropertyItems", std::move(datos)));
    if (!lista) co_return lib::falla(lista.error());
    std::vector<CamaraDisponible> camaras;
    for (const auto& e : leer::lista(*lista, "propertyItems")) {
        if (!e.is_object()) continue;
        // Only an explicit false drops the entry; one without the field is kept.
        if (leer::booleano(e, "itemEnabled") == std::optional<bool>(false)) continue;
        auto id = leer::texto(e, "itemValue");
        if (!id || id->empty()) continue;
        auto nombre = leer::texto(e, "itemName");
        // An entry without a name is shown by its id.
        camaras.push_back(CamaraDisponible{nombre ? *nombre : *id, *id});
    }
    co_return camaras;
}

QCoro::Task<ResultadoObs<CamaraDisponible>> elegir_camara(std::string fuente, std::string id, Canal& canal) {
    auto lista = co_await camaras_de_fuente(fuente, canal);
    if (!lista) co_return lib::falla(lista.error());
    std::optional<CamaraDisponible> elegida;
    for (const auto& c : *lista)
        if (c.id == id) {
            elegida = c;
            break;
        }
    if (!elegida) co_return fallo(std::string(textos::YA_NO_APARECE));
    Json ajustes = Json::object();
    ajustes["video_device_id"] = id;
    // No overlay field is sent, so obs-websocket merges the device into the existing settings and
    // the source's other values stay.
    Json datos = de_fuente(fuente);
    datos["inputSettings"] = std::move(ajustes);
    auto puesto = co_await canal.una(pedido("SetInputSettings", std::move(datos)));
    if (!puesto) co_return lib::falla(puesto.error());
    // An accepted request does not prove the value was stored, so success needs the same id in the
    // settings read back.
    auto releido = co_await canal.una(pedido("GetInputSettings", de_fuente(fuente)));
    if (!releido) co_return lib::falla(releido.error());
    const Json* valores = leer::miembro(*releido, "inputSettings");
    if (!valores || leer::texto(*valores, "video_device_id") != std::optional<std::string>(id))
        co_return fallo(std::string(textos::NO_RELEIDA));
    co_return *elegida;
}

nlohmann::ordered_json escribir_camara(const CamaraDisponible& camara) {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["nombre"] = camara.nombre;
    o["id"] = camara.id;
    return o;
}

}  // namespace obs::montaje
