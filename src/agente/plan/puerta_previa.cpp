#include "agente/plan/puerta_previa.hpp"

#include <set>
#include <string_view>
#include <variant>
#include <vector>

#include "agente/plan/textos.hpp"
#include "obs/estado.hpp"
#include "obs/peticion.hpp"

namespace agente::plan {

namespace {

using obs::puerta_unica::Cambio;

std::string texto(const nlohmann::json& d, const char* clave) {
    if (!d.is_object()) return {};
    auto it = d.find(clave);
    return it != d.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// What a step names: its source, scene, filter or new name, the transition
// in use for a transition's request, and the replay buffer for what starts
// or stops it and for a profile switch.
std::set<std::string> nombrados(const accion::Obs& o) {
    std::set<std::string> r;
    for (const char* clave : {"inputName", "sourceName", "sceneName", "newInputName", "newSceneName"})
        if (auto n = texto(o.datos, clave); !n.empty()) r.insert(n);
    if (o.peticion.find("SceneTransition") != std::string::npos) r.insert("\x01transición");
    if (o.peticion.find("ReplayBuffer") != std::string::npos || obs::puerta_unica::cambio_de(o.peticion) == Cambio::perfil)
        r.insert("\x01repetición");
    return r;
}

}  // namespace

std::string sin_pesar(Cambio cambio, bool ingles) {
    if (ingles)
        return cambio == Cambio::coleccion
                   ? "I cannot weigh beforehand how much memory OBS will take with that scene collection: only OBS "
                     "reads its sources and filters when it loads it. With large delays or picture filters OBS may "
                     "run out of memory; confirm it only if you know it"
                   : "I cannot weigh beforehand how much memory OBS will take with that profile: its file is not on "
                     "this PC or does not exist yet. With a much larger canvas or frame rate, your delays will take "
                     "much more; confirm it only if you know it";
    if (cambio == Cambio::coleccion)
        return "No puedo pesar antes cuánta memoria ocupará OBS con esa colección: sus fuentes y sus filtros solo los "
               "lee OBS al ponerla. Si tiene retrasos o filtros de imagen grandes, OBS puede quedarse sin memoria; "
               "confírmalo solo si la conoces";
    return "No puedo pesar antes cuánta memoria ocupará OBS con ese perfil: su archivo no está en este PC o aún no "
           "existe. Con un lienzo o unas imágenes por segundo mucho mayores, los retrasos que tengas ocuparán mucho "
           "más; confírmalo solo si lo conoces";
}

QCoro::Task<Previa> previa_en_la_puerta(Plan plan, obs::EstadoObs& estado) {
    Previa out;
    auto acceso = co_await estado.conexion->tomar();
    if (!acceso->has_value()) co_return out;
    obs::ClienteObs& cliente = **acceso;
    const auto equipo = obs::puerta_unica::de_este_equipo(cliente.en_esta_maquina());

    std::vector<std::size_t> indices;
    obs::puerta_unica::Pedidos pedidos;
    std::vector<bool> a_la_vista;
    // What earlier steps make or change: a later step's settings on them are
    // judged by the click, on what OBS holds then.
    std::set<std::string> tocados;
    for (std::size_t i = 0; i < plan.pasos.size(); ++i) {
        const auto* o = std::get_if<accion::Obs>(&plan.pasos[i].accion.que);
        if (!o) continue;
        const auto nombres = nombrados(*o);
        bool antes = false;
        for (const auto& n : nombres) antes = antes || tocados.count(n) > 0;
        indices.push_back(i);
        pedidos.push_back(obs::protocolo::PeticionLote{o->peticion, o->datos, obs::protocolo::Origen::plan});
        a_la_vista.push_back(!antes);
        tocados.insert(nombres.begin(), nombres.end());
        // A switch whose new profile or collection cannot be read before the
        // click: said on its card, and what follows is the click's to judge.
        const Cambio cambio = obs::puerta_unica::cambio_de(o->peticion);
        const bool se_pesa = cambio == Cambio::perfil && o->peticion == "SetCurrentProfile" && equipo.perfil &&
                             equipo.perfil(texto(o->datos, "profileName")).has_value();
        if (cambio != Cambio::ninguno && !se_pesa) {
            out.sin_pesar.emplace_back(i, cambio);
            break;
        }
    }
    if (pedidos.empty()) co_return out;
    auto juicio = obs::protocolo::juzgar_pasos(cliente, pedidos, std::move(a_la_vista), equipo);
    const auto veredictos = co_await std::move(juicio);
    for (std::size_t k = 0; k < veredictos.size() && k < indices.size(); ++k) {
        const auto& v = veredictos[k];
        if (!v) continue;
        // OBS not answering holds no card back.
        if (v->tipo != obs::TipoErrorObs::Rechazada) break;
        if (obs::puerta_unica::sin_poder_leer(*v)) continue;
        std::string motivo = v->mensaje;
        if (const std::string_view pre = "No lo mando a OBS: "; motivo.starts_with(pre)) motivo.erase(0, pre.size());
        out.rechazo = prefijo_paso(indices[k] + 1) + motivo;
        break;
    }
    co_return out;
}

}  // namespace agente::plan
