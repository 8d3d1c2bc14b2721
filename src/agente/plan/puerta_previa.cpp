#include "agente/plan/puerta_previa.hpp"

#include <set>
#include <string_view>
#include <variant>
#include <vector>

#include "agente/plan/textos.hpp"
#include "obs/estado.hpp"
#include "obs/peticion.hpp"
#include "obs/puerta_unica.hpp"

namespace agente::plan {

namespace {

std::string texto(const nlohmann::json& d, const char* clave) {
    if (!d.is_object()) return {};
    auto it = d.find(clave);
    return it != d.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool cambia_de_perfil(std::string_view peticion) { return peticion == "SetCurrentProfile" || peticion == "CreateProfile"; }

// Whether the step puts another profile or scene collection in use: every
// later step is then judged by the click, on what the new one holds.
bool cambia_todo(std::string_view peticion) {
    return cambia_de_perfil(peticion) || peticion == "SetCurrentSceneCollection" || peticion == "CreateSceneCollection";
}

// What a step names: its source, scene, filter or new name, the transition
// in use for a transition's request, and the replay buffer for what starts
// or stops it and for a profile switch (refused while the buffer runs).
std::set<std::string> nombrados(const accion::Obs& o) {
    std::set<std::string> r;
    for (const char* clave : {"inputName", "sourceName", "sceneName", "newInputName", "newSceneName"})
        if (auto n = texto(o.datos, clave); !n.empty()) r.insert(n);
    if (o.peticion.find("SceneTransition") != std::string::npos) r.insert("\x01transición");
    if (o.peticion.find("ReplayBuffer") != std::string::npos || cambia_de_perfil(o.peticion)) r.insert("\x01repetición");
    return r;
}

}  // namespace

QCoro::Task<std::optional<std::string>> rechazo_en_la_puerta(Plan plan, obs::EstadoObs& estado) {
    std::vector<std::pair<std::size_t, obs::protocolo::PeticionLote>> pasos;
    // What earlier steps make or change is judged by the click, on what OBS
    // holds then.
    std::set<std::string> tocados;
    for (std::size_t i = 0; i < plan.pasos.size(); ++i) {
        const auto* o = std::get_if<accion::Obs>(&plan.pasos[i].accion.que);
        if (!o) continue;
        const auto nombres = nombrados(*o);
        bool antes = false;
        for (const auto& n : nombres) antes = antes || tocados.count(n) > 0;
        if (!antes) pasos.emplace_back(i, obs::protocolo::PeticionLote{o->peticion, o->datos, obs::protocolo::Origen::plan});
        tocados.insert(nombres.begin(), nombres.end());
        if (cambia_todo(o->peticion)) break;
    }
    if (pasos.empty()) co_return std::nullopt;
    auto acceso = co_await estado.conexion->tomar();
    if (!acceso->has_value()) co_return std::nullopt;
    obs::ClienteObs& cliente = **acceso;
    // Each step alone, as the click sends it.
    for (auto& [i, pedido] : pasos) {
        auto juicio = obs::protocolo::juzgar(cliente, {pedido});
        auto veredictos = co_await std::move(juicio);
        if (veredictos.empty() || !veredictos[0]) continue;
        // OBS not answering holds no card back, and no more reads wait on it.
        if (veredictos[0]->tipo != obs::TipoErrorObs::Rechazada) break;
        if (obs::puerta_unica::sin_poder_leer(*veredictos[0])) continue;
        std::string motivo = veredictos[0]->mensaje;
        if (const std::string_view pre = "No lo mando a OBS: "; motivo.starts_with(pre)) motivo.erase(0, pre.size());
        co_return prefijo_paso(i + 1) + motivo;
    }
    co_return std::nullopt;
}

}  // namespace agente::plan
