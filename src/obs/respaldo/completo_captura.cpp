/*
 * Reads the scenes, their items and the inputs of OBS in three batches and assembles them into one
 * Completo. Each lecturas_N builds the requests of a phase from what the previous leer calls
 * stored in escenas_ and entradas_, and the matching leer_N assigns the answers purely by
 * position, so both must walk those lists in the same order. The phases therefore have to run as
 * 1, 2, 3, with resultado last. A failed batch ends the capture with nothing, while most single
 * failures in phases 2 and 3 only leave a default or a gap.
 */
#include "obs/respaldo/completo.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace obs::completo {



namespace {

using leer::datos;

Pedido de_entrada(std::string tipo, const std::string& nombre) { return pedido(std::move(tipo), {{"inputName", nombre}}); }

}  // namespace

// ---- Capture -----------------------------------------------------------------------

std::vector<Pedido> CapturaCompleta::lecturas_1() { return {pedido("GetSceneList"), pedido("GetInputList")}; }

// Both lists are emptied before the check, so a failed read leaves no entries of an earlier one.
// Entries lacking a name, or a kind for inputs, are dropped here, before phase 2 builds its
// requests, so they cannot shift its answers.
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
        if (nombre && tipo) entradas_.push_back({*nombre, *tipo, false, false, {}});
    }
    return true;
}

namespace {
// Per input, in the order the record lists them.
constexpr const char* PEDIDOS_ENTRADA[] = {
    "GetInputSettings",        "GetInputVolume",           "GetInputMute", "GetInputAudioBalance",
    "GetInputAudioSyncOffset", "GetInputAudioMonitorType", "GetInputAudioTracks",
};
// Seven requests plus the filter list make 8 per input. With 2 scenes and 3 inputs phase 2 sends 2
// + 8 * 3 = 26 requests, and the second input's answers start at 2 + 8 = 10. leer_2 picks them by
// fixed offsets 0 to 7, so a change to the table's order or length must be made there too.
constexpr std::size_t POR_ENTRADA = std::size(PEDIDOS_ENTRADA) + 1;  // + GetSourceFilterList
}  // namespace

std::vector<Pedido> CapturaCompleta::lecturas_2() const {
    std::vector<Pedido> p;
    p.reserve(escenas_.size() + POR_ENTRADA * entradas_.size());
    for (const auto& e : escenas_) p.push_back(pedido("GetSceneItemList", {{"sceneName", e.nombre}}));
    // When GetInputSettings or GetInputVolume fails the answers after it are
    // not used; sending them anyway keeps the whole phase in one batch.
    for (const auto& e : entradas_) {
        for (const char* tipo : PEDIDOS_ENTRADA) p.push_back(pedido(tipo, {{"inputName", e.nombre}}));
        p.push_back(pedido("GetSourceFilterList", {{"sourceName", e.nombre}}));
    }
    return p;
}

void CapturaCompleta::leer_2(std::span<const Contestado> r) {
    std::size_t k = 0;
    for (auto& escena : escenas_) {
        // k advances before the failure check, so a scene whose list failed still uses up its
        // answer.
        const Contestado& lista = r[k++];
        escena.items.clear();
        if (!lista.ok()) continue;  // the scene stays, with no elements
        for (const Json& it : leer::lista(lista.valor(), "sceneItems")) {
            auto fuente = leer::texto(it, "sourceName");
            auto id = leer::entero(it, "sceneItemId");
            if (!fuente || !id) continue;
            ItemLeido item;
            item.fuente = *fuente;
            item.id = *id;
            item.visible = leer::booleano(it, "sceneItemEnabled").value_or(true);
            // Left empty when OBS gives no index; resultado then places the item last.
            item.indice = leer::entero_positivo(it, "sceneItemIndex");
            escena.items.push_back(std::move(item));
        }
    }
    for (auto& e : entradas_) {
        const Contestado* a = &r[k];
        // Moved on before the continue below, so an input that could not be read does not shift
        // the ones after it.
        k += POR_ENTRADA;
        // Offset 2 is GetInputMute: an input counts as having sound when that request succeeds. It
        // is set before the settings check because entradas_listadas also reports inputs that were
        // not read.
        e.con_sonido = a[2].ok();
        e.leida = a[0].ok();
        if (!e.leida) continue;
        EntradaCompleta& ent = e.entrada;
        ent.nombre = e.nombre;
        ent.tipo = e.tipo;
        const Json* ajustes = leer::miembro(a[0].valor(), "inputSettings");
        ent.ajustes = ajustes ? *ajustes : Json::object();
        // Without a volume answer the input has no audio part, and a restore sends no audio
        // requests for it.
        ent.audio.reset();
        if (a[1].ok()) {
            AudioCompleto audio;
            audio.volumenDb = leer::numero(a[1].valor(), "inputVolumeDb").value_or(0.0);
            audio.silenciada = leer::booleano(datos(a[2]), "inputMuted").value_or(false);
            // From here on a value that could not be read stays empty instead of taking a default,
            // and the restore skips its request.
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
                lista.emplace_back(leer::entero_positivo(f, "filterIndex").value_or(0), std::move(filtro));
            }
            // A filter without an index counts as 0, and stability keeps ties in the order
            // received: indices 2, none, 0 become none, 0, 2. Only the resulting position is kept,
            // and the restore sends it as the filterIndex.
            std::stable_sort(lista.begin(), lista.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            for (auto& [_, f] : lista) ent.filtros.push_back(std::move(f));
        }
    }
}

std::vector<Pedido> CapturaCompleta::lecturas_3() const {
    std::vector<Pedido> p;
    for (const auto& escena : escenas_) {
        for (const auto& item : escena.items) {
            Json d = {{"sceneName", escena.nombre}, {"sceneItemId", item.id}};
            p.push_back(pedido("GetSceneItemTransform", d));
            p.push_back(pedido("GetSceneItemLocked", std::move(d)));
        }
    }
    return p;
}

// Takes two answers per item, transform then lock, in the order lecturas_3 asked. A failed
// transform becomes an empty object, for which the restore sends no transform request; a failed
// lock reads as unlocked.
void CapturaCompleta::leer_3(std::span<const Contestado> r) {
    std::size_t k = 0;
    for (auto& escena : escenas_) {
        for (auto& item : escena.items) {
            const Contestado& t = r[k++];
            const Contestado& b = r[k++];
            const Json* tr = leer::miembro(datos(t), "sceneItemTransform");
            item.transformacion = tr ? *tr : Json::object();
            item.bloqueado = leer::booleano(datos(b), "sceneItemLocked").value_or(false);
        }
    }
}

Completo CapturaCompleta::resultado() const {
    Completo c;
    for (const auto& escena : escenas_) {
        std::vector<const ItemLeido*> orden;
        for (const auto& item : escena.items) orden.push_back(&item);
        // Layer order, bottom first; items without an index after all others.
        std::stable_sort(orden.begin(), orden.end(), [](const ItemLeido* a, const ItemLeido* b) {
            // Two items without an index compare as equal both ways, which keeps the ordering
            // valid and their read order intact. Indices 2, none, 0 come out as 0, 2, none.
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
    // Inputs whose settings failed are left out, since their entrada was never filled in.
    for (const auto& e : entradas_)
        if (e.leida) c.entradas.push_back(e.entrada);
    return c;
}

std::vector<EntradaListada> CapturaCompleta::entradas_listadas() const {
    std::vector<EntradaListada> v;
    v.reserve(entradas_.size());
    for (const auto& e : entradas_) v.push_back({e.nombre, e.tipo, e.con_sonido});
    return v;
}

QCoro::Task<std::optional<Completo>> capturar_completo(Canal& canal) {
    // A batch that did not come back whole leaves no full part rather than
    // one with its values lost.
    CapturaCompleta cap;
    auto r1 = co_await canal.lote(CapturaCompleta::lecturas_1());
    if (!r1.ok() || !cap.leer_1((*r1)[0], (*r1)[1])) co_return std::nullopt;
    auto r2 = co_await canal.lote(cap.lecturas_2());
    if (!r2.ok()) co_return std::nullopt;
    cap.leer_2(*r2);
    auto p3 = cap.lecturas_3();
    // With no items in any scene there is nothing to ask, so the third batch is skipped and the
    // capture still succeeds.
    if (!p3.empty()) {
        auto r3 = co_await canal.lote(std::move(p3));
        if (!r3.ok()) co_return std::nullopt;
        cap.leer_3(*r3);
    }
    co_return cap.resultado();
}

QCoro::Task<std::optional<Completo>> capturar_completo(ClienteObs& cliente) {
    auto canal = canal_de(cliente);
    // Awaited here rather than handed on, so the local canal outlives the capture that uses it by
    // reference.
    co_return co_await capturar_completo(*canal);
}

// The strings are taken by value so that they live in the coroutine across its suspension; cliente
// is a reference and must outlive the task.
QCoro::Task<std::optional<Json>> pedir_de_entrada(ClienteObs& cliente, std::string tipo, std::string nombre) {
    auto canal = canal_de(cliente);
    auto r = co_await canal->una(de_entrada(std::move(tipo), nombre));
    if (!r.ok()) co_return std::nullopt;
    co_return std::move(r).valor();
}

}  // namespace obs::completo
