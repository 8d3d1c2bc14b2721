#include "obs/respaldo/completo.hpp"

#include <algorithm>
#include <cmath>

#include "obs/reglas_ajustes.hpp"
#include "obs/respaldo/renombradas.hpp"

namespace obs::completo {


namespace {

using leer::datos;

std::string entre(std::string_view a, const std::string& b) { return std::string(a) + "«" + b + "»"; }
std::string en(std::string_view que, const std::string& fuente, const std::string& escena) {
    return std::string(que) + "«" + fuente + "» en «" + escena + "»";
}

// Why recorded settings are not applied to what OBS holds under that name.
std::string otro_tipo(const std::string& actual, const std::string& guardado) {
    return "En OBS es del tipo «" + actual + "», no del tipo «" + guardado +
           "» que guardó el respaldo: sus ajustes no se aplican";
}

namespace reglas = obs::reglas_ajustes;

// The settings of a snapshot that a restore does not write, one failed step
// each: the file may have been planted, and it is held to what a plan may
// write. `creada`: the source or filter is new, so the setting keeps OBS's
// default; otherwise it keeps what it holds now.
void apartados(const reglas::Depurados& d, const std::string& de, bool creada, std::vector<PasoRestauracion>& pasos) {
    for (const auto& [nombre, motivo] : d.fuera) {
        pasos.push_back({de + ": " + nombre, false,
                         "no lo devuelvo, " + motivo + (creada ? "; queda el de OBS" : "; se queda como está")});
    }
}

}  // namespace

// ---- Restore -----------------------------------------------------------------------

Json transformacion_aplicable(const Json& t) {
    if (!t.is_object()) return Json::object();
    Json r = t;
    for (const char* k : {"sourceWidth", "sourceHeight", "width", "height"}) r.erase(k);
    for (const char* k : {"boundsWidth", "boundsHeight"}) {
        auto it = r.find(k);
        if (it != r.end() && it->is_number() && it->get<double>() < 1.0) r.erase(it);
    }
    return r;
}

PasoRestauracion paso_de_resultado(std::string que, const Contestado& resultado) {
    if (resultado.ok()) return {std::move(que), true, std::nullopt};
    return {std::move(que), false, resultado.error().mensaje};
}

RestauracionCompleta::RestauracionCompleta(Completo completo, bool firmado)
    : completo_(std::move(completo)), firmado_(firmado) {}

// Each request says where it comes from: the last gate before OBS puts back
// what a signed snapshot captured, and judges an unsigned one as any other
// writer.
std::vector<Pedido> RestauracionCompleta::marcados(std::vector<Pedido> p) const {
    for (auto& x : p) x.origen = firmado_ ? protocolo::Origen::respaldo_firmado : protocolo::Origen::respaldo;
    return p;
}

std::optional<std::string> RestauracionCompleta::clase_ajena(reglas::Clase clase, const std::string& tipo) const {
    if (firmado_) return std::nullopt;
    const auto nombradas = reglas::tipos_de(clase);
    if (std::find(nombradas.begin(), nombradas.end(), tipo) != nombradas.end()) return std::nullopt;
    return std::string(clase == reglas::Clase::filtro ? "es una clase de filtro" : "es una clase de fuente") +
           " que sólo devuelvo desde un respaldo hecho por david, y este no lo hizo david";
}

reglas::Depurados RestauracionCompleta::que_devolver(reglas::Clase clase, const std::string& tipo,
                                                     const Json& ajustes) const {
    if (firmado_) return reglas::Depurados{ajustes.is_object() ? ajustes : Json::object(), {}};
    return reglas::depurar(clase, tipo, ajustes);
}

const EntradaCompleta* RestauracionCompleta::entrada_del_respaldo(const std::string& nombre) const {
    for (const auto& e : completo_.entradas)
        if (e.nombre == nombre) return &e;
    return nullptr;
}

std::size_t RestauracionCompleta::presentes_iniciales(std::size_t escena, const std::string& fuente) const {
    std::size_t n = 0;
    for (const auto& [f, _] : presentes_inicio_[escena]) n += (f == fuente);
    return n;
}

std::vector<Pedido> RestauracionCompleta::lecturas() const {
    std::vector<Pedido> p = {pedido("GetSceneList"), pedido("GetInputList"), pedido("GetInputKindList")};
    for (const auto& e : completo_.escenas) p.push_back(pedido("GetSceneItemList", {{"sceneName", e.nombre}}));
    std::set<std::string> vistas;
    for (const auto& e : completo_.entradas)
        if (vistas.insert(e.nombre).second) p.push_back(pedido("GetSourceFilterList", {{"sourceName", e.nombre}}));
    for (const auto& g : completo_.grupos) p.push_back(pedido("GetGroupSceneItemList", {{"sceneName", g.nombre}}));
    return marcados(std::move(p));
}

void RestauracionCompleta::leer(std::span<const Contestado> r) {
    escenas_.clear();
    entradas_.clear();
    fallo_escenas_.reset();
    fallo_entradas_.reset();
    lista_items_.clear();
    filtros_.clear();
    tipo_al_inicio_.clear();
    tipos_.reset();
    if (!r[0].ok()) {
        fallo_escenas_ = paso_de_resultado("Leer las escenas de OBS", r[0]);
        return;
    }
    for (const Json& e : leer::lista(r[0].valor(), "scenes"))
        if (auto n = leer::texto(e, "sceneName")) escenas_.insert(*n);
    if (!r[1].ok()) {
        fallo_entradas_ = paso_de_resultado("Leer las fuentes de OBS", r[1]);
    } else {
        for (const Json& e : leer::lista(r[1].valor(), "inputs")) {
            auto n = leer::texto(e, "inputName");
            if (!n) continue;
            entradas_.insert(*n);
            tipo_al_inicio_[*n] = leer::texto(e, "inputKind").value_or("");
        }
    }
    entradas_al_inicio_ = entradas_;
    if (r[2].ok()) {
        tipos_.emplace();
        for (const Json& t : leer::lista(r[2].valor(), "inputKinds"))
            if (t.is_string()) tipos_->insert(t.get<std::string>());
    }
    std::size_t k = 3;
    for (std::size_t s = 0; s < completo_.escenas.size(); ++s) lista_items_.push_back(r[k++]);
    std::set<std::string> vistas;
    for (const auto& e : completo_.entradas)
        if (vistas.insert(e.nombre).second) filtros_.insert_or_assign(e.nombre, r[k++]);
    lista_grupos_.clear();
    for (std::size_t g = 0; g < completo_.grupos.size(); ++g) lista_grupos_.push_back(r[k++]);
}

const std::string& RestauracionCompleta::nombre_ahora(const std::string& nombre) const {
    auto it = renombradas_.find(nombre);
    return it == renombradas_.end() ? nombre : it->second;
}

void RestauracionCompleta::leer_items(std::size_t s, const Contestado& lista) {
    presentes_inicio_[s].clear();
    fallo_items_[s].reset();
    if (!lista.ok()) {
        fallo_items_[s] = paso_de_resultado(entre("Leer los elementos de ", completo_.escenas[s].nombre), lista);
        return;
    }
    // Read before a source got its name back: its items show it by the new one.
    for (const Json& it : leer::lista(lista.valor(), "sceneItems")) {
        auto f = leer::texto(it, "sourceName");
        auto id = leer::entero(it, "sceneItemId");
        if (f && id) presentes_inicio_[s].emplace_back(nombre_ahora(*f), *id);
    }
}

QCoro::Task<void> RestauracionCompleta::devolver_nombres(Canal& canal) {
    renombradas_.clear();
    nombres_pasos_.clear();
    if (fallo_entradas_) co_return;
    // Only sources the snapshot does not know by name, of a kind one of the
    // gone ones has, are read: nothing at all when no recorded input is gone.
    std::set<std::string> tipos;
    for (const auto* e : respaldo::por_recrear(completo_, entradas_)) tipos.insert(e->tipo);
    // A recorded item ties a source whatever its settings.
    if (!items_.empty())
        for (const auto& e : completo_.entradas)
            if (!hay_entrada(e.nombre) &&
                std::any_of(items_.begin(), items_.end(), [&](const respaldo::ItemVisto& x) { return x.fuente == e.nombre; }))
                tipos.insert(e.tipo);
    if (tipos.empty()) co_return;
    std::vector<std::string> candidatas;
    for (const auto& n : entradas_al_inicio_)
        if (!entrada_del_respaldo(n) && tipos.count(tipo_al_inicio_[n])) candidatas.push_back(n);
    if (candidatas.empty()) co_return;
    std::vector<Pedido> lectura;
    for (const auto& n : candidatas) lectura.push_back(pedido("GetInputSettings", {{"inputName", n}}));
    auto r = co_await lote_por_pedido(canal, marcados(std::move(lectura)));
    std::vector<respaldo::Presente> leidas;
    for (std::size_t i = 0; i < candidatas.size(); ++i) {
        if (!r[i].ok()) continue;
        const Json& d = leer::datos(r[i]);
        Json ajustes = Json::object();
        if (d.is_object())
            if (auto it = d.find("inputSettings"); it != d.end() && it->is_object()) ajustes = *it;
        leidas.push_back({candidatas[i], tipo_al_inicio_[candidatas[i]], std::move(ajustes)});
    }
    // The items each recorded scene and group holds now, by their ids.
    std::vector<respaldo::ItemVisto> ahora;
    const auto items_en = [&ahora](const std::string& escena, const Contestado& lista) {
        if (!lista.ok()) return;
        for (const Json& it : leer::lista(lista.valor(), "sceneItems")) {
            auto f = leer::texto(it, "sourceName");
            auto id = leer::entero(it, "sceneItemId");
            if (f && id) ahora.push_back({escena, *id, *f});
        }
    };
    for (std::size_t s = 0; s < completo_.escenas.size() && s < lista_items_.size(); ++s)
        items_en(completo_.escenas[s].nombre, lista_items_[s]);
    for (std::size_t g = 0; g < completo_.grupos.size() && g < lista_grupos_.size(); ++g)
        items_en(completo_.grupos[g].nombre, lista_grupos_[g]);
    const auto reconocidas = respaldo::reconocer(completo_, entradas_, leidas, items_, ahora);
    if (reconocidas.renombres.empty()) co_return;
    // Each rename with its filter list read right after it, under the name
    // it gets back.
    std::vector<Pedido> p;
    for (const auto& [actual, antiguo] : reconocidas.renombres) {
        p.push_back(pedido("SetInputName", {{"inputName", actual}, {"newInputName", antiguo}}));
        p.push_back(pedido("GetSourceFilterList", {{"sourceName", antiguo}}));
    }
    auto hechos = co_await lote_por_pedido(canal, marcados(std::move(p)));
    std::size_t k = 0;
    for (const auto& [actual, antiguo] : reconocidas.renombres) {
        const Contestado& nombre = hechos[k++];
        const Contestado& filtros = hechos[k++];
        nombres_pasos_.push_back(paso_de_resultado("Devolver a «" + actual + "» su nombre «" + antiguo + "»", nombre));
        // Refused (the old name taken meanwhile): the source stays as it is,
        // and the old one is made again as if it had been deleted.
        if (!nombre.ok()) continue;
        renombradas_[actual] = antiguo;
        for (auto* s : {&entradas_, &entradas_al_inicio_}) {
            s->erase(actual);
            s->insert(antiguo);
        }
        tipo_al_inicio_[antiguo] = tipo_al_inicio_[actual];
        filtros_.insert_or_assign(antiguo, filtros);
    }
}

QCoro::Task<void> RestauracionCompleta::crear(Canal& canal) {
    const auto& escenas = completo_.escenas;
    presentes_inicio_.assign(escenas.size(), {});
    fallo_items_.assign(escenas.size(), std::nullopt);
    decisiones_.assign(escenas.size(), {});
    for (std::size_t s = 0; s < escenas.size(); ++s) decisiones_[s].resize(escenas[s].elementos.size());
    escenas_creadas_pasos_.clear();
    if (fallo_escenas_) co_return;

    // Phase 1: scenes that are gone. Their item lists are read in the same
    // batch, right after OBS lists them again.
    std::vector<std::size_t> faltan;
    for (std::size_t s = 0; s < escenas.size(); ++s)
        if (!hay_escena(escenas[s].nombre)) faltan.push_back(s);
    if (!faltan.empty()) {
        std::vector<Pedido> p;
        for (auto s : faltan) p.push_back(pedido("CreateScene", {{"sceneName", escenas[s].nombre}}));
        p.push_back(pedido("GetSceneList"));
        for (auto s : faltan) p.push_back(pedido("GetSceneItemList", {{"sceneName", escenas[s].nombre}}));
        auto r = co_await lote_por_pedido(canal, marcados(std::move(p)));
        std::vector<std::string> creadas;
        for (std::size_t i = 0; i < faltan.size(); ++i) {
            const auto& nombre = escenas[faltan[i]].nombre;
            if (r[i].ok()) creadas.push_back(nombre);
            escenas_creadas_pasos_.emplace_back(
                faltan[i], paso_de_resultado(entre("Volver a crear la escena ", nombre), r[i]));
        }
        auto listadas = [&](const Contestado& lista) {
            if (!lista.ok()) return false;
            std::set<std::string> hay;
            for (const Json& e : leer::lista(lista.valor(), "scenes"))
                if (auto n = leer::texto(e, "sceneName")) hay.insert(*n);
            return std::all_of(creadas.begin(), creadas.end(), [&](const auto& n) { return hay.count(n) > 0; });
        };
        bool al_dia = true;
        if (!creadas.empty() && !listadas(r[faltan.size()])) {
            // OBS did not list them yet: poll up to 30 reads in all, 100 ms
            // apart, then go on regardless; the item lists read too early are
            // read again.
            al_dia = false;
            for (int intento = 2; intento <= 30 && !al_dia; ++intento) {
                co_await canal.pausa(std::chrono::milliseconds(100));
                al_dia = listadas(co_await canal.una(pedido("GetSceneList")));
            }
            std::vector<Pedido> otra;
            for (auto s : faltan) otra.push_back(pedido("GetSceneItemList", {{"sceneName", escenas[s].nombre}}));
            auto r2 = co_await lote_por_pedido(canal, std::move(otra));
            for (std::size_t i = 0; i < faltan.size(); ++i) lista_items_[faltan[i]] = r2[i];
        } else {
            for (std::size_t i = 0; i < faltan.size(); ++i) lista_items_[faltan[i]] = r[faltan.size() + 1 + i];
        }
        for (const auto& n : creadas) escenas_.insert(n);
    }

    co_await devolver_nombres(canal);

    // Phase 3: the items each scene holds now, then one decision per
    // recorded element.
    for (std::size_t s = 0; s < escenas.size(); ++s) leer_items(s, lista_items_[s]);

    // Occurrence of each element: how many before it in its scene show the same source.
    std::vector<std::vector<std::size_t>> ocurrencia(escenas.size());
    for (std::size_t s = 0; s < escenas.size(); ++s) {
        std::map<std::string, std::size_t> vistos;
        for (const auto& el : escenas[s].elementos) ocurrencia[s].push_back(vistos[el.fuente]++);
    }

    // Rounds: every element is decided as soon as nothing it depends on is
    // still on its way. Only a source being recreated (CreateInput) makes the
    // later elements showing it wait for the answer, since that answer decides
    // whether they recreate it again or just add an item.
    for (;;) {
        std::vector<Pedido> p;
        struct Enviado {
            std::size_t s, e;
            bool crea_entrada;
        };
        std::vector<Enviado> enviados;
        std::set<std::string> en_camino;
        bool queda = false;
        for (std::size_t s = 0; s < escenas.size(); ++s) {
            const auto& escena = escenas[s];
            for (std::size_t e = 0; e < escena.elementos.size(); ++e) {
                Decision& d = decisiones_[s][e];
                if (d.decidida) continue;
                const std::string& f = escena.elementos[e].fuente;
                if (en_camino.count(f)) {
                    queda = true;
                    continue;
                }
                d.decidida = true;
                const EntradaCompleta* rec = hay_entrada(f) ? nullptr : entrada_del_respaldo(f);
                if (rec && !(tipos_ && tipos_->count(rec->tipo))) {
                    // Only what a capture could have recorded: an input of a
                    // kind this OBS offers.
                    std::string motivo =
                        tipos_ ? "OBS no tiene fuentes del tipo «" + rec->tipo + "»"
                               : std::string("No pude leer qué tipos de fuente tiene OBS");
                    d.paso = PasoRestauracion{en("Volver a crear ", f, escena.nombre), false,
                                              motivo + ", así que el respaldo no la vuelve a crear"};
                } else if (auto ajena = rec ? clase_ajena(reglas::Clase::entrada, rec->tipo) : std::nullopt) {
                    d.paso = PasoRestauracion{en("Volver a crear ", f, escena.nombre), false, "No la vuelvo a crear: " + *ajena};
                } else if (rec) {
                    // A deleted input that the snapshot can rebuild.
                    p.push_back(pedido("CreateInput",
                                       {{"sceneName", escena.nombre},
                                        {"inputName", rec->nombre},
                                        {"inputKind", rec->tipo},
                                        {"inputSettings",
                                         que_devolver(reglas::Clase::entrada, rec->tipo, rec->ajustes).ajustes}}));
                    enviados.push_back({s, e, true});
                    en_camino.insert(f);
                } else if (presentes_iniciales(s, f) > ocurrencia[s][e]) {
                    // The scene still holds this item: reuse it. This comes
                    // before adding a nested scene again, so restoring twice
                    // does not pile up copies of it.
                    std::size_t n = 0;
                    for (const auto& [fuente, id] : presentes_inicio_[s]) {
                        if (fuente != f) continue;
                        if (n++ == ocurrencia[s][e]) {
                            d.id = id;
                            break;
                        }
                    }
                } else if (hay_escena(f) || hay_entrada(f)) {
                    p.push_back(pedido("CreateSceneItem", {{"sceneName", escena.nombre}, {"sourceName", f}}));
                    enviados.push_back({s, e, false});
                } else {
                    d.paso = PasoRestauracion{en("Volver a poner ", f, escena.nombre), false,
                                              "La fuente ya no existe en OBS y el respaldo no sabe volver a crearla"};
                }
            }
        }
        if (!p.empty()) {
            // A rebuilt input has its filter list read right after it, in the same batch.
            std::vector<std::string> nuevas;
            for (const auto& env : enviados)
                if (env.crea_entrada) nuevas.push_back(escenas[env.s].elementos[env.e].fuente);
            for (const auto& n : nuevas) p.push_back(pedido("GetSourceFilterList", {{"sourceName", n}}));
            auto r = co_await lote_por_pedido(canal, marcados(std::move(p)));
            for (std::size_t i = 0; i < enviados.size(); ++i) {
                const auto& env = enviados[i];
                const std::string& f = escenas[env.s].elementos[env.e].fuente;
                const std::string& escena = escenas[env.s].nombre;
                Decision& d = decisiones_[env.s][env.e];
                d.paso = paso_de_resultado(
                    en(env.crea_entrada ? "Volver a crear " : "Volver a poner ", f, escena), r[i]);
                if (!r[i].ok()) continue;
                if (env.crea_entrada) entradas_.insert(f);
                d.id = leer::entero(r[i].valor(), "sceneItemId");
            }
            for (std::size_t i = 0; i < nuevas.size(); ++i)
                if (hay_entrada(nuevas[i])) filtros_.insert_or_assign(nuevas[i], r[enviados.size() + i]);
        }
        if (!queda) break;
    }
}

std::vector<Pedido> RestauracionCompleta::ajustes() {
    std::vector<Pedido> p;
    orden_.clear();
    auto hecho = [&](PasoRestauracion paso) { orden_.push_back(Hueco{std::move(paso), {}, 0}); };
    auto pide = [&](std::string que, Pedido ped) {
        orden_.push_back(Hueco{std::nullopt, std::move(que), p.size()});
        p.push_back(std::move(ped));
    };
    if (fallo_escenas_) {
        hecho(*fallo_escenas_);
        return marcados(std::move(p));
    }
    for (const auto& [_, paso] : escenas_creadas_pasos_) hecho(paso);
    if (fallo_entradas_) hecho(*fallo_entradas_);
    for (const auto& paso : nombres_pasos_) hecho(paso);

    // A recorded item's transform, visibility and lock, set on the item `id`
    // of `donde` (a scene, or the group it lives in).
    auto colocar = [&](const Elemento& el, const std::string& donde, std::int64_t id) {
        Json base = {{"sceneName", donde}, {"sceneItemId", id}};
        Json t = transformacion_aplicable(el.transformacion);
        if (!t.empty()) {
            Json dt = base;
            dt["sceneItemTransform"] = std::move(t);
            pide(en("Colocar ", el.fuente, donde), pedido("SetSceneItemTransform", std::move(dt)));
        }
        Json dv = base;
        dv["sceneItemEnabled"] = el.visible;
        pide(en("Visibilidad de ", el.fuente, donde), pedido("SetSceneItemEnabled", std::move(dv)));
        Json db = base;
        db["sceneItemLocked"] = el.bloqueado;
        pide(en("Bloqueo de ", el.fuente, donde), pedido("SetSceneItemLocked", std::move(db)));
    };

    const auto& escenas = completo_.escenas;
    std::vector<std::vector<std::pair<std::string, std::int64_t>>> colocados(escenas.size());
    struct GrupoColocado {
        const Elemento* el;
        std::string escena;
        std::int64_t id;
    };
    std::vector<GrupoColocado> grupos_colocados;  // set once more after their items
    for (std::size_t s = 0; s < escenas.size(); ++s) {
        const auto& escena = escenas[s];
        if (fallo_items_[s]) hecho(*fallo_items_[s]);
        for (std::size_t e = 0; e < escena.elementos.size(); ++e) {
            const Elemento& el = escena.elementos[e];
            const Decision& d = decisiones_[s][e];
            if (d.paso) hecho(*d.paso);
            if (!d.id) continue;
            colocados[s].emplace_back(el.fuente, *d.id);
            colocar(el, escena.nombre, *d.id);
            if (std::any_of(completo_.grupos.begin(), completo_.grupos.end(),
                            [&](const auto& g) { return g.nombre == el.fuente; }))
                grupos_colocados.push_back({&el, escena.nombre, *d.id});
        }
    }
    // The groups' items: only set where they still are (OBS addresses them by
    // the group's name); an item gone from its group is not put back in it.
    for (std::size_t g = 0; g < completo_.grupos.size() && g < lista_grupos_.size(); ++g) {
        const auto& grupo = completo_.grupos[g];
        const Contestado& lista = lista_grupos_[g];
        if (!lista.ok()) {
            hecho(paso_de_resultado(entre("Leer el grupo ", grupo.nombre), lista));
            continue;
        }
        std::map<std::string, std::vector<std::int64_t>> presentes;
        for (const Json& it : leer::lista(lista.valor(), "sceneItems")) {
            auto f = leer::texto(it, "sourceName");
            auto id = leer::entero(it, "sceneItemId");
            if (f && id) presentes[nombre_ahora(*f)].push_back(*id);
        }
        std::map<std::string, std::size_t> vistos;
        for (const Elemento& el : grupo.elementos) {
            const std::size_t n = vistos[el.fuente]++;
            const auto& ids = presentes[el.fuente];
            if (n >= ids.size()) {
                hecho({en("Volver a poner ", el.fuente, grupo.nombre), false,
                       "Ya no está en el grupo y david no vuelve a meter fuentes en un grupo"});
                continue;
            }
            colocar(el, grupo.nombre, ids[n]);
        }
    }
    // OBS refits a group around its items on a video frame of its own,
    // moving the group one way and its items the other. A frame that falls
    // after the group was put back and before its items were would leave the
    // group off by the refit: each group is put back again after its items
    // (a frame after that finds them as they were fitted, and moves nothing).
    for (const auto& g : grupos_colocados) {
        Json t = transformacion_aplicable(g.el->transformacion);
        if (t.empty()) continue;
        pide(en("Volver a colocar ", g.el->fuente, g.escena) + ", tras lo que hay dentro",
             pedido("SetSceneItemTransform",
                    {{"sceneName", g.escena}, {"sceneItemId", g.id}, {"sceneItemTransform", std::move(t)}}));
    }

    // Phase 4: the recorded layer order, from the bottom up.
    for (std::size_t s = 0; s < escenas.size(); ++s) {
        for (std::size_t i = 0; i < colocados[s].size(); ++i) {
            const auto& [fuente, id] = colocados[s][i];
            pide(en("Capa de ", fuente, escenas[s].nombre),
                 pedido("SetSceneItemIndex",
                        {{"sceneName", escenas[s].nombre}, {"sceneItemId", id}, {"sceneItemIndex", i}}));
        }
    }

    // Phase 5: settings, filters and audio of every recorded input OBS has now.
    for (const auto& ent : completo_.entradas) {
        const std::string& n = ent.nombre;
        if (!hay_entrada(n)) continue;
        const reglas::Depurados ajustes_entrada = que_devolver(reglas::Clase::entrada, ent.tipo, ent.ajustes);
        std::vector<PasoRestauracion> fuera;
        if (entradas_al_inicio_.count(n)) {
            const std::string& actual = tipo_al_inicio_[n];
            if (actual != ent.tipo) {
                hecho({entre("Ajustes de ", n), false, otro_tipo(actual, ent.tipo)});
            } else if (auto ajena = clase_ajena(reglas::Clase::entrada, ent.tipo)) {
                hecho({entre("Ajustes de ", n), false, "No los devuelvo: " + *ajena});
            } else {
                // overlay false: OBS goes back to the defaults first, so settings
                // added since the snapshot do not survive the restore. With a
                // setting left out, the others are written over what OBS holds,
                // so that one stays as it is.
                const bool entero = ajustes_entrada.fuera.empty();
                pide(entre("Ajustes de ", n), pedido("SetInputSettings", {{"inputName", n},
                                                                          {"inputSettings", ajustes_entrada.ajustes},
                                                                          {"overlay", !entero}}));
                apartados(ajustes_entrada, entre("Ajuste de ", n), false, fuera);
            }
        } else {
            apartados(ajustes_entrada, entre("Ajuste de ", n), true, fuera);
        }
        for (auto& f : fuera) hecho(std::move(f));
        std::map<std::string, std::string> existentes;  // filter name → its kind
        auto it = filtros_.find(n);
        if (it != filtros_.end() && it->second.ok())
            for (const Json& f : leer::lista(it->second.valor(), "filters"))
                if (auto fn = leer::texto(f, "filterName"))
                    existentes[*fn] = leer::texto(f, "filterKind").value_or("");
        for (std::size_t k = 0; k < ent.filtros.size(); ++k) {
            const FiltroCompleto& f = ent.filtros[k];
            const std::string de = "«" + f.nombre + "» de «" + n + "»";
            auto existente = existentes.find(f.nombre);
            if (auto vetado = reglas::tipo_vetado(reglas::Clase::filtro, f.tipo)) {
                hecho({"Filtro " + de, false, "no lo devuelvo: " + *vetado});
                continue;
            }
            if (auto ajena = clase_ajena(reglas::Clase::filtro, f.tipo)) {
                hecho({"Filtro " + de, false, "No lo devuelvo: " + *ajena});
                continue;
            }
            const reglas::Depurados ajustes_filtro = que_devolver(reglas::Clase::filtro, f.tipo, f.ajustes);
            std::vector<PasoRestauracion> fuera_filtro;
            if (existente != existentes.end() && existente->second != f.tipo) {
                hecho({"Ajustes del filtro " + de, false, otro_tipo(existente->second, f.tipo)});
            } else if (existente != existentes.end()) {
                pide("Ajustes del filtro " + de,
                     pedido("SetSourceFilterSettings", {{"sourceName", n},
                                                        {"filterName", f.nombre},
                                                        {"filterSettings", ajustes_filtro.ajustes},
                                                        {"overlay", !ajustes_filtro.fuera.empty()}}));
                apartados(ajustes_filtro, "Ajuste del filtro " + de, false, fuera_filtro);
            } else {
                pide("Filtro " + de, pedido("CreateSourceFilter", {{"sourceName", n},
                                                                    {"filterName", f.nombre},
                                                                    {"filterKind", f.tipo},
                                                                    {"filterSettings", ajustes_filtro.ajustes}}));
                apartados(ajustes_filtro, "Ajuste del filtro " + de, true, fuera_filtro);
            }
            for (auto& x : fuera_filtro) hecho(std::move(x));
            pide("Activación del filtro " + de,
                 pedido("SetSourceFilterEnabled",
                        {{"sourceName", n}, {"filterName", f.nombre}, {"filterEnabled", f.activado}}));
            pide("Orden del filtro " + de,
                 pedido("SetSourceFilterIndex", {{"sourceName", n}, {"filterName", f.nombre}, {"filterIndex", k}}));
        }
        if (ent.audio) {
            const AudioCompleto& a = *ent.audio;
            pide(entre("Volumen de ", n),
                 pedido("SetInputVolume", {{"inputName", n}, {"inputVolumeDb", numero_o_nulo(a.volumenDb)}}));
            pide(entre("Silencio de ", n), pedido("SetInputMute", {{"inputName", n}, {"inputMuted", a.silenciada}}));
            if (a.balance)
                pide(entre("Balance de ", n), pedido("SetInputAudioBalance", {{"inputName", n},
                                                                              {"inputAudioBalance", numero_o_nulo(*a.balance)}}));
            if (a.desfaseMs)
                pide(entre("Desfase de ", n),
                     pedido("SetInputAudioSyncOffset", {{"inputName", n}, {"inputAudioSyncOffset", *a.desfaseMs}}));
            if (a.monitor)
                pide(entre("Monitor de ", n),
                     pedido("SetInputAudioMonitorType", {{"inputName", n}, {"monitorType", *a.monitor}}));
            if (a.pistas)
                pide(entre("Pistas de ", n),
                     pedido("SetInputAudioTracks", {{"inputName", n}, {"inputAudioTracks", *a.pistas}}));
        }
    }
    return marcados(std::move(p));
}

void RestauracionCompleta::anotar(std::span<const Contestado> r, std::vector<PasoRestauracion>& pasos) const {
    for (const auto& h : orden_) {
        if (h.hecho) pasos.push_back(*h.hecho);
        else pasos.push_back(paso_de_resultado(h.que, r[h.indice]));
    }
}

QCoro::Task<std::vector<PasoRestauracion>> RestauracionCompleta::ejecutar(Canal& canal, Completo completo) {
    RestauracionCompleta rc(std::move(completo));
    auto r1 = co_await lote_por_pedido(canal, rc.lecturas());
    rc.leer(r1);
    co_await rc.crear(canal);
    auto pedidos = rc.ajustes();
    std::vector<Contestado> r;
    if (!pedidos.empty()) r = co_await lote_por_pedido(canal, std::move(pedidos));
    std::vector<PasoRestauracion> pasos;
    rc.anotar(r, pasos);
    co_return pasos;
}

QCoro::Task<std::vector<PasoRestauracion>> restaurar_completo(ClienteObs& cliente, Completo completo) {
    auto canal = canal_de(cliente);
    co_return co_await RestauracionCompleta::ejecutar(*canal, std::move(completo));
}

}  // namespace obs::completo
