/*
 * Takes a full snapshot of OBS's scenes, inputs, filters and audio, and later puts such a snapshot
 * back. CapturaCompleta works in three phases, each a list of requests and a reader for their
 * answers; a phase must be read before the next is asked for, as its requests come from the names
 * and ids just read. RestauracionCompleta reads what OBS has now, creates what is gone, then sends
 * one batch of settings and turns the outcomes into steps for the user. Throughout, an answer is
 * matched to its request by position alone, so each request builder and its reader must walk the
 * same data in the same order.
 */
#include "obs/completo.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace obs::completo {

using respaldo::AudioCompleto;
using respaldo::Elemento;
using respaldo::EntradaCompleta;
using respaldo::EscenaCompleta;
using respaldo::FiltroCompleto;
using respaldo::pedido;

// ---- Lenient reading -------------------------------------------------------------

namespace leer {

// The pointer looks into `objeto` and is good only while that value lives unchanged. A member that
// is present but JSON null gives a non-null pointer; only a missing key or a non-object gives
// nullptr.
const Json* miembro(const Json& objeto, const char* clave) {
    if (!objeto.is_object()) return nullptr;
    auto it = objeto.find(clave);
    return it == objeto.end() ? nullptr : &*it;
}

// A member of another type reads the same as a missing one, here and in the readers below, so the
// caller's default covers both.
std::optional<std::string> texto(const Json& objeto, const char* clave) {
    const Json* v = miembro(objeto, clave);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

std::optional<bool> booleano(const Json& objeto, const char* clave) {
    const Json* v = miembro(objeto, clave);
    if (!v || !v->is_boolean()) return std::nullopt;
    return v->get<bool>();
}

// Integers are accepted too: 3 reads as 3.0.
std::optional<double> numero(const Json& objeto, const char* clave) {
    const Json* v = miembro(objeto, clave);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

// Zero counts as valid. The library keeps signed and unsigned integers apart, hence the two
// branches; -1 and a float such as 4.0 both give none.
std::optional<std::uint64_t> entero_positivo(const Json& objeto, const char* clave) {
    const Json* v = miembro(objeto, clave);
    if (!v) return std::nullopt;
    if (v->is_number_unsigned()) return v->get<std::uint64_t>();
    if (v->is_number_integer() && v->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v->get<std::int64_t>());
    return std::nullopt;
}

// An unsigned value above the int64 maximum gives none, since the cast would turn it into a
// negative number.
std::optional<std::int64_t> entero(const Json& objeto, const char* clave) {
    const Json* v = miembro(objeto, clave);
    if (!v) return std::nullopt;
    if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v->is_number_integer()) return v->get<std::int64_t>();
    return std::nullopt;
}

// A view into the array held by `objeto`, not a copy, so the answer must outlive the loop over it.
// A missing or non-array member gives an empty span and the loop simply does not run.
std::span<const Json> lista(const Json& objeto, const char* clave) {
    const Json* v = miembro(objeto, clave);
    if (!v || !v->is_array()) return {};
    const auto& arr = v->get_ref<const Json::array_t&>();
    return {arr.data(), arr.size()};
}

}  // namespace leer

namespace {

// The answer's data when the request succeeded; null otherwise.
const Json& datos(const Contestado& c) {
    // Static, so that the returned reference stays valid. Every reader in `leer` finds nothing in
    // a null value, which lets a failed request read like an answer with no fields.
    static const Json nulo;
    return c.ok() ? c.valor() : nulo;
}

// JSON has no infinity or NaN, so a volume of minus infinity goes out as null.
Json numero_o_nulo(double x) { return std::isfinite(x) ? Json(x) : Json(nullptr); }

Pedido de_entrada(std::string tipo, const std::string& nombre) { return pedido(std::move(tipo), {{"inputName", nombre}}); }

std::string entre(std::string_view a, const std::string& b) { return std::string(a) + "«" + b + "»"; }
// en("Capa de ", "Cam", "Juego") gives: Capa de «Cam» en «Juego».
std::string en(std::string_view que, const std::string& fuente, const std::string& escena) {
    return std::string(que) + "«" + fuente + "» en «" + escena + "»";
}

}  // namespace

// ---- Capture -----------------------------------------------------------------------

std::vector<Pedido> CapturaCompleta::lecturas_1() { return {pedido("GetSceneList"), pedido("GetInputList")}; }

// Both lists are needed: if either failed, this returns false with nothing kept and
// capturar_completo gives no snapshot at all.
bool CapturaCompleta::leer_1(const Contestado& escenas, const Contestado& entradas) {
    escenas_.clear();
    entradas_.clear();
    if (!escenas.ok() || !entradas.ok()) return false;
    for (const Json& e : leer::lista(escenas.valor(), "scenes")) {
        if (auto nombre = leer::texto(e, "sceneName")) escenas_.push_back({*nombre, {}});
    }
    for (const Json& e : leer::lista(entradas.valor(), "inputs")) {
        auto nombre = leer::texto(e, "inputName");
        auto tipo = leer::texto(e, "inputKind");
        // An input without a name or kind could not be recreated later, so it is left out. It
        // starts as not read; leer_2 decides whether it counts.
        if (nombre && tipo) entradas_.push_back({*nombre, *tipo, false, {}});
    }
    return true;
}

namespace {
// Per input, in the order the record lists them.
constexpr const char* PEDIDOS_ENTRADA[] = {
    "GetInputSettings",        "GetInputVolume",           "GetInputMute", "GetInputAudioBalance",
    "GetInputAudioSyncOffset", "GetInputAudioMonitorType", "GetInputAudioTracks",
};
// Answers per input: seven plus the filter list, eight in all. leer_2 uses it as its stride, so a
// request added per input must be counted here too.
constexpr std::size_t POR_ENTRADA = std::size(PEDIDOS_ENTRADA) + 1;  // + GetSourceFilterList
}  // namespace

std::vector<Pedido> CapturaCompleta::lecturas_2() const {
    std::vector<Pedido> p;
    // Three scenes and two inputs make 3 + 8 * 2 = 19 requests.
    p.reserve(escenas_.size() + POR_ENTRADA * entradas_.size());
    for (const auto& e : escenas_) p.push_back(pedido("GetSceneItemList", {{"sceneName", e.nombre}}));
    // When GetInputSettings or GetInputVolume fails the answers after it are
    // not used; sending them anyway keeps the whole phase in one batch.
    for (const auto& e : entradas_) {
        for (const char* tipo : PEDIDOS_ENTRADA) p.push_back(pedido(tipo, {{"inputName", e.nombre}}));
        // Sent last for each input, which is why leer_2 finds it at a[7].
        p.push_back(pedido("GetSourceFilterList", {{"sourceName", e.nombre}}));
    }
    return p;
}

// `r` must be the answers to lecturas_2 of this same object, with escenas_ and entradas_ unchanged
// since: first one answer per scene, then a block of eight per input.
void CapturaCompleta::leer_2(std::span<const Contestado> r) {
    std::size_t k = 0;
    for (auto& escena : escenas_) {
        const Contestado& lista = r[k++];
        escena.items.clear();
        if (!lista.ok()) continue;  // the scene stays, with no elements
        for (const Json& it : leer::lista(lista.valor(), "sceneItems")) {
            auto fuente = leer::texto(it, "sourceName");
            auto id = leer::entero(it, "sceneItemId");
            // The id is what phase 3 asks by and the source name is what a restore matches by; an
            // item lacking either is of no use.
            if (!fuente || !id) continue;
            ItemLeido item;
            item.fuente = *fuente;
            item.id = *id;
            item.visible = leer::booleano(it, "sceneItemEnabled").value_or(true);
            // A missing index stays missing instead of becoming 0, so that resultado can place the
            // item after the ones that have one.
            item.indice = leer::entero_positivo(it, "sceneItemIndex");
            escena.items.push_back(std::move(item));
        }
    }
    for (auto& e : entradas_) {
        // This input's block: a[0] settings, a[1] volume, a[2] mute, a[3] balance, a[4] sync
        // offset, a[5] monitor, a[6] tracks, a[7] filters, in the order of PEDIDOS_ENTRADA. `k`
        // moves on before any check, so skipping a failed input does not shift the blocks after
        // it.
        const Contestado* a = &r[k];
        k += POR_ENTRADA;
        e.leida = a[0].ok();
        // Without its settings an input cannot be rebuilt; it stays unread and resultado leaves it
        // out.
        if (!e.leida) continue;
        EntradaCompleta& ent = e.entrada;
        ent.nombre = e.nombre;
        ent.tipo = e.tipo;
        const Json* ajustes = leer::miembro(a[0].valor(), "inputSettings");
        ent.ajustes = ajustes ? *ajustes : Json::object();
        ent.audio.reset();
        // The volume answer decides whether the input has audio at all. If it failed, `audio`
        // stays empty and a restore sends no audio request for this input.
        if (a[1].ok()) {
            AudioCompleto audio;
            audio.volumenDb = leer::numero(a[1].valor(), "inputVolumeDb").value_or(0.0);
            audio.silenciada = leer::booleano(datos(a[2]), "inputMuted").value_or(false);
            // Balance, offset, monitor and tracks stay empty when their request failed, and a
            // restore then leaves them alone. Volume and mute have fixed fallbacks instead, 0 dB
            // and not muted.
            audio.balance = leer::numero(datos(a[3]), "inputAudioBalance");
            audio.desfaseMs = leer::entero(datos(a[4]), "inputAudioSyncOffset");
            audio.monitor = leer::texto(datos(a[5]), "monitorType");
            if (const Json* pistas = leer::miembro(datos(a[6]), "inputAudioTracks")) audio.pistas = *pistas;
            ent.audio = std::move(audio);
        }
        ent.filtros.clear();
        const Contestado& filtros = a[7];
        if (filtros.ok()) {
            std::vector<std::pair<std::uint64_t, FiltroCompleto>> lista;
            for (const Json& f : leer::lista(filtros.valor(), "filters")) {
                auto nombre = leer::texto(f, "filterName");
                auto tipo = leer::texto(f, "filterKind");
                if (!nombre || !tipo) continue;
                FiltroCompleto filtro;
                filtro.nombre = *nombre;
                filtro.tipo = *tipo;
                const Json* aj = leer::miembro(f, "filterSettings");
                filtro.ajustes = aj ? *aj : Json::object();
                filtro.activado = leer::booleano(f, "filterEnabled").value_or(true);
                // A filter without an index counts as 0.
                lista.emplace_back(leer::entero_positivo(f, "filterIndex").value_or(0), std::move(filtro));
            }
            // Stable, so filters with equal indexes keep the order OBS sent them in: indexes 2,
            // none, 1 come out as none, 1, 2. The order matters because the restore uses each
            // filter's position in this list as its index.
            std::stable_sort(lista.begin(), lista.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            for (auto& [_, f] : lista) ent.filtros.push_back(std::move(f));
        }
    }
}

std::vector<Pedido> CapturaCompleta::lecturas_3() const {
    std::vector<Pedido> p;
    for (const auto& escena : escenas_) {
        for (const auto& item : escena.items) {
            // Two requests per item, transform and then lock. The first copies `d` and the second
            // takes it over, so they must stay in this order.
            Json d = {{"sceneName", escena.nombre}, {"sceneItemId", item.id}};
            p.push_back(pedido("GetSceneItemTransform", d));
            p.push_back(pedido("GetSceneItemLocked", std::move(d)));
        }
    }
    return p;
}

// Repeats the nested walk of lecturas_3 and takes two answers per item, so no scene or item may be
// added or removed between the two calls.
void CapturaCompleta::leer_3(std::span<const Contestado> r) {
    std::size_t k = 0;
    for (auto& escena : escenas_) {
        for (auto& item : escena.items) {
            const Contestado& t = r[k++];
            const Contestado& b = r[k++];
            const Json* tr = leer::miembro(datos(t), "sceneItemTransform");
            // A failed transform is recorded as an empty object, for which the restore sends no
            // transform request.
            item.transformacion = tr ? *tr : Json::object();
            item.bloqueado = leer::booleano(datos(b), "sceneItemLocked").value_or(false);
        }
    }
}

Completo CapturaCompleta::resultado() const {
    Completo c;
    for (const auto& escena : escenas_) {
        // Pointers into escena.items, so the sort moves no items and the captured order stays as
        // it was.
        std::vector<const ItemLeido*> orden;
        for (const auto& item : escena.items) orden.push_back(&item);
        // Layer order, bottom first; items without an index after all others.
        std::stable_sort(orden.begin(), orden.end(), [](const ItemLeido* a, const ItemLeido* b) {
            // Two items without an index must compare as equal, or the ordering would be
            // inconsistent; testing `a` first ensures that. Indexes 1, none, 0 come out as 0, 1,
            // none.
            if (!a->indice) return false;
            if (!b->indice) return true;
            return *a->indice < *b->indice;
        });
        EscenaCompleta ec;
        ec.nombre = escena.nombre;
        for (const ItemLeido* item : orden)
            ec.elementos.push_back(Elemento{item->fuente, item->transformacion, item->visible, item->bloqueado});
        c.escenas.push_back(std::move(ec));
    }
    for (const auto& e : entradas_)
        if (e.leida) c.entradas.push_back(e.entrada);
    return c;
}

// `canal` is held by reference across every wait, so it must outlive the task. Only a failure of
// the first batch gives no snapshot; later failures just leave out or default the parts they
// concern.
QCoro::Task<std::optional<Completo>> capturar_completo(respaldo::Canal& canal) {
    CapturaCompleta cap;
    auto r1 = co_await canal.lote(CapturaCompleta::lecturas_1());
    if (!cap.leer_1(r1[0], r1[1])) co_return std::nullopt;
    auto r2 = co_await canal.lote(cap.lecturas_2());
    cap.leer_2(r2);
    auto p3 = cap.lecturas_3();
    // With no items in any scene there is nothing to ask, and no empty batch is sent.
    if (!p3.empty()) {
        auto r3 = co_await canal.lote(std::move(p3));
        cap.leer_3(r3);
    }
    co_return cap.resultado();
}

QCoro::Task<std::optional<Completo>> capturar_completo(ClienteObs& cliente) {
    // The channel lives in this coroutine's frame, hence the co_await below: returning the inner
    // task directly would destroy the channel while it is still in use.
    auto canal = respaldo::canal_de(cliente);
    co_return co_await capturar_completo(*canal);
}

// Sends one request that takes only an input name and gives back its raw answer. OBS's error text
// is dropped: the caller sees only that there is no value. The strings are taken by value so that
// they live in the coroutine while it waits.
QCoro::Task<std::optional<Json>> pedir_de_entrada(ClienteObs& cliente, std::string tipo, std::string nombre) {
    auto canal = respaldo::canal_de(cliente);
    auto r = co_await canal->una(de_entrada(std::move(tipo), nombre));
    if (!r.ok()) co_return std::nullopt;
    co_return std::move(r).valor();
}

// ---- Restore -----------------------------------------------------------------------

Json transformacion_aplicable(const Json& t) {
    // An empty result tells `ajustes` to send no transform for the item.
    if (!t.is_object()) return Json::object();
    Json r = t;
    // These sizes follow from the source and its scale; they are reported by OBS, not set.
    for (const char* k : {"sourceWidth", "sourceHeight", "width", "height"}) r.erase(k);
    for (const char* k : {"boundsWidth", "boundsHeight"}) {
        auto it = r.find(k);
        // An item without a bounding box reports 0 here, while OBS accepts bounds only from 1 up
        // and would refuse the whole transform over it. A width of 0 is removed, one of 1920
        // stays.
        if (it != r.end() && it->is_number() && it->get<double>() < 1.0) r.erase(it);
    }
    return r;
}

PasoRestauracion paso_de_resultado(std::string que, const Contestado& resultado) {
    if (resultado.ok()) return {std::move(que), true, std::nullopt};
    return {std::move(que), false, resultado.error().mensaje};
}

RestauracionCompleta::RestauracionCompleta(Completo completo) : completo_(std::move(completo)) {}

// The first entry wins if a name is repeated. The pointer looks into completo_, which must not
// change while it is in use.
const EntradaCompleta* RestauracionCompleta::entrada_del_respaldo(const std::string& nombre) const {
    for (const auto& e : completo_.entradas)
        if (e.nombre == nombre) return &e;
    return nullptr;
}

// Counts the items of this source that the scene held before any were added. leer_items must have
// filled the scene's entry first.
std::size_t RestauracionCompleta::presentes_iniciales(std::size_t escena, const std::string& fuente) const {
    std::size_t n = 0;
    for (const auto& [f, _] : presentes_inicio_[escena]) n += (f == fuente);
    return n;
}

// Answer layout that `leer` relies on: [0] scenes, [1] inputs, one item list per recorded scene,
// then one filter list per distinct input name. Scenes that are gone are asked for as well, to
// keep the positions regular; `crear` replaces those answers.
std::vector<Pedido> RestauracionCompleta::lecturas() const {
    std::vector<Pedido> p = {pedido("GetSceneList"), pedido("GetInputList")};
    for (const auto& e : completo_.escenas) p.push_back(pedido("GetSceneItemList", {{"sceneName", e.nombre}}));
    std::set<std::string> vistas;
    for (const auto& e : completo_.entradas)
        if (vistas.insert(e.nombre).second) p.push_back(pedido("GetSourceFilterList", {{"sourceName", e.nombre}}));
    return p;
}

void RestauracionCompleta::leer(std::span<const Contestado> r) {
    escenas_.clear();
    entradas_.clear();
    fallo_escenas_.reset();
    fallo_entradas_.reset();
    lista_items_.clear();
    filtros_.clear();
    if (!r[0].ok()) {
        // Returning here leaves lista_items_ empty, so `crear` must test fallo_escenas_ before
        // indexing it.
        fallo_escenas_ = paso_de_resultado("Leer las escenas de OBS", r[0]);
        return;
    }
    for (const Json& e : leer::lista(r[0].valor(), "scenes"))
        if (auto n = leer::texto(e, "sceneName")) escenas_.insert(*n);
    if (!r[1].ok()) {
        // Unlike a failed scene list, this does not stop the restore: it is kept as a step to
        // report and the rest goes on.
        fallo_entradas_ = paso_de_resultado("Leer las fuentes de OBS", r[1]);
    } else {
        for (const Json& e : leer::lista(r[1].valor(), "inputs"))
            if (auto n = leer::texto(e, "inputName")) entradas_.insert(*n);
    }
    // Copied before `crear` adds the inputs it rebuilds, so that `ajustes` can tell those from the
    // ones that were already there.
    entradas_al_inicio_ = entradas_;
    std::size_t k = 2;
    for (std::size_t s = 0; s < completo_.escenas.size(); ++s) lista_items_.push_back(r[k++]);
    std::set<std::string> vistas;
    // The same duplicate check as in `lecturas`: `k` advances only for a name seen for the first
    // time, because only then was a request sent.
    for (const auto& e : completo_.entradas)
        if (vistas.insert(e.nombre).second) filtros_.insert_or_assign(e.nombre, r[k++]);
}

// Keeps the (source, id) pairs in the order OBS lists them, which is what the occurrence numbers
// in `crear` count along. A failed list leaves the scene with no known items and a step to report.
void RestauracionCompleta::leer_items(std::size_t s, const Contestado& lista) {
    presentes_inicio_[s].clear();
    fallo_items_[s].reset();
    if (!lista.ok()) {
        fallo_items_[s] = paso_de_resultado(entre("Leer los elementos de ", completo_.escenas[s].nombre), lista);
        return;
    }
    for (const Json& it : leer::lista(lista.valor(), "sceneItems")) {
        auto f = leer::texto(it, "sourceName");
        auto id = leer::entero(it, "sceneItemId");
        if (f && id) presentes_inicio_[s].emplace_back(*f, *id);
    }
}

// Needs `leer` to have run. Leaves a decision for every recorded element, carrying an item id, a
// step to report, or both; `ajustes` builds its requests from them.
QCoro::Task<void> RestauracionCompleta::crear(respaldo::Canal& canal) {
    const auto& escenas = completo_.escenas;
    presentes_inicio_.assign(escenas.size(), {});
    fallo_items_.assign(escenas.size(), std::nullopt);
    decisiones_.assign(escenas.size(), {});
    for (std::size_t s = 0; s < escenas.size(); ++s) decisiones_[s].resize(escenas[s].elementos.size());
    escenas_creadas_pasos_.clear();
    // Without the scene list nothing can be told to be missing, so nothing is created.
    if (fallo_escenas_) co_return;

    // Phase 1: scenes that are gone. Their item lists are read in the same
    // batch, right after OBS lists them again.
    std::vector<std::size_t> faltan;
    for (std::size_t s = 0; s < escenas.size(); ++s)
        if (!hay_escena(escenas[s].nombre)) faltan.push_back(s);
    if (!faltan.empty()) {
        std::vector<Pedido> p;
        for (auto s : faltan) p.push_back(pedido("CreateScene", {{"sceneName", escenas[s].nombre}}));
        // With two scenes missing, r[0] and r[1] are the creations, r[2] is this scene list, and
        // r[3] and r[4] are the item lists. Hence the index faltan.size() for the list and
        // faltan.size() + 1 + i for the items.
        p.push_back(pedido("GetSceneList"));
        for (auto s : faltan) p.push_back(pedido("GetSceneItemList", {{"sceneName", escenas[s].nombre}}));
        auto r = co_await canal.lote(std::move(p));
        std::vector<std::string> creadas;
        for (std::size_t i = 0; i < faltan.size(); ++i) {
            const auto& nombre = escenas[faltan[i]].nombre;
            // Only scenes OBS agreed to create are waited for; waiting for a refused one would use
            // up every poll.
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
            // The list in the batch was read 1, so this makes at most 29 more, with up to 2.9 s of
            // pauses.
            for (int intento = 2; intento <= 30 && !al_dia; ++intento) {
                co_await canal.pausa(std::chrono::milliseconds(100));
                al_dia = listadas(co_await canal.una(pedido("GetSceneList")));
            }
            std::vector<Pedido> otra;
            for (auto s : faltan) otra.push_back(pedido("GetSceneItemList", {{"sceneName", escenas[s].nombre}}));
            auto r2 = co_await canal.lote(std::move(otra));
            for (std::size_t i = 0; i < faltan.size(); ++i) lista_items_[faltan[i]] = r2[i];
        } else {
            for (std::size_t i = 0; i < faltan.size(); ++i) lista_items_[faltan[i]] = r[faltan.size() + 1 + i];
        }
        // Done even if the polling ran out, since OBS confirmed the creation. A created scene can
        // then also be placed as a source inside another one.
        for (const auto& n : creadas) escenas_.insert(n);
    }

    // Phase 3: the items each scene holds now, then one decision per
    // recorded element.
    for (std::size_t s = 0; s < escenas.size(); ++s) leer_items(s, lista_items_[s]);

    // Occurrence of each element: how many before it in its scene show the same source.
    std::vector<std::vector<std::size_t>> ocurrencia(escenas.size());
    for (std::size_t s = 0; s < escenas.size(); ++s) {
        std::map<std::string, std::size_t> vistos;
        // Sources Cam, Logo, Cam get occurrences 0, 0, 1; the count starts again in each scene.
        for (const auto& el : escenas[s].elementos) ocurrencia[s].push_back(vistos[el.fuente]++);
    }

    // Rounds: every element is decided as soon as nothing it depends on is
    // still on its way. Only a source being recreated (CreateInput) makes the
    // later elements showing it wait for the answer, since that answer decides
    // whether they recreate it again or just add an item.
    for (;;) {
        // Say Cam is deleted and two elements show it. Round 1 sends CreateInput for the first and
        // leaves the second waiting; in round 2 Cam exists, so the second only needs an item, or
        // tries CreateInput itself if the first attempt failed. An element waits only if another
        // was decided in the same round, so every round makes progress and the loop ends.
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
                // This round already creates this input, and a second CreateInput with the same
                // name would clash with it.
                if (en_camino.count(f)) {
                    queda = true;
                    continue;
                }
                d.decidida = true;
                // Set only when OBS lacks the input and the snapshot has a record of it.
                const EntradaCompleta* rec = hay_entrada(f) ? nullptr : entrada_del_respaldo(f);
                if (rec) {
                    // A deleted input that the snapshot can rebuild.
                    p.push_back(pedido("CreateInput", {{"sceneName", escena.nombre},
                                                        {"inputName", rec->nombre},
                                                        {"inputKind", rec->tipo},
                                                        {"inputSettings", rec->ajustes}}));
                    // Entry i of `enviados` must describe request i of `p`. That holds because
                    // each push here follows one to `p`, and the filter lists are added only after
                    // all of them.
                    enviados.push_back({s, e, true});
                    en_camino.insert(f);
                } else if (presentes_iniciales(s, f) > ocurrencia[s][e]) {
                    // The scene still holds this item: reuse it. This comes
                    // before adding a nested scene again, so restoring twice
                    // does not pile up copies of it.
                    std::size_t n = 0;
                    // Finds the item with the same occurrence number. With Cam:5, Logo:6, Cam:9 in
                    // the scene, the second recorded Cam (occurrence 1) takes id 9.
                    for (const auto& [fuente, id] : presentes_inicio_[s]) {
                        if (fuente != f) continue;
                        if (n++ == ocurrencia[s][e]) {
                            d.id = id;
                            break;
                        }
                    }
                } else if (hay_escena(f) || hay_entrada(f)) {
                    // The source exists but the scene holds fewer items of it than recorded, so
                    // one is added. This covers inputs and nested scenes alike.
                    p.push_back(pedido("CreateSceneItem", {{"sceneName", escena.nombre}, {"sourceName", f}}));
                    enviados.push_back({s, e, false});
                } else {
                    // No request and no id: `ajustes` reports this step and sends nothing else for
                    // the element.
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
            auto r = co_await canal.lote(std::move(p));
            for (std::size_t i = 0; i < enviados.size(); ++i) {
                const auto& env = enviados[i];
                const std::string& f = escenas[env.s].elementos[env.e].fuente;
                const std::string& escena = escenas[env.s].nombre;
                Decision& d = decisiones_[env.s][env.e];
                // A reused item never gets here, so it keeps no step of its own; only additions
                // are reported.
                d.paso = paso_de_resultado(
                    en(env.crea_entrada ? "Volver a crear " : "Volver a poner ", f, escena), r[i]);
                if (!r[i].ok()) continue;
                // From the next round on, the elements waiting for this input see it as present.
                if (env.crea_entrada) entradas_.insert(f);
                // Both kinds of request answer with the id of the new scene item. It stays empty
                // if the request failed, and the element then gets no settings.
                d.id = leer::entero(r[i].valor(), "sceneItemId");
            }
            // The filter answers follow the creation answers, so they start at enviados.size().
            // They replace what `leer` stored for the input when it did not exist yet.
            for (std::size_t i = 0; i < nuevas.size(); ++i)
                if (hay_entrada(nuevas[i])) filtros_.insert_or_assign(nuevas[i], r[enviados.size() + i]);
        }
        if (!queda) break;
    }
}

// Sends nothing itself: it returns the requests and fills orden_ with one slot per step, in
// reporting order. A slot holds either a finished step or the index of the request whose answer
// will complete it, so the returned list must be sent whole and in order.
std::vector<Pedido> RestauracionCompleta::ajustes() {
    std::vector<Pedido> p;
    orden_.clear();
    auto hecho = [&](PasoRestauracion paso) { orden_.push_back(Hueco{std::move(paso), {}, 0}); };
    auto pide = [&](std::string que, Pedido ped) {
        // p.size() is the index the request is about to get, so the slot has to be recorded before
        // the push.
        orden_.push_back(Hueco{std::nullopt, std::move(que), p.size()});
        p.push_back(std::move(ped));
    };
    // Everything after this depends on the scene list, so its failure is the only step reported.
    if (fallo_escenas_) {
        hecho(*fallo_escenas_);
        return p;
    }
    for (const auto& [_, paso] : escenas_creadas_pasos_) hecho(paso);
    if (fallo_entradas_) hecho(*fallo_entradas_);

    const auto& escenas = completo_.escenas;
    std::vector<std::vector<std::pair<std::string, std::int64_t>>> colocados(escenas.size());
    for (std::size_t s = 0; s < escenas.size(); ++s) {
        const auto& escena = escenas[s];
        if (fallo_items_[s]) hecho(*fallo_items_[s]);
        for (std::size_t e = 0; e < escena.elementos.size(); ++e) {
            const Elemento& el = escena.elementos[e];
            const Decision& d = decisiones_[s][e];
            // The step for adding the item comes before the steps that adjust it.
            if (d.paso) hecho(*d.paso);
            if (!d.id) continue;
            // Only elements that have an item in OBS, still in recorded order; the layer pass
            // below takes positions from this list.
            colocados[s].emplace_back(el.fuente, *d.id);
            Json base = {{"sceneName", escena.nombre}, {"sceneItemId", *d.id}};
            Json t = transformacion_aplicable(el.transformacion);
            if (!t.empty()) {
                Json dt = base;
                dt["sceneItemTransform"] = std::move(t);
                pide(en("Colocar ", el.fuente, escena.nombre), pedido("SetSceneItemTransform", std::move(dt)));
            }
            Json dv = base;
            dv["sceneItemEnabled"] = el.visible;
            pide(en("Visibilidad de ", el.fuente, escena.nombre), pedido("SetSceneItemEnabled", std::move(dv)));
            Json db = base;
            db["sceneItemLocked"] = el.bloqueado;
            pide(en("Bloqueo de ", el.fuente, escena.nombre), pedido("SetSceneItemLocked", std::move(db)));
        }
    }

    // Phase 4: the recorded layer order, from the bottom up.
    for (std::size_t s = 0; s < escenas.size(); ++s) {
        // The index is the position among the placed elements, not the recorded one: of A, B, C
        // with B missing, A gets 0 and C gets 1. Going up from 0, each move leaves the layers
        // already set below it untouched, and items the snapshot does not know end up above.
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
        // Passed over with no step here; if `crear` tried to rebuild it and failed, that step is
        // already in the list.
        if (!hay_entrada(n)) continue;
        // An input rebuilt by `crear` got its settings with CreateInput and does not need them
        // again.
        if (entradas_al_inicio_.count(n)) {
            // overlay false: OBS goes back to the defaults first, so settings
            // added since the snapshot do not survive the restore.
            pide(entre("Ajustes de ", n),
                 pedido("SetInputSettings", {{"inputName", n}, {"inputSettings", ent.ajustes}, {"overlay", false}}));
        }
        // Stays empty when the filter list is missing or failed, and then each recorded filter is
        // sent as a new one.
        std::set<std::string> existentes;
        auto it = filtros_.find(n);
        if (it != filtros_.end() && it->second.ok())
            for (const Json& f : leer::lista(it->second.valor(), "filters"))
                if (auto fn = leer::texto(f, "filterName")) existentes.insert(*fn);
        for (std::size_t k = 0; k < ent.filtros.size(); ++k) {
            const FiltroCompleto& f = ent.filtros[k];
            const std::string de = "«" + f.nombre + "» de «" + n + "»";
            // Filters are matched by name alone. Those that OBS has and the snapshot lacks are not
            // removed.
            if (existentes.count(f.nombre)) {
                pide("Ajustes del filtro " + de,
                     pedido("SetSourceFilterSettings", {{"sourceName", n},
                                                        {"filterName", f.nombre},
                                                        {"filterSettings", f.ajustes},
                                                        {"overlay", false}}));
            } else {
                pide("Filtro " + de, pedido("CreateSourceFilter", {{"sourceName", n},
                                                                    {"filterName", f.nombre},
                                                                    {"filterKind", f.tipo},
                                                                    {"filterSettings", f.ajustes}}));
            }
            // CreateSourceFilter carries no enabled state, so this is needed for new filters as
            // well as existing ones.
            pide("Activación del filtro " + de,
                 pedido("SetSourceFilterEnabled",
                        {{"sourceName", n}, {"filterName", f.nombre}, {"filterEnabled", f.activado}}));
            // `k` rises from 0, so each filter is put behind the ones already placed.
            pide("Orden del filtro " + de,
                 pedido("SetSourceFilterIndex", {{"sourceName", n}, {"filterName", f.nombre}, {"filterIndex", k}}));
        }
        if (ent.audio) {
            const AudioCompleto& a = *ent.audio;
            pide(entre("Volumen de ", n),
                 pedido("SetInputVolume", {{"inputName", n}, {"inputVolumeDb", numero_o_nulo(a.volumenDb)}}));
            pide(entre("Silencio de ", n), pedido("SetInputMute", {{"inputName", n}, {"inputMuted", a.silenciada}}));
            // From here on only what the capture managed to read is sent; an empty value leaves
            // OBS's current one as it is.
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
    return p;
}

// `r` must be the answers to the list that the last call of `ajustes` returned. Steps are
// appended, so what `pasos` already holds stays.
void RestauracionCompleta::anotar(std::span<const Contestado> r, std::vector<PasoRestauracion>& pasos) const {
    for (const auto& h : orden_) {
        if (h.hecho) pasos.push_back(*h.hecho);
        else pasos.push_back(paso_de_resultado(h.que, r[h.indice]));
    }
}

// The four stages must run in this order, each using the state the one before it left. `canal`
// must outlive the task, while the snapshot is moved in and owned by it.
QCoro::Task<std::vector<PasoRestauracion>> RestauracionCompleta::ejecutar(respaldo::Canal& canal, Completo completo) {
    RestauracionCompleta rc(std::move(completo));
    auto r1 = co_await canal.lote(rc.lecturas());
    rc.leer(r1);
    co_await rc.crear(canal);
    auto pedidos = rc.ajustes();
    std::vector<Contestado> r;
    // With no requests `r` stays empty; orden_ then holds only finished steps, so `anotar` never
    // indexes it. That is the case when the scene list could not be read, and the result is that
    // single step.
    if (!pedidos.empty()) r = co_await canal.lote(std::move(pedidos));
    std::vector<PasoRestauracion> pasos;
    rc.anotar(r, pasos);
    co_return pasos;
}

QCoro::Task<std::vector<PasoRestauracion>> restaurar_completo(ClienteObs& cliente, Completo completo) {
    // Kept in this frame until the restore ends, since `ejecutar` holds only a reference to the
    // channel.
    auto canal = respaldo::canal_de(cliente);
    co_return co_await RestauracionCompleta::ejecutar(*canal, std::move(completo));
}

}  // namespace obs::completo
