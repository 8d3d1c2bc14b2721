/*
 * Shared groundwork for the OBS actions: write a snapshot first, then work out which scene item a
 * request means, and read back positions and output status. An action calls respaldar_antes and
 * hands the resulting snapshot to the item_objetivo overload that takes one, which resolves scene,
 * group and id mostly in memory and falls back to asking OBS for a scene the snapshot lacks.
 * Failures travel as error results through each co_await, so a caller must test ok() before using
 * a value. No state is kept here between calls.
 */
#include "obs/acciones/ejecutar.hpp"

#include <algorithm>
#include <cmath>

#include "obs/chequeo.hpp"
#include "obs/leer.hpp"
#include "obs/lectura.hpp"
#include "obs/respaldo/captura.hpp"

namespace obs::acciones {

// Any failure, in the capture or in the write, comes back as an error, so a caller holding a
// Respaldado knows the file was written. Both `leido` and the snapshot are then handed over for
// lookups without another request.
QCoro::Task<ResultadoObs<Respaldado>> respaldar_antes(Canal& canal, std::filesystem::path carpeta,
                                                     std::uint64_t cuando) {
    obs::respaldo::Leido leido;
    auto captura = co_await obs::respaldo::capturar(canal, cuando, &leido);
    if (!captura.ok()) co_return lib::falla(captura.error());
    // A small file written while the lock is held: no other action may touch
    // OBS before the snapshot of this one is safe on disk.
    auto escrito = obs::respaldo::guardar(*captura, carpeta);
    if (!escrito.ok())
        co_return error_obs(TipoErrorObs::Protocolo,
                            "No se pudo guardar el respaldo, así que no se toca nada: " + escrito.error());
    co_return Respaldado{obs::respaldo::nombre_de(*escrito), std::move(captura).valor(), std::move(leido)};
}

// A given name is returned unchecked and costs no request; whether the scene exists only shows
// when a later request uses it.
QCoro::Task<ResultadoObs<std::string>> escena_objetivo(Canal& canal, std::optional<std::string> escena) {
    if (escena) co_return *escena;
    auto r = co_await canal.una(pedido("GetSceneList"));
    if (!r.ok()) co_return lib::falla(r.error());
    co_return lectura::leer_escenas(*r).actual;
}

namespace {
// The first item named `fuente` in a scene's items (highest id first), or the
// refusal that lists them all.
template <class Items>
ResultadoObs<std::int64_t> buscar_item(const Items& items, const std::string& escena, const std::string& fuente) {
    // Names gather as the loop passes them, so a miss can list them all without a second pass.
    // With duplicates the first match wins, which makes the order of `items` decide the id.
    std::string nombres;
    for (const auto& i : items) {
        if (i.nombre == fuente) return i.id;
        if (!nombres.empty()) nombres += ", ";
        nombres += i.nombre;
    }
    return error_obs(TipoErrorObs::Rechazada,
                     "La escena «" + escena + "» no tiene ninguna fuente llamada «" + fuente + "». Tiene: " + nombres);
}
}  // namespace

QCoro::Task<ResultadoObs<std::int64_t>> id_de_fuente(Canal& canal, std::string escena, std::string fuente) {
    Pedido peticion_6 = pedido("GetSceneItemList", {{"sceneName", escena}});
    auto r = co_await canal.una(std::move(peticion_6));
    if (!r.ok()) co_return lib::falla(r.error());
    co_return buscar_item(lectura::leer_fuentes(*r), escena, fuente);
}

// One request when the scene is given, two when it must be asked for. `grupo_en` stays empty on
// this path.
QCoro::Task<ResultadoObs<ItemObjetivo>> item_objetivo(Canal& canal, std::optional<std::string> escena,
                                                      std::string fuente) {
    auto objetivo = co_await escena_objetivo(canal, std::move(escena));
    if (!objetivo.ok()) co_return lib::falla(objetivo.error());
    std::string nombre_escena = *objetivo;
    auto id = co_await id_de_fuente(canal, nombre_escena, std::move(fuente));
    if (!id.ok()) co_return lib::falla(id.error());
    co_return ItemObjetivo{std::move(nombre_escena), *id};
}

QCoro::Task<ResultadoObs<ItemObjetivo>> item_objetivo(Canal& canal, const obs::respaldo::Instantanea& foto,
                                                      std::optional<std::string> escena, std::string fuente) {
    // Moving from `*escena` leaves the optional engaged, so the `!escena` test further down still
    // tells whether the caller named a scene.
    std::string nombre_escena = escena ? std::move(*escena) : foto.escenaActual;
    const auto nombrada = [&](const auto& lista, const std::string& nombre) {
        return std::find_if(lista.begin(), lista.end(), [&](const auto& x) { return x.nombre == nombre; });
    };
    // The group among the scene's items that holds the source, if any: a
    // source inside a group shows in the scene all the same.
    const auto grupo_con = [&](const obs::respaldo::EscenaGuardada& e) -> const obs::respaldo::EscenaGuardada* {
        // Looks one level down only: a group's own items are not searched as groups in turn. If
        // several groups hold the source, the first in the scene's item order wins.
        for (const auto& f : e.fuentes) {
            const auto g = nombrada(foto.grupos, f.nombre);
            if (g != foto.grupos.end() && nombrada(g->fuentes, fuente) != g->fuentes.end()) return &*g;
        }
        return nullptr;
    };
    const auto tiene = [&](const obs::respaldo::EscenaGuardada& e) {
        return nombrada(e.fuentes, fuente) != e.fuentes.end() || grupo_con(e) != nullptr;
    };
    // No scene said and the one on air lacks the source: the one scene that
    // has it is the one meant («mueve el logo» with the logo only in «Pausa»).
    if (!escena) {
        const auto al_aire = nombrada(foto.escenas, nombre_escena);
        if (al_aire != foto.escenas.end() && !tiene(*al_aire)) {
            // The scene changes only when the choice is unambiguous. With the source in two other
            // scenes n is 2, the scene on air is kept, and the lookup below ends in a refusal
            // listing what that scene has.
            const auto n = std::count_if(foto.escenas.begin(), foto.escenas.end(), tiene);
            if (n == 1) nombre_escena = std::find_if(foto.escenas.begin(), foto.escenas.end(), tiene)->nombre;
        }
    }
    if (const auto e = nombrada(foto.escenas, nombre_escena); e != foto.escenas.end()) {
        // An item placed directly in the scene wins over one of the same name inside a group.
        if (nombrada(e->fuentes, fuente) == e->fuentes.end())
            if (const auto* g = grupo_con(*e)) {
                auto id = buscar_item(g->fuentes, g->nombre, fuente);
                if (!id.ok()) co_return lib::falla(id.error());
                // Here `escena` carries the group's name and `grupo_en` the scene around it, so
                // callers that send `escena` as the scene name address the group.
                co_return ItemObjetivo{g->nombre, *id, std::move(nombre_escena)};
            }
        auto id = buscar_item(e->fuentes, nombre_escena, fuente);
        if (!id.ok()) {
            // The list names what is inside the scene's groups too: a source
            // there is one the streamer can ask for.
            std::string nombres;
            // A scene with «Cam» and a group «Marco» holding «Logo» reads "Cam, Marco (y dentro:
            // Logo)".
            for (const auto& f : e->fuentes) {
                nombres += (nombres.empty() ? "" : ", ") + f.nombre;
                if (const auto g = nombrada(foto.grupos, f.nombre); g != foto.grupos.end() && !g->fuentes.empty()) {
                    std::string dentro;
                    for (const auto& h : g->fuentes) dentro += (dentro.empty() ? "" : ", ") + h.nombre;
                    nombres += " (y dentro: " + dentro + ")";
                }
            }
            co_return error_obs(TipoErrorObs::Rechazada, "La escena «" + nombre_escena +
                                                             "» no tiene ninguna fuente llamada «" + fuente +
                                                             "». Tiene: " + nombres);
        }
        co_return ItemObjetivo{std::move(nombre_escena), *id};
    }
    // The name is passed on already resolved, so the other overload skips the question about the
    // scene on air and goes straight to the item list.
    co_return co_await item_objetivo(canal, std::move(nombre_escena), std::move(fuente));
}

// Meant for an item whose `grupo_en` is set; without it the message would quote an empty scene
// name.
lib::Falla<ErrorObs> dentro_de_grupo(const ItemObjetivo& item, const std::string& fuente, std::string_view que) {
    return error_obs(TipoErrorObs::Rechazada, "«" + fuente + "» está dentro del grupo «" + item.escena + "» de «" +
                                                  item.grupo_en.value_or("") + "», y david todavía no " +
                                                  std::string(que) +
                                                  " lo que hay dentro de un grupo: sí puede ocultarlo o mostrarlo, "
                                                  "o hacerlo con el grupo entero.");
}

// Takes the transform either wrapped in "sceneItemTransform" or bare. A missing coordinate cannot
// be told from a real 0 in the result.
std::pair<double, double> posicion_de(const nlohmann::json& respuesta) {
    if (!respuesta.is_object()) return {0, 0};
    const nlohmann::json* t = leer::miembro(respuesta, "sceneItemTransform");
    const nlohmann::json& o = t ? *t : respuesta;
    return {leer::numero(o, "positionX").value_or(0), leer::numero(o, "positionY").value_or(0)};
}

namespace {
// A failed request stays an error instead of turning into false, so borrar_escena stops when it
// cannot learn whether the stream is live. An answer without "outputActive" does count as
// inactive.
QCoro::Task<ResultadoObs<bool>> activa(Canal& canal, const char* peticion) {
    auto r = co_await canal.una(pedido(peticion));
    if (!r.ok()) co_return lib::falla(r.error());
    co_return leer::booleano(*r, "outputActive").value_or(false);
}
}  // namespace

QCoro::Task<ResultadoObs<bool>> estado_emision(Canal& canal) { return activa(canal, "GetStreamStatus"); }
QCoro::Task<ResultadoObs<bool>> estado_grabacion(Canal& canal) { return activa(canal, "GetRecordStatus"); }

// For text only: 2.5 gives "3" and -2.5 gives "-3". The check in mover compares rounded numbers
// instead, where -0 equals 0 although the texts differ.
std::string redondeado(double x) {
    const double r = std::round(x);
    // Rounding keeps the sign of small negatives: -0.4 becomes -0.0, which equals 0, so only
    // signbit can pick it out.
    if (r == 0 && std::signbit(r)) return "-0";
    return obs::chequeo::numero(r);
}

}  // namespace obs::acciones
