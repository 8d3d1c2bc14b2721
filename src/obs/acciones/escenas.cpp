#include "obs/acciones/escenas.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <tuple>
#include <utility>

#include "obs/lectura.hpp"
#include "obs/leer.hpp"

namespace obs::acciones {

namespace {

using namespace std::chrono_literals;

std::string nombres_de(const obs::respaldo::Instantanea& i) {
    std::string s;
    for (const auto& e : i.escenas) s += (s.empty() ? "" : ", ") + e.nombre;
    return s;
}

bool tiene_escena(const obs::respaldo::Instantanea& i, const std::string& escena) {
    for (const auto& e : i.escenas)
        if (e.nombre == escena) return true;
    return false;
}

lib::Falla<ErrorObs> escena_desconocida(const obs::respaldo::Instantanea& i, const std::string& escena) {
    return error_obs(TipoErrorObs::Rechazada, "En OBS no hay ninguna escena que se llame «" + escena +
                                                  "». Las que hay: " + nombres_de(i));
}

const FuenteLeida* item_con_id(const std::vector<FuenteLeida>& items, std::int64_t id) {
    for (const auto& i : items)
        if (i.id == id) return &i;
    return nullptr;
}

const char* visible_texto(bool v) { return v ? "visible" : "oculta"; }

}  // namespace

std::string ya_al_aire(std::string_view escena) {
    return "«" + std::string(escena) + "» ya estaba al aire: no he cambiado nada.";
}

QCoro::Task<ResultadoRecibo> cambiar_escena(Canal& canal, std::filesystem::path carpeta, std::string escena,
                                            std::uint64_t cuando) {
    auto respaldo = co_await respaldar_antes(canal, carpeta, cuando);
    if (!respaldo.ok()) co_return lib::falla(respaldo.error());
    if (!tiene_escena(respaldo->instantanea, escena)) co_return escena_desconocida(respaldo->instantanea, escena);
    if (respaldo->instantanea.escenaActual == escena) co_return error_obs(TipoErrorObs::Rechazada, ya_al_aire(escena));
    // The change and its read-back in one serial batch.
    std::vector<Pedido> lote_1 = {pedido("SetCurrentProgramScene", {{"sceneName", escena}}), pedido("GetSceneList")};
    auto r = co_await lote_por_pedido(canal, std::move(lote_1));
    if (!r[0].ok()) co_return lib::falla(r[0].error());
    if (!r[1].ok()) co_return lib::falla(r[1].error());
    const std::string actual = lectura::leer_escenas(*r[1]).actual;
    co_return recibo("obs.cambiar_escena", "Escena al aire", respaldo->instantanea.escenaActual, actual,
                     actual == escena, respaldo->archivo, true, cuando);
}

QCoro::Task<ResultadoRecibo> ver_fuente(Canal& canal, std::filesystem::path carpeta, std::optional<std::string> escena,
                                        std::string fuente, bool visible, std::uint64_t cuando) {
    auto respaldo = co_await respaldar_antes(canal, carpeta, cuando);
    if (!respaldo.ok()) co_return lib::falla(respaldo.error());
    auto item_o = co_await item_objetivo(canal, respaldo->instantanea, escena, fuente);
    if (!item_o.ok()) co_return lib::falla(item_o.error());
    const std::string nombre_escena = item_o->escena;
    const std::int64_t id = item_o->id;
    const nlohmann::json lista = {{"sceneName", nombre_escena}};
    // OBS lists a group's items by the group's name, with a request of their own.
    const char* listar = item_o->grupo_en ? "GetGroupSceneItemList" : "GetSceneItemList";
    std::vector<Pedido> lote_2 = {pedido(listar, lista),
                                  pedido("SetSceneItemEnabled", {{"sceneName", nombre_escena},
                                                                 {"sceneItemId", id},
                                                                 {"sceneItemEnabled", visible}}),
                                  pedido(listar, lista)};
    auto r = co_await lote_hasta_fallo_por_pedido(canal, std::move(lote_2));
    for (const auto& x : r)
        if (!x.ok()) co_return lib::falla(x.error());
    // The lists stay while their items are read.
    const auto fuentes_antes = lectura::leer_fuentes(*r[0]);
    const auto fuentes_despues = lectura::leer_fuentes(*r[2]);
    const auto* antes_item = item_con_id(fuentes_antes, id);
    const bool antes = antes_item ? antes_item->visible : !visible;
    const auto* despues_item = item_con_id(fuentes_despues, id);
    const bool despues = despues_item ? despues_item->visible : antes;
    // Already so: nothing changed, and a receipt would claim a change.
    if (antes_item && despues_item && antes == visible && despues == visible)
        co_return error_obs(TipoErrorObs::Rechazada, "«" + fuente + "» ya estaba " + visible_texto(visible) + " en «" +
                                                         nombre_escena + "»: no he cambiado nada.");
    co_return recibo("obs.ver_fuente", fuente + " en «" + nombre_escena + "»", visible_texto(antes),
                     visible_texto(despues), despues == visible, respaldo->archivo, true, cuando);
}

std::optional<std::pair<double, double>> punto_de_posicion(std::string_view posicion, double W, double H, double w,
                                                           double h, int alineacion) {
    const double m = 40.0 * W / 1920.0;
    double x = 0, y = 0;
    if (posicion == "centro") x = (W - w) / 2, y = (H - h) / 2;
    else if (posicion == "arriba") x = (W - w) / 2, y = m;
    else if (posicion == "abajo") x = (W - w) / 2, y = H - h - m;
    else if (posicion == "izquierda") x = m, y = (H - h) / 2;
    else if (posicion == "derecha") x = W - w - m, y = (H - h) / 2;
    else if (posicion == "arriba_izquierda") x = m, y = m;
    else if (posicion == "arriba_derecha") x = W - w - m, y = m;
    else if (posicion == "abajo_izquierda") x = m, y = H - h - m;
    else if (posicion == "abajo_derecha") x = W - w - m, y = H - h - m;
    else return std::nullopt;
    // OBS places the item's alignment point, not its top-left corner.
    const double fx = (alineacion & 1) ? 0 : (alineacion & 2) ? 1 : 0.5;
    const double fy = (alineacion & 4) ? 0 : (alineacion & 8) ? 1 : 0.5;
    return std::pair{std::max(0.0, x) + fx * w, std::max(0.0, y) + fy * h};
}

namespace {

// Where a group's own frame sits on the canvas: a point (x, y) inside the
// group is at (x0 + ex * x, y0 + ey * y) on the canvas.
struct MarcoGrupo {
    double x0 = 0, y0 = 0, ex = 1, ey = 1;
    std::pair<double, double> al_lienzo(std::pair<double, double> p) const { return {x0 + ex * p.first, y0 + ey * p.second}; }
    std::pair<double, double> al_grupo(std::pair<double, double> p) const {
        return {(p.first - x0) / ex, (p.second - y0) / ey};
    }
};

// The frame of a group from its transform in the scene that holds it.
// Nothing when the conversion would not be sound (a rotated group, a scale of
// zero, a group drawn inside a bounding box, a cropped group). A crop cuts
// the group's picture at a fixed distance from its frame's corner, which
// OBS's refit moves whenever an item moves: a place asked for could land in
// the part cut away, and the read-back, through the same frame, would not
// see it.
std::optional<MarcoGrupo> marco_de(const nlohmann::json& respuesta) {
    const nlohmann::json* tr = leer::miembro(respuesta, "sceneItemTransform");
    const nlohmann::json& o = tr ? *tr : respuesta;
    const double giro = leer::numero(o, "rotation").value_or(0);
    const double ex = leer::numero(o, "scaleX").value_or(1), ey = leer::numero(o, "scaleY").value_or(1);
    const bool con_caja = leer::texto(o, "boundsType").value_or("OBS_BOUNDS_NONE") != "OBS_BOUNDS_NONE";
    bool recortado = false;
    for (const char* lado : {"cropLeft", "cropTop", "cropRight", "cropBottom"})
        recortado |= leer::numero(o, lado).value_or(0) != 0;
    if (std::abs(giro) > 1e-6 || con_caja || recortado || !std::isfinite(ex) || !std::isfinite(ey) ||
        std::abs(ex) < 1e-6 || std::abs(ey) < 1e-6)
        return std::nullopt;
    // OBS places the group's alignment point; its frame starts at its corner.
    const int alineacion = static_cast<int>(leer::numero(o, "alignment").value_or(5));
    const double fx = (alineacion & 1) ? 0 : (alineacion & 2) ? 1 : 0.5;
    const double fy = (alineacion & 4) ? 0 : (alineacion & 8) ? 1 : 0.5;
    const double w = leer::numero(o, "sourceWidth").value_or(0) * ex, h = leer::numero(o, "sourceHeight").value_or(0) * ey;
    return MarcoGrupo{leer::numero(o, "positionX").value_or(0) - fx * w, leer::numero(o, "positionY").value_or(0) - fy * h,
                      ex, ey};
}

// How a request names group `grupo` as an item of `escena`; nothing when OBS
// did not answer.
QCoro::Task<std::optional<nlohmann::json>> grupo_como_item(Canal& canal, const std::string& escena,
                                                           const std::string& grupo) {
    const nlohmann::json cual = {{"sceneName", escena}, {"sourceName", grupo}};
    auto id = co_await canal.una(pedido("GetSceneItemId", cual));
    const auto n = id.ok() ? leer::numero(*id, "sceneItemId") : std::nullopt;
    if (!n) co_return std::nullopt;
    nlohmann::json item = {{"sceneName", escena}, {"sceneItemId", static_cast<std::int64_t>(*n)}};
    co_return item;
}

// An item inside a group, read with the group's frame: where it is in that
// frame and on the canvas.
struct LeidoEnGrupo {
    MarcoGrupo marco;
    std::pair<double, double> propio;
    std::pair<double, double> en_lienzo() const { return marco.al_lienzo(propio); }
};

// `item`, inside the group that `grupo` names as an item of its scene, read
// with that group's frame. OBS refits a group around its items on a video
// frame of its own, moving the group one way and its items the other: a group
// read on one side of that frame and its item on the other would put the item
// somewhere it never was. So the group is read just before and just after its
// item in one serial batch, and the reading counts only when both agree.
// Nothing when OBS did not answer, never read the same twice, or the frame is
// not sound (see marco_de).
QCoro::Task<std::optional<LeidoEnGrupo>> leer_en_grupo(Canal& canal, const nlohmann::json& grupo,
                                                       const nlohmann::json& item) {
    for (int intento = 0; intento < 20; ++intento) {
        std::vector<Pedido> lectura = {pedido("GetSceneItemTransform", grupo), pedido("GetSceneItemTransform", item),
                                       pedido("GetSceneItemTransform", grupo)};
        auto r = co_await lote_por_pedido(canal, std::move(lectura));
        for (const auto& c : r)
            if (!c.ok()) co_return std::nullopt;
        if (*r[0] != *r[2]) continue;
        const auto marco = marco_de(*r[0]);
        if (!marco) co_return std::nullopt;
        co_return LeidoEnGrupo{*marco, posicion_de(*r[1])};
    }
    co_return std::nullopt;
}

QCoro::Task<ResultadoRecibo> mover(Canal& canal, std::filesystem::path carpeta, std::optional<std::string> escena,
                                   std::string fuente, std::optional<std::pair<double, double>> punto,
                                   std::string posicion, std::uint64_t cuando) {
    auto respaldo = co_await respaldar_antes(canal, carpeta, cuando);
    if (!respaldo.ok()) co_return lib::falla(respaldo.error());
    auto item_o = co_await item_objetivo(canal, respaldo->instantanea, escena, fuente);
    if (!item_o.ok()) co_return lib::falla(item_o.error());
    const std::string nombre_escena = item_o->escena;
    const std::int64_t id = item_o->id;
    const nlohmann::json item = {{"sceneName", nombre_escena}, {"sceneItemId", id}};
    // A group's item is placed in the group's own frame (OBS addresses it by
    // the group's name): the canvas place asked for is brought into it.
    std::optional<nlohmann::json> grupo;
    std::optional<LeidoEnGrupo> antes_en_grupo;
    if (item_o->grupo_en) {
        grupo = co_await grupo_como_item(canal, *item_o->grupo_en, nombre_escena);
        if (grupo) antes_en_grupo = co_await leer_en_grupo(canal, *grupo, item);
        if (!antes_en_grupo)
            co_return error_obs(TipoErrorObs::Rechazada,
                                "«" + fuente + "» está dentro del grupo «" + nombre_escena + "» de «" +
                                    *item_o->grupo_en +
                                    "», y ese grupo está girado, recortado, encajado en un marco o aplastado: no sé llevar ahí "
                                    "un sitio del lienzo sin equivocarme. Puedo mover el grupo entero, u ocultarlo o "
                                    "mostrarlo.");
    }
    const std::optional<MarcoGrupo> marco =
        antes_en_grupo ? std::optional<MarcoGrupo>(antes_en_grupo->marco) : std::nullopt;
    if (!punto) {
        // A place in words: the size OBS shows the source at, on the canvas
        // of the snapshot just taken.
        auto t = co_await canal.una(pedido("GetSceneItemTransform", item));
        if (!t.ok()) co_return lib::falla(t.error());
        const nlohmann::json* tr = leer::miembro(*t, "sceneItemTransform");
        const nlohmann::json& o = tr ? *tr : *t;
        const auto& v = respaldo->instantanea.video;
        const double W = v.anchoBase > 0 ? static_cast<double>(v.anchoBase) : 1920.0;
        const double H = v.altoBase > 0 ? static_cast<double>(v.altoBase) : 1080.0;
        const bool con_caja = leer::texto(o, "boundsType").value_or("OBS_BOUNDS_NONE") != "OBS_BOUNDS_NONE";
        const double w = leer::numero(o, con_caja ? "boundsWidth" : "width").value_or(0);
        const double h = leer::numero(o, con_caja ? "boundsHeight" : "height").value_or(0);
        const int alineacion = static_cast<int>(leer::numero(o, "alignment").value_or(5));
        const double ex = marco ? std::abs(marco->ex) : 1.0, ey = marco ? std::abs(marco->ey) : 1.0;
        punto = punto_de_posicion(posicion, W, H, std::abs(w) * ex, std::abs(h) * ey, alineacion);
        if (!punto)
            co_return error_obs(TipoErrorObs::Rechazada,
                                "No sé a qué sitio del lienzo es «" + posicion + "»: elige uno de la lista.");
    }
    const double x = punto->first, y = punto->second;
    const auto [lx, ly] = marco ? marco->al_grupo({x, y}) : std::pair{x, y};
    nlohmann::json cambio = item;
    cambio["sceneItemTransform"] = {{"positionX", numero_o_nulo(lx)}, {"positionY", numero_o_nulo(ly)}};
    std::vector<Pedido> lote_3 = {pedido("GetSceneItemTransform", item), pedido("SetSceneItemTransform", cambio),
                                  pedido("GetSceneItemTransform", item)};
    auto r = co_await lote_hasta_fallo_por_pedido(canal, std::move(lote_3));
    for (const auto& c : r)
        if (!c.ok()) co_return lib::falla(c.error());
    auto [ax, ay] = posicion_de(*r[0]);
    auto [dx, dy] = posicion_de(*r[2]);
    // On the canvas, as asked, whenever OBS refits the group around its items.
    bool leido = true;
    if (antes_en_grupo) {
        std::tie(ax, ay) = antes_en_grupo->en_lienzo();
        const auto despues = co_await leer_en_grupo(canal, *grupo, item);
        leido = despues.has_value();
        std::tie(dx, dy) = despues ? despues->en_lienzo() : marco->al_lienzo({dx, dy});
    }
    const bool verificado = leido && std::round(dx) == std::round(x) && std::round(dy) == std::round(y);
    co_return recibo("obs.mover_fuente", "Posición de " + fuente, redondeado(ax) + ", " + redondeado(ay),
                     redondeado(dx) + ", " + redondeado(dy), verificado, respaldo->archivo, true, cuando);
}

}  // namespace

QCoro::Task<ResultadoRecibo> mover_fuente(Canal& canal, std::filesystem::path carpeta,
                                          std::optional<std::string> escena, std::string fuente, double x, double y,
                                          std::uint64_t cuando) {
    co_return co_await mover(canal, std::move(carpeta), std::move(escena), std::move(fuente), std::pair{x, y}, {},
                             cuando);
}

QCoro::Task<ResultadoRecibo> mover_fuente_a(Canal& canal, std::filesystem::path carpeta,
                                            std::optional<std::string> escena, std::string fuente,
                                            std::string posicion, std::uint64_t cuando) {
    co_return co_await mover(canal, std::move(carpeta), std::move(escena), std::move(fuente), std::nullopt,
                             std::move(posicion), cuando);
}

QCoro::Task<ResultadoRecibo> borrar_fuente(Canal& canal, std::filesystem::path carpeta,
                                           std::optional<std::string> escena, std::string fuente, bool confirmado,
                                           std::uint64_t cuando) {
    auto respaldo = co_await respaldar_antes(canal, carpeta, cuando);
    if (!respaldo.ok()) co_return lib::falla(respaldo.error());
    auto item_o = co_await item_objetivo(canal, respaldo->instantanea, escena, fuente);
    if (!item_o.ok()) co_return lib::falla(item_o.error());
    // A restore never puts an item back into a group: the removal could not be undone.
    if (item_o->grupo_en) co_return dentro_de_grupo(*item_o, fuente, "quita");
    const std::string nombre_escena = item_o->escena;
    const std::int64_t id = item_o->id;
    // Whether the stream is live and, for when it is, the scene on air: one
    // batch; the scene list only counts (and only fails the call) when live.
    std::vector<Pedido> lote_vivo = {pedido("GetStreamStatus"), pedido("GetSceneList")};
    auto estado = co_await lote_por_pedido(canal, std::move(lote_vivo));
    if (!estado[0].ok()) co_return lib::falla(estado[0].error());
    if (leer::booleano(*estado[0], "outputActive").value_or(false)) {
        const Contestado& lista = estado[1];
        if (!lista.ok()) co_return lib::falla(lista.error());
        if (lectura::leer_escenas(*lista).actual == nombre_escena && !confirmado)
            co_return error_obs(TipoErrorObs::Confirmar,
                                "Estás EN DIRECTO y «" + nombre_escena + "» está al aire. Quitar «" + fuente +
                                    "» ahora se ve en tu emisión al momento. Si aun así quieres hacerlo, "
                                    "confírmalo y david lo hace.");
    }
    std::vector<Pedido> lote_4 = {pedido("RemoveSceneItem", {{"sceneName", nombre_escena}, {"sceneItemId", id}}),
                                  pedido("GetSceneItemList", {{"sceneName", nombre_escena}})};
    auto r = co_await lote_por_pedido(canal, std::move(lote_4));
    for (const auto& c : r)
        if (!c.ok()) co_return lib::falla(c.error());
    bool quitada = true;
    for (const auto& i : lectura::leer_fuentes(*r[1])) quitada = quitada && i.nombre != fuente;
    co_return recibo("obs.borrar_fuente", "Quitar «" + fuente + "» de «" + nombre_escena + "»",
                     "en «" + nombre_escena + "»", (quitada ? "quitada" : "sigue en la escena"), quitada,
                     respaldo->archivo, true, cuando);
}

QCoro::Task<ResultadoRecibo> borrar_escena(Canal& canal, std::filesystem::path carpeta, std::string escena,
                                           bool confirmado, std::uint64_t cuando) {
    auto respaldo = co_await respaldar_antes(canal, carpeta, cuando);
    if (!respaldo.ok()) co_return lib::falla(respaldo.error());
    const auto& foto = respaldo->instantanea;
    if (!tiene_escena(foto, escena)) co_return escena_desconocida(foto, escena);
    if (foto.escenas.size() == 1)
        co_return error_obs(TipoErrorObs::Rechazada, "«" + escena +
                                                         "» es la única escena que tienes y OBS necesita al menos "
                                                         "una. Crea otra antes de borrar esta.");
    const bool al_aire = escena == foto.escenaActual;
    if (al_aire) {
        auto vivo = co_await estado_emision(canal);
        if (!vivo.ok()) co_return lib::falla(vivo.error());
        if (*vivo)
            co_return error_obs(TipoErrorObs::Rechazada,
                                "«" + escena +
                                    "» está al aire y estás EN DIRECTO. Cambia de escena antes: david no borra la "
                                    "escena que está saliendo.");
        if (!confirmado)
            co_return error_obs(TipoErrorObs::Confirmar,
                                "«" + escena +
                                    "» es la que está al aire: al borrarla, la pantalla se queda sin nada hasta que "
                                    "cambies de escena. Si aun así quieres hacerlo, confírmalo y david lo hace.");
    }
    // The look at the list waits for OBS's word that it changed (see
    // esperar_lista_de_escenas); OBS also lets the scene go on a later frame,
    // and only a scene OBS no longer knows is told as deleted.
    const auto desde = canal.marca_eventos();
    Pedido quitar = pedido("RemoveScene", {{"sceneName", escena}});
    auto quitada = co_await canal.una(std::move(quitar));
    if (!quitada.ok()) co_return lib::falla(quitada.error());
    (void)co_await esperar_lista_de_escenas(canal, desde);
    std::vector<Ida> ida{{escena, ""}};
    const auto quedan = co_await esperar_que_suelte(canal, std::move(ida));
    auto lista = co_await canal.una(pedido("GetSceneList"));
    bool listada = false;
    if (lista.ok())
        for (const auto& e : lectura::leer_escenas(*lista).escenas)
            if (e.nombre == escena) listada = true;
    const bool borrada = lista.ok() && !listada && quedan.empty();
    std::string despues = "borrada";
    if (!lista.ok())
        despues = "no pude leer las escenas de OBS para comprobarlo";
    else if (listada)
        despues = "sigue en la colección";
    else if (!quedan.empty())
        despues = sin_soltar(quedan);
    co_return recibo("obs.borrar_escena", "Borrar la escena «" + escena + "»", (al_aire ? "al aire" : "en la colección"),
                     despues, borrada, respaldo->archivo, true, cuando);
}

}  // namespace obs::acciones
