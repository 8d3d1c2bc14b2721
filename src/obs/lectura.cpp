/*
 * Asks OBS for its scenes, one scene's items and its health figures, turns the JSON answers into
 * plain structs and renders those as ordered JSON. Each coroutine sends its request, gives up at
 * the first error, and otherwise hands the answer to the matching leer_ function, which has no
 * failure result and fills in defaults instead. The escribir_ functions work from the structs
 * alone. Nothing is kept between calls, but a task holds `cliente` by reference while it waits, so
 * the client has to outlive it.
 */
#include "obs/lectura.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "obs/leer.hpp"
#include "obs/peticion.hpp"

namespace obs::lectura {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

using leer::miembro;

// These wrappers make a missing member and a mistyped one look the same. Where the difference from
// a real value matters (names, sceneItemId, whether memory came as a fraction), the readers below
// go to `leer` directly.
std::string texto(const json& j, const char* clave) { return leer::texto(j, clave).value_or(""); }
bool booleano(const json& j, const char* clave, bool defecto = false) { return leer::booleano(j, clave).value_or(defecto); }
// Whole numbers >= 0 only (a JSON integer token); anything else is 0.
std::uint64_t contador(const json& j, const char* clave) { return leer::entero_positivo(j, clave).value_or(0); }
double flotante(const json& j, const char* clave) { return leer::numero(j, clave).value_or(0.0); }

}  // namespace

// With two decimals, 59.94006 becomes 5994.006, then 5994, then 59.94.
double redondear(double x, int decimales) {
    const double f = std::pow(10.0, decimales);
    return std::round(x * f) / f;
}

ListaEscenas leer_escenas(const json& r) {
    ListaEscenas lista;
    // Read before the loop because each scene's `actual` flag is a comparison with this name. It
    // also survives the early return when there is no scene array.
    lista.actual = texto(r, "currentProgramSceneName");
    const json* escenas = miembro(r, "scenes");
    if (!escenas || !escenas->is_array()) return lista;
    for (const json& e : *escenas) {
        const json* nombre = miembro(e, "sceneName");
        if (!nombre || !nombre->is_string()) continue;
        EscenaLeida l;
        l.nombre = nombre->get<std::string>();
        l.actual = l.nombre == lista.actual;
        l.indice = static_cast<std::uint32_t>(leer::entero_positivo(e, "sceneIndex").value_or(0));  // its low 32 bits
        lista.escenas.push_back(std::move(l));
    }
    // A missing, negative or fractional sceneIndex was read as 0, so such scenes sink to the end;
    // the stable sort is what keeps equal indices in the order they arrived.
    std::stable_sort(lista.escenas.begin(), lista.escenas.end(),
                     [](const EscenaLeida& a, const EscenaLeida& b) { return a.indice > b.indice; });
    return lista;
}

std::vector<FuenteLeida> leer_fuentes(const json& r) {
    std::vector<FuenteLeida> fuentes;
    const json* items = miembro(r, "sceneItems");
    if (!items || !items->is_array()) return fuentes;
    for (const json& it : *items) {
        const json* nombre = miembro(it, "sourceName");
        if (!nombre || !nombre->is_string()) continue;
        FuenteLeida f;
        f.nombre = nombre->get<std::string>();
        // Without a usable id the field keeps its -1, which puts the item after those with ids of
        // 0 or more.
        if (auto id = leer::entero(it, "sceneItemId")) f.id = *id;
        // An item that does not say whether it is enabled counts as visible.
        f.visible = booleano(it, "sceneItemEnabled", true);
        f.tipo = texto(it, "inputKind");
        fuentes.push_back(std::move(f));
    }
    std::stable_sort(fuentes.begin(), fuentes.end(), [](const FuenteLeida& a, const FuenteLeida& b) { return a.id > b.id; });
    return fuentes;
}

Salud leer_salud(const json& stats, const json& stream, const json& record) {
    Salud s;
    s.fps = redondear(flotante(stats, "activeFps"), 2);
    s.cpu = redondear(flotante(stats, "cpuUsage"), 1);
    // A whole figure is kept as OBS sent it; a fractional one is rounded.
    s.memoriaMb = flotante(stats, "memoryUsage");
    // The JSON type decides, not the value: a float 512.6 becomes 513, while an integer token
    // passes through untouched.
    if (const json* m = miembro(stats, "memoryUsage"); m && m->is_number_float()) s.memoriaMb = std::round(s.memoriaMb);
    s.perdidosRender = contador(stats, "renderSkippedFrames");
    s.totalRender = contador(stats, "renderTotalFrames");
    // The stats and stream answers use the same two member names for different counts: here they
    // go to the encoding fields, and from `stream` to the output ones.
    s.perdidosCodificacion = contador(stats, "outputSkippedFrames");
    s.totalCodificacion = contador(stats, "outputTotalFrames");
    s.perdidosSalida = contador(stream, "outputSkippedFrames");
    s.totalSalida = contador(stream, "outputTotalFrames");
    // A percentage with one decimal: 37 lost of 5000 is 0.0074, times 1000 is 7.4, rounded to 7,
    // giving 0.7. A total of zero would make the division NaN or infinite, so it is answered
    // first.
    s.porcentajePerdidos =
        s.totalSalida == 0
            ? 0.0
            : std::round(static_cast<double>(s.perdidosSalida) / static_cast<double>(s.totalSalida) * 1000.0) / 10.0;
    s.emitiendo = booleano(stream, "outputActive");
    s.congestion = redondear(flotante(stream, "outputCongestion"), 2);
    s.grabando = booleano(record, "outputActive");
    return s;
}

QCoro::Task<ResultadoObs<ListaEscenas>> escenas(ClienteObs& cliente) {
    auto r = co_await protocolo::peticion(cliente, "GetSceneList");
    if (!r) co_return lib::Falla<ErrorObs>{r.error()};
    co_return leer_escenas(*r);
}

// `escena` is taken by value so that the coroutine owns it, whatever happens to the caller's
// string.
QCoro::Task<ResultadoObs<std::vector<FuenteLeida>>> fuentes_de_escena(ClienteObs& cliente, std::string escena) {
    json datos = json::object();
    datos["sceneName"] = std::move(escena);
    auto r = co_await protocolo::peticion(cliente, "GetSceneItemList", std::move(datos));
    if (!r) co_return lib::Falla<ErrorObs>{r.error()};
    co_return leer_fuentes(*r);
}

QCoro::Task<ResultadoObs<Salud>> salud(ClienteObs& cliente) {
    // Each answer is awaited before the next request goes out, so the three describe slightly
    // different moments, and a failure leaves the later requests unsent.
    auto stats = co_await protocolo::peticion(cliente, "GetStats");
    if (!stats) co_return lib::Falla<ErrorObs>{stats.error()};
    auto stream = co_await protocolo::peticion(cliente, "GetStreamStatus");
    if (!stream) co_return lib::Falla<ErrorObs>{stream.error()};
    auto record = co_await protocolo::peticion(cliente, "GetRecordStatus");
    if (!record) co_return lib::Falla<ErrorObs>{record.error()};
    co_return leer_salud(*stats, *stream, *record);
}

ordered_json escribir_escenas(const ListaEscenas& lista) {
    ordered_json escenas = ordered_json::array();
    for (const auto& e : lista.escenas) {
        // nlohmann reads a braced list made up of pairs that start with a string as an object, so
        // this appends one object per scene.
        escenas.push_back({{"nombre", e.nombre}, {"indice", e.indice}, {"actual", e.actual}});
    }
    return {{"escenas", std::move(escenas)}, {"actual", lista.actual}};
}

ordered_json escribir_fuentes(const std::vector<FuenteLeida>& fuentes) {
    // Starting from an explicit array makes an empty list come out as [] and not null.
    ordered_json lista = ordered_json::array();
    for (const auto& f : fuentes) {
        lista.push_back({{"nombre", f.nombre}, {"id", f.id}, {"visible", f.visible}, {"tipo", f.tipo}});
    }
    return lista;
}

ordered_json escribir_salud(const Salud& s) {
    return {
        {"fps", s.fps},
        {"cpu", s.cpu},
        {"memoriaMb", s.memoriaMb},
        {"perdidosRender", s.perdidosRender},
        {"totalRender", s.totalRender},
        {"perdidosSalida", s.perdidosSalida},
        {"totalSalida", s.totalSalida},
        {"porcentajePerdidos", s.porcentajePerdidos},
        {"emitiendo", s.emitiendo},
        {"grabando", s.grabando},
        {"congestion", s.congestion},
        {"perdidosCodificacion", s.perdidosCodificacion},
        {"totalCodificacion", s.totalCodificacion},
    };
}

}  // namespace obs::lectura
