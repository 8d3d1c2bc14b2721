// The capture of a snapshot. It sends the reads of the simple part and of the
// full part together, in three batches: the lists, then what hangs off each
// scene and input, then what hangs off each item. A batch that did not come
// back whole (the connection broke while it was on its way) fails the
// capture with the link's text: read as a row of failed requests it would
// give a snapshot with every position, transform and lock lost, and
// restoring that one later would unlock and misplace every item.

#include <algorithm>
#include <cstdint>
#include <map>

#include "obs/respaldo/completo.hpp"
#include "obs/respaldo/captura.hpp"
#include "obs/canal.hpp"

namespace obs::respaldo {


namespace {

using leer::datos;

// The scene list as the scene reader gives it: highest index first, the
// scene on air by name.
struct Escenas {
    std::string actual;
    std::vector<std::string> nombres;
};

Escenas leer_escenas(const Json& r) {
    Escenas e;
    e.actual = leer::texto(r, "currentProgramSceneName").value_or("");
    std::vector<std::pair<std::uint32_t, std::string>> lista;
    for (const Json& s : leer::lista(r, "scenes")) {
        auto nombre = leer::texto(s, "sceneName");
        if (!nombre) continue;
        auto indice = static_cast<std::uint32_t>(leer::entero_positivo(s, "sceneIndex").value_or(0));
        lista.emplace_back(indice, *nombre);
    }
    std::stable_sort(lista.begin(), lista.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (auto& [_, n] : lista) e.nombres.push_back(std::move(n));
    return e;
}

// A scene's items as the item reader gives them: highest id first.
std::vector<FuenteGuardada> leer_fuentes(const Json& r) {
    std::vector<FuenteGuardada> f;
    for (const Json& it : leer::lista(r, "sceneItems")) {
        auto nombre = leer::texto(it, "sourceName");
        if (!nombre) continue;
        FuenteGuardada fg;
        fg.nombre = *nombre;
        fg.id = leer::entero(it, "sceneItemId").value_or(-1);
        fg.visible = leer::booleano(it, "sceneItemEnabled").value_or(true);
        f.push_back(std::move(fg));
    }
    std::stable_sort(f.begin(), f.end(), [](const auto& a, const auto& b) { return a.id > b.id; });
    return f;
}

// The groups among a scene's items, added to `grupos` once each.
void anotar_grupos(const Json& r, std::vector<std::string>& grupos) {
    for (const Json& it : leer::lista(r, "sceneItems")) {
        auto nombre = leer::texto(it, "sourceName");
        if (!nombre || !leer::booleano(it, "isGroup").value_or(false)) continue;
        if (std::find(grupos.begin(), grupos.end(), *nombre) == grupos.end()) grupos.push_back(*nombre);
    }
}

// What batch 4 read of one group item: its transform and its lock.
using LeidoDeItem = std::map<std::int64_t, std::pair<Json, bool>>;

// A group's items for the full part: in layer order, bottom first, items
// without an index after all others.
EscenaCompleta grupo_completo(const std::string& nombre, const Json& lista, const LeidoDeItem& leidos) {
    std::vector<std::pair<std::uint64_t, Elemento>> items;
    for (const Json& it : leer::lista(lista, "sceneItems")) {
        auto fuente = leer::texto(it, "sourceName");
        auto id = leer::entero(it, "sceneItemId");
        if (!fuente || !id) continue;
        Elemento e{*fuente, Json::object(), leer::booleano(it, "sceneItemEnabled").value_or(true), false};
        if (const auto l = leidos.find(*id); l != leidos.end()) {
            e.transformacion = l->second.first;
            e.bloqueado = l->second.second;
        }
        items.emplace_back(leer::entero_positivo(it, "sceneItemIndex").value_or(UINT64_MAX), std::move(e));
    }
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    EscenaCompleta g;
    g.nombre = nombre;
    for (auto& [_, e] : items) g.elementos.push_back(std::move(e));
    return g;
}

}  // namespace

Video leer_video(const Json& r) {
    auto u = [&](const char* k) { return leer::entero_positivo(r, k).value_or(0); };
    return Video{u("baseWidth"), u("baseHeight"), u("outputWidth"), u("outputHeight"), u("fpsNumerator"),
                 u("fpsDenominator")};
}

QCoro::Task<obs::ResultadoObs<Instantanea>> capturar(Canal& canal, std::uint64_t cuando, Leido* leido) {
    Instantanea inst;
    inst.version = VERSION_FORMATO;
    inst.cuando = cuando;
    inst.versionObs = canal.version_obs();
    inst.cobertura = cobertura_fija();

    // 1: the lists, the video settings and the output mode.
    std::vector<Pedido> p1 = {pedido("GetSceneList"), pedido("GetVideoSettings"), pedido_parametro("Output", "Mode")};
    for (auto& x : completo::CapturaCompleta::lecturas_1()) p1.push_back(std::move(x));
    auto lote1 = co_await canal.lote(std::move(p1));
    if (!lote1.ok()) co_return lib::falla(lote1.error());
    const std::vector<Contestado>& r1 = *lote1;
    if (!r1[0].ok()) co_return lib::falla(r1[0].error());
    Escenas escenas = leer_escenas(r1[0].valor());
    inst.escenaActual = escenas.actual;
    const bool video_ok = r1[1].ok();
    if (video_ok) inst.video = leer_video(r1[1].valor());
    const bool sencillo = leer::texto(datos(r1[2]), "parameterValue") == std::optional<std::string>("Simple");
    completo::CapturaCompleta cap;
    const bool con_completo = video_ok && cap.leer_1(r1[3], r1[4]);

    // 2: every scene's items, the bitrate, and the full part's per-scene and
    // per-input reads. When the video settings failed only the item lists
    // still matter: one of their errors would come first.
    std::vector<Pedido> p2;
    for (const auto& n : escenas.nombres) p2.push_back(pedido("GetSceneItemList", {{"sceneName", n}}));
    const std::size_t pos_bitrate = p2.size();
    if (video_ok && sencillo) p2.push_back(pedido_parametro("SimpleOutput", "VBitrate"));
    const std::size_t pos_completo = p2.size();
    if (con_completo)
        for (auto& x : cap.lecturas_2()) p2.push_back(std::move(x));
    std::vector<Contestado> r2;
    if (!p2.empty()) {
        auto lote2 = co_await canal.lote(std::move(p2));
        if (!lote2.ok()) co_return lib::falla(lote2.error());
        r2 = std::move(lote2).valor();
    }
    std::vector<std::string> grupos;
    for (std::size_t i = 0; i < escenas.nombres.size(); ++i) {
        if (!r2[i].ok()) co_return lib::falla(r2[i].error());
        inst.escenas.push_back(EscenaGuardada{escenas.nombres[i], leer_fuentes(r2[i].valor())});
        anotar_grupos(r2[i].valor(), grupos);
    }
    if (!video_ok) co_return lib::falla(r1[1].error());
    if (sencillo) {
        if (auto kbps = leer::texto(datos(r2[pos_bitrate]), "parameterValue"))
            inst.perfil.push_back(ParametroPerfil{"SimpleOutput", "VBitrate", *kbps});
    }
    if (con_completo) cap.leer_2(std::span<const Contestado>(r2).subspan(pos_completo));
    if (leido) leido->entradas = con_completo ? std::optional(cap.entradas_listadas()) : std::nullopt;

    // 3: every item's position (simple part), transform and lock (full part).
    std::vector<Pedido> p3;
    for (const auto& e : inst.escenas)
        for (const auto& f : e.fuentes)
            p3.push_back(pedido("GetSceneItemTransform", {{"sceneName", e.nombre}, {"sceneItemId", f.id}}));
    const std::size_t pos_completo3 = p3.size();
    if (con_completo)
        for (auto& x : cap.lecturas_3()) p3.push_back(std::move(x));
    // A group's items are read by the group's name (OBS refuses a group as a
    // scene); only a collection with groups sends these.
    const std::size_t pos_grupos = p3.size();
    for (const auto& g : grupos) p3.push_back(pedido("GetGroupSceneItemList", {{"sceneName", g}}));
    std::vector<Contestado> r3;
    if (!p3.empty()) {
        auto lote3 = co_await canal.lote(std::move(p3));
        if (!lote3.ok()) co_return lib::falla(lote3.error());
        r3 = std::move(lote3).valor();
    }
    std::size_t k = 0;
    for (auto& e : inst.escenas) {
        for (auto& f : e.fuentes) {
            const Contestado& t = r3[k++];
            if (!t.ok()) continue;
            const Json* tr = leer::miembro(t.valor(), "sceneItemTransform");
            const Json& transformacion = tr ? *tr : t.valor();
            auto x = leer::numero(transformacion, "positionX");
            auto y = leer::numero(transformacion, "positionY");
            if (x && y) f.posicion = std::array<double, 2>{*x, *y};
        }
    }
    if (con_completo) {
        cap.leer_3(std::span<const Contestado>(r3).subspan(pos_completo3));
        inst.completo = cap.resultado();
    }

    // 4, only with groups: where each of their items is, and its lock. A
    // group that could not be listed is left out, as an input that could not
    // be read is: the restore then leaves its items as they are.
    std::vector<const Json*> listas;
    for (std::size_t g = 0; g < grupos.size(); ++g) {
        const Contestado& lista = r3[pos_grupos + g];
        if (!lista.ok()) continue;
        inst.grupos.push_back(EscenaGuardada{grupos[g], leer_fuentes(lista.valor())});
        listas.push_back(&lista.valor());
    }
    std::vector<Pedido> p4;
    for (const auto& g : inst.grupos)
        for (const auto& f : g.fuentes) {
            Json d = {{"sceneName", g.nombre}, {"sceneItemId", f.id}};
            p4.push_back(pedido("GetSceneItemTransform", d));
            if (inst.completo) p4.push_back(pedido("GetSceneItemLocked", std::move(d)));
        }
    if (p4.empty()) co_return inst;
    auto lote4 = co_await canal.lote(std::move(p4));
    if (!lote4.ok()) co_return lib::falla(lote4.error());
    const std::vector<Contestado>& r4 = *lote4;
    std::size_t j = 0;
    for (std::size_t g = 0; g < inst.grupos.size(); ++g) {
        LeidoDeItem leidos;
        for (auto& f : inst.grupos[g].fuentes) {
            const Json* tr = leer::miembro(datos(r4[j++]), "sceneItemTransform");
            const Json transformacion = tr ? *tr : Json::object();
            const bool bloqueado = inst.completo && leer::booleano(datos(r4[j++]), "sceneItemLocked").value_or(false);
            auto x = leer::numero(transformacion, "positionX");
            auto y = leer::numero(transformacion, "positionY");
            if (x && y) f.posicion = std::array<double, 2>{*x, *y};
            leidos[f.id] = {transformacion, bloqueado};
        }
        if (inst.completo) inst.completo->grupos.push_back(grupo_completo(inst.grupos[g].nombre, *listas[g], leidos));
    }
    co_return inst;
}

QCoro::Task<obs::ResultadoObs<Instantanea>> capturar(ClienteObs& cliente, std::uint64_t cuando) {
    auto canal = canal_de(cliente);
    co_return co_await capturar(*canal, cuando);
}

QCoro::Task<std::optional<std::string>> parametro_perfil(ClienteObs& cliente, std::string categoria,
                                                         std::string nombre) {
    auto canal = canal_de(cliente);
    auto r = co_await canal->una(pedido_parametro(categoria.c_str(), nombre.c_str()));
    co_return leer::texto(datos(r), "parameterValue");
}

}  // namespace obs::respaldo
