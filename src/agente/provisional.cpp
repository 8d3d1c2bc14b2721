#include "agente/provisional.hpp"

#include <algorithm>

#include "agente/lecturas.hpp"
#include "agente/obs_puerta/tachar.hpp"
#include "obs/peticion.hpp"

namespace agente {

std::vector<Habilidad> cargar_habilidades(const std::filesystem::path&) { return {}; }
std::vector<Habilidad> elegir_habilidades(const std::vector<Habilidad>&, std::string_view) { return {}; }
std::vector<std::string> nombres_habilidades(const std::vector<Habilidad>& lista) {
    std::vector<std::string> n;
    for (const auto& h : lista) n.push_back(h.nombre);
    return n;
}

namespace cuaderno {
std::vector<Nota> leer_cuaderno(const std::filesystem::path&) { return {}; }
lib::Resultado<void> apuntar(const std::filesystem::path&, std::string_view texto, std::uint64_t) {
    if (texto.size() < 3) return lib::falla(std::string("la nota está vacía"));
    return {};
}
}  // namespace cuaderno

std::optional<FilaPermiso> fila_con_permiso(std::string_view que) {
    for (const auto& f : LECTURAS_CON_PERMISO)
        if (f.id == que) return FilaPermiso{std::string(f.id), std::string(f.es), std::string(f.en)};
    return std::nullopt;
}
std::vector<FilaPermiso> filas_pendientes(const nlohmann::json& lecturas, const std::set<std::string>& permitidas) {
    std::vector<FilaPermiso> v;
    for (const auto& f : lecturas_pendientes(lecturas, permitidas))
        v.push_back({std::string(f.id), std::string(f.es), std::string(f.en)});
    return v;
}

namespace plan {
namespace {
constexpr std::array<std::string_view, 13> ELEMENTO = {
    "RemoveSceneItem",       "SetSceneItemIndex",     "GetSceneItemIndex",     "SetSceneItemLocked",
    "DuplicateSceneItem",    "GetSceneItemLocked",    "GetSceneItemSource",    "SetSceneItemEnabled",
    "GetSceneItemEnabled",   "SetSceneItemTransform", "SetSceneItemBlendMode", "GetSceneItemTransform",
    "GetSceneItemBlendMode"};
std::string texto_de(const nlohmann::json& o, const char* k) {
    return o.is_object() && o.contains(k) && o[k].is_string() ? o[k].get<std::string>() : std::string();
}
}  // namespace
bool es_peticion_de_elemento(std::string_view p) { return std::find(ELEMENTO.begin(), ELEMENTO.end(), p) != ELEMENTO.end(); }
std::optional<std::string> revisar_datos(std::string_view peticion, const nlohmann::json& datos) {
    if (!datos.is_object() && !datos.is_null()) return "`datos` tiene que ser un objeto JSON";
    const std::string texto = datos.dump();
    if (texto.size() > 24000) return "los datos son demasiado grandes";
    if (texto.find("[oculto]") != std::string::npos || texto.find("[sin parámetros]") != std::string::npos)
        return "llevas un valor tachado: lo que ves tachado no se puede reescribir; deja ese campo fuera";
    if (peticion == "GetProfileParameter" || peticion == "SetProfileParameter") {
        if (!obs_puerta::parametro_permitido(texto_de(datos, "parameterCategory"), texto_de(datos, "parameterName")))
            return "ese parámetro de perfil no lo toco; los que sí: " + obs_puerta::parametros_en_texto();
    }
    if (peticion == "PressInputPropertiesButton") {
        const auto p = texto_de(datos, "propertyName");
        if (p != "activate" && p != "refreshnocache")
            return std::string("de los botones de una fuente sólo pulso «refreshnocache» (recargar un navegador) y "
                               "«activate» (encender una cámara desactivada; alterna: mira antes si está apagada)");
    }
    return std::nullopt;
}
}  // namespace plan

namespace obs_puerta {
QCoro::Task<lib::Resultado<void>> resolver_elemento(obs::ClienteObs& cliente, nlohmann::json* datos) {
    if (datos->is_object() && datos->contains("sceneItemId") && (*datos)["sceneItemId"].is_number()) co_return lib::Resultado<void>{};
    if (!datos->is_object() || !datos->contains("sceneName") || !(*datos)["sceneName"].is_string())
        co_return lib::falla(std::string("falta sceneName"));
    if (!datos->contains("sourceName") || !(*datos)["sourceName"].is_string())
        co_return lib::falla(std::string("falta sceneItemId o sourceName"));
    const std::string escena = (*datos)["sceneName"].get<std::string>();
    const std::string fuente = (*datos)["sourceName"].get<std::string>();
    nlohmann::json pedido = nlohmann::json::object();
    pedido["sceneName"] = escena;
    pedido["sourceName"] = fuente;
    auto r = co_await obs::protocolo::peticion(cliente, std::string("GetSceneItemId"), std::move(pedido));
    if (!r.ok() || !r->is_object() || !r->contains("sceneItemId") || !(*r)["sceneItemId"].is_number_integer())
        co_return lib::falla("no encuentro «" + fuente + "» dentro de «" + escena + "»");
    (*datos)["sceneItemId"] = (*r)["sceneItemId"];
    datos->erase("sourceName");
    co_return lib::Resultado<void>{};
}
namespace {
std::vector<std::string> nombres(const nlohmann::json& lista, const char* clave) {
    std::vector<std::string> n;
    if (!lista.is_array()) return n;
    for (const auto& e : lista)
        if (e.is_object() && e.contains(clave) && e[clave].is_string()) n.push_back(e[clave].get<std::string>());
    return n;
}
}  // namespace
QCoro::Task<std::string> foto_obs(obs::ClienteObs&) { co_return std::string("OBS conectado."); }
std::vector<std::string> nombres_escenas(const nlohmann::json& escenas) { return nombres(escenas, "sceneName"); }
std::vector<std::string> nombres_entradas(const nlohmann::json& entradas) { return nombres(entradas, "inputName"); }
}  // namespace obs_puerta

}  // namespace agente
