// An undo's OBS requests put back step by step: each entry's stored
// requests, looked at in OBS first where a killed try may have sent them
// already or a removal may find its object renamed, and the step that was on
// its way when the program was killed, read in OBS to see what it left.

#include "agente/plan/deshacer_interno.hpp"

#include <QCoroFuture>

#include <variant>

#include "agente/plan/ejecutar.hpp"
#include "lib/pool.hpp"
#include "obs/canal.hpp"

namespace agente::plan::deshacer_interno {

namespace {

// A request of the undo that a killed earlier try had already got through.
constexpr std::string_view YA_EN_OBS = "ya estaba devuelto en OBS";
// A removal whose object OBS no longer holds, and nothing in OBS could be it
// under another name.
constexpr std::string_view YA_NO_ESTABA = "ya no estaba en OBS";

// Notes the undo's request [entry, request] as on its way, before it goes out.
QCoro::Task<bool> anotar_envio(Marca* marca, std::filesystem::path ruta, std::size_t i, std::size_t k) {
    marca->enviando.emplace(i, k);
    co_await escribir_marca_aparte(std::move(ruta), *marca);
    co_return true;
}

QCoro::Task<const Conocidos*> conocidos_de(LoDeAntes& antes) {
    if (!antes.leido && antes.diario.respaldo) {
        const auto ruta = antes.dir / *antes.diario.respaldo;
        auto lectura = lib::en_pool([ruta] { return obs::respaldo::leer_instantanea(ruta); });
        auto foto = co_await std::move(lectura);
        if (foto.ok()) antes.conocidos = conocidos(*foto, antes.diario.plan);
    }
    antes.leido = true;
    co_return antes.conocidos ? &*antes.conocidos : nullptr;
}

// The kind the step made its input or filter with; empty when it names none.
std::string tipo_creado(const Paso* paso) {
    const auto* o = paso ? std::get_if<accion::Obs>(&paso->accion.que) : nullptr;
    if (!o || !o->datos.is_object()) return {};
    for (const char* clave : {"inputKind", "filterKind"}) {
        auto it = o->datos.find(clave);
        if (it != o->datos.end() && it->is_string()) return it->get<std::string>();
    }
    return {};
}

// Whether OBS, read now, shows request `g` of the undo done: for a removal,
// its object gone with nothing that could be it renamed (`detalle` says why
// not when it could). Nothing when OBS cannot tell (a value written back) or
// cannot be read (`leido` false).
QCoro::Task<std::optional<bool>> hecho_en_obs(obs::Canal& canal, const PeticionGuardada& g, LoDeAntes& antes,
                                              const Paso* paso, bool& leido, std::string& detalle) {
    leido = true;
    if (es_quitar(g.first)) {
        const Conocidos* c = co_await conocidos_de(antes);
        const Quitado visto = co_await mirar_quitado(canal, g, c, tipo_creado(paso));
        detalle = visto.detalle;
        leido = visto.que != Quitado::Que::sin_leer;
        if (!leido) co_return std::nullopt;
        co_return visto.que == Quitado::Que::ido;
    }
    co_return co_await ya_en_obs(canal, g, leido);
}

}  // namespace

QCoro::Task<bool> devolver_peticiones(obs::EstadoObs& estado, const Entrada& e, std::size_t i, const Paso* paso,
                                      const VueltaObs& vuelta, Marca& marca, const std::filesystem::path& ruta_marca,
                                      LoDeAntes& antes, std::vector<PasoRestauracion>& pasos) {
    const auto& guardadas = e.inversoObs->peticiones;
    if (guardadas.empty()) co_return true;
    auto conexion = co_await estado.conexion->tomar();
    if (!conexion->has_value()) {
        pasos.push_back({devolver(e.que), false, std::string("OBS no está conectado")});
        co_return false;
    }
    auto canal = obs::canal_de(**conexion);
    bool todo = true;
    auto vuelve = [&](std::size_t k, std::optional<std::string> detalle) {
        pasos.push_back({devolver(e.que), true, std::move(detalle)});
        marca.peticiones.emplace_back(i, k);
        marca.enviando.reset();
    };
    auto falla = [&](std::string detalle) {
        pasos.push_back({devolver(e.que), false, std::move(detalle)});
        todo = false;
    };
    // OBS read says the request is not done: it was refused, not caught on
    // its way.
    // Whether there was a note to clear; the caller writes the mark.
    auto no_fue = [&] {
        const bool habia = marca.enviando.has_value();
        marca.enviando.reset();
        return habia;
    };
    for (std::size_t k = 0; k < guardadas.size(); ++k) {
        if (marca.enviada(i, k)) continue;
        if (const auto& rechazo = vuelta.por_peticion[k]) {
            falla("no lo mando: " + *rechazo);
            continue;
        }
        const bool en_camino = marca.enviando == std::pair{i, k};
        // A removal looks first; anything else only after a kill caught it
        // on its way.
        if (en_camino || es_quitar(guardadas[k].first)) {
            std::string por_que;
            bool leido = true;
            const std::optional<bool> hecha = co_await hecho_en_obs(*canal, guardadas[k], antes, paso, leido, por_que);
            if (!leido) {
                falla("no pude leerlo en OBS");
                continue;
            }
            if (hecha == true) {
                vuelve(k, std::string(en_camino ? YA_EN_OBS : YA_NO_ESTABA));
                co_await escribir_marca_aparte(ruta_marca, marca);
                continue;
            }
            if (!por_que.empty()) {
                // Gone by its name, and OBS holds what could be it renamed.
                if (en_camino && no_fue()) co_await escribir_marca_aparte(ruta_marca, marca);
                falla(std::move(por_que));
                continue;
            }
        }
        AntesDeEnviar nota = [&marca, &ruta_marca, i, k](EnVuelo) { return anotar_envio(&marca, ruta_marca, i, k); };
        Entrada r = co_await paso_obs_en(*canal, guardadas[k].first, guardadas[k].second, std::move(nota),
                                         obs::protocolo::Origen::deshacer);
        if (r.ok) {
            vuelve(k, std::nullopt);
            co_await escribir_marca_aparte(ruta_marca, marca);
            continue;
        }
        // A failed answer may still have been carried out (a link cut after
        // OBS took it): what OBS shows now decides.
        std::string por_que;
        bool leido = true;
        const std::optional<bool> hecha = co_await hecho_en_obs(*canal, guardadas[k], antes, paso, leido, por_que);
        if (hecha == true) {
            vuelve(k, std::string(YA_EN_OBS));
            co_await escribir_marca_aparte(ruta_marca, marca);
            continue;
        }
        if (leido && no_fue()) co_await escribir_marca_aparte(ruta_marca, marca);
        falla(por_que.empty() ? r.detalle : por_que);
    }
    co_return todo;
}

namespace {

// Outputs started or stopped: whether they ran before the plan is not in the
// journal, and a stream or a recording is never cut on a guess.
bool de_salida(std::string_view tipo) {
    for (std::string_view p : {"Start", "Stop", "Pause", "Resume", "Toggle"})
        if (tipo.starts_with(p)) return true;
    return false;
}

constexpr std::string_view QUIZA =
    "david se cerró mientras lo hacía y no sé si llegó a hacerse: míralo antes de repetirlo";

// The items of `escena` as OBS lists them now: id and source.
QCoro::Task<lib::Resultado<std::vector<std::pair<std::int64_t, std::string>>>> elementos_con_fuente(obs::Canal& canal,
                                                                                                  nlohmann::json escena) {
    using Lista = std::vector<std::pair<std::int64_t, std::string>>;
    if (!escena.is_string()) co_return lib::falla(std::string("no sé en qué escena iba"));
    obs::Pedido leer = obs::pedido("GetSceneItemList", nlohmann::json{{"sceneName", escena}});
    auto r = co_await canal.una(std::move(leer));
    const nlohmann::json* items = r.ok() && r->is_object() && r->contains("sceneItems") ? &(*r)["sceneItems"] : nullptr;
    if (!items || !items->is_array()) co_return lib::falla(std::string("no pude leer la escena en OBS"));
    Lista lista;
    for (const auto& it : *items) {
        const auto id = it.is_object() ? it.find("sceneItemId") : it.end();
        const auto fuente = it.is_object() ? it.find("sourceName") : it.end();
        if (id == it.end() || !id->is_number_integer() || fuente == it.end() || !fuente->is_string())
            co_return lib::falla(std::string("no pude leer la escena en OBS"));
        lista.emplace_back(id->get<std::int64_t>(), fuente->get<std::string>());
    }
    co_return lista;
}

// The removals of what a CreateSceneItem or DuplicateSceneItem on its way at
// a kill added: the items of its scene that `antes` did not hold and whose
// source is the step's (named in its data, or the source of the item it
// duplicates). Nothing when OBS cannot say which those are.
QCoro::Task<lib::Resultado<std::vector<PeticionGuardada>>> nuevos_del_paso(obs::Canal& canal, std::string peticion,
                                                                           nlohmann::json datos,
                                                                           std::vector<std::int64_t> antes) {
    auto de = [&datos](const char* c) { return datos.is_object() && datos.contains(c) ? datos[c] : nlohmann::json(); };
    const bool duplica = peticion == "DuplicateSceneItem";
    nlohmann::json escena = duplica && de("destinationSceneName").is_string() ? de("destinationSceneName") : de("sceneName");
    std::string fuente;
    if (duplica) {
        auto origen = co_await elementos_con_fuente(canal, de("sceneName"));
        if (!origen.ok()) co_return lib::falla(origen.error());
        for (const auto& [id, f] : *origen)
            if (de("sceneItemId").is_number_integer() && id == de("sceneItemId").get<std::int64_t>()) fuente = f;
        if (fuente.empty()) co_return lib::falla(std::string("no encuentro en OBS el elemento que copiaba"));
    } else {
        if (!de("sourceName").is_string()) co_return lib::falla(std::string("no sé qué fuente ponía"));
        fuente = de("sourceName").get<std::string>();
    }
    auto ahora = co_await elementos_con_fuente(canal, escena);
    if (!ahora.ok()) co_return lib::falla(ahora.error());
    std::vector<PeticionGuardada> vueltas;
    for (const auto& [id, f] : *ahora) {
        if (f != fuente || std::find(antes.begin(), antes.end(), id) != antes.end()) continue;
        vueltas.push_back({"RemoveSceneItem", {{"sceneName", escena}, {"sceneItemId", id}}});
    }
    co_return vueltas;
}

}  // namespace

QCoro::Task<bool> devolver_en_vuelo(obs::EstadoObs* estado, const Diario& d, LoDeAntes& antes,
                                    std::vector<PasoRestauracion>& pasos, bool& restaurar) {
    const EnVuelo& v = *d.enVuelo;
    if (v.paso != d.entradas.size() || v.paso >= d.plan.pasos.size()) {
        pasos.push_back({"Devolver el paso a medias", false, std::string("no lo mando: el diario no cuadra con su plan")});
        co_return true;
    }
    const Paso& paso = d.plan.pasos[v.paso];
    const auto* o = std::get_if<accion::Obs>(&paso.accion.que);
    if (!o) {
        pasos.push_back({devolver(paso.que), false, std::string(QUIZA)});
        co_return true;
    }
    if (v.inversoObs && v.inversoObs->tipo == Inverso::Tipo::completo) {
        restaurar = true;
        co_return true;
    }
    if (v.inversoObs && v.inversoObs->tipo == Inverso::Tipo::nada) co_return true;
    if (v.inversoObs && v.inversoObs->tipo == Inverso::Tipo::imposible) {
        pasos.push_back({"«" + paso.que + "» no tiene vuelta", true, std::string("se queda como está")});
        co_return true;
    }
    if (!estado) {
        pasos.push_back({devolver(paso.que), false, std::string("OBS no está conectado")});
        co_return false;
    }
    auto conexion = co_await estado->conexion->tomar();
    if (!conexion->has_value()) {
        pasos.push_back({devolver(paso.que), false, std::string("OBS no está conectado")});
        co_return false;
    }
    auto canal = obs::canal_de(**conexion);
    std::vector<PeticionGuardada> vueltas;
    if (v.elementosAntes && (o->peticion == "CreateSceneItem" || o->peticion == "DuplicateSceneItem")) {
        // The new item is the one the scene did not hold before, of the
        // step's own source: an item the streamer added meanwhile is theirs.
        auto suyos = co_await nuevos_del_paso(*canal, o->peticion, o->datos, *v.elementosAntes);
        if (!suyos.ok()) {
            pasos.push_back({devolver(paso.que), false, suyos.error()});
            co_return false;
        }
        vueltas = std::move(suyos).valor();
        if (vueltas.size() > 1) {
            // More than one new item of its source: some are not this step's.
            pasos.push_back({devolver(paso.que), false, std::string("hay más de un elemento nuevo y no sé cuál es el suyo")});
            co_return true;
        }
        if (vueltas.empty()) {
            pasos.push_back({devolver(paso.que), true, std::string("no llegó a hacerse")});
            co_return true;
        }
    } else if (v.inversoObs && v.inversoObs->tipo == Inverso::Tipo::peticiones) {
        const VueltaObs vuelta = revisar_vuelta(&paso, *v.inversoObs);
        if (vuelta.rechazo) {
            pasos.push_back({devolver(paso.que), false, "no lo mando: " + *vuelta.rechazo});
            co_return true;
        }
        for (std::size_t k = 0; k < v.inversoObs->peticiones.size(); ++k) {
            const auto& g = v.inversoObs->peticiones[k];
            if (vuelta.por_peticion[k]) {
                pasos.push_back({devolver(paso.que), false, "no lo mando: " + *vuelta.por_peticion[k]});
                continue;
            }
            if (de_salida(g.first)) {
                pasos.push_back({devolver(paso.que), false, std::string(QUIZA)});
                continue;
            }
            if (es_quitar(g.first)) {
                // What it made may be there under a name the streamer gave
                // it since: then it is not taken for never made.
                const Conocidos* c = co_await conocidos_de(antes);
                const Quitado visto = co_await mirar_quitado(*canal, g, c, tipo_creado(&paso));
                if (visto.que == Quitado::Que::sin_leer) {
                    pasos.push_back({devolver(paso.que), false, std::string("no pude leerlo en OBS")});
                    co_return false;
                }
                if (visto.que == Quitado::Que::ido) {
                    pasos.push_back({devolver(paso.que), true, std::string("no llegó a hacerse")});
                    continue;
                }
                if (visto.que == Quitado::Que::otro_nombre) {
                    pasos.push_back({devolver(paso.que), false, visto.detalle});
                    co_return false;
                }
            } else if (auto leer = lectura_de_existencia(g)) {
                auto r = co_await canal->una(std::move(*leer));
                if (!r.ok() && r.error().tipo == obs::TipoErrorObs::Rechazada) {
                    // Nothing there to take back: the step never got done.
                    pasos.push_back({devolver(paso.que), true, std::string("no llegó a hacerse")});
                    continue;
                }
                if (!r.ok()) {
                    pasos.push_back({devolver(paso.que), false, std::string("no pude leerlo en OBS")});
                    co_return false;
                }
            }
            vueltas.push_back(g);
        }
    } else {
        pasos.push_back({devolver(paso.que), false, std::string(QUIZA)});
        co_return true;
    }
    bool todo = true;
    for (auto& [tipo, datos] : vueltas) {
        Entrada r = co_await paso_obs_en(*canal, tipo, datos, {}, obs::protocolo::Origen::deshacer);
        pasos.push_back({devolver(paso.que), r.ok, r.ok ? std::nullopt : std::optional<std::string>(r.detalle)});
        todo = todo && r.ok;
    }
    co_return todo;
}

}  // namespace agente::plan::deshacer_interno
