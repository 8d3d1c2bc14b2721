/*
 * Reads the whole mixer into an EstadoVm, and runs that or any other work on VoiceMeeter's single
 * thread. estado_voicemeeter wraps leer_estado and estado_en_json in a Trabajo, con_voicemeeter
 * hands it to the pool, and en_el_pool takes the lock, loads and settles the library, then calls
 * it. The result returns to the coroutine through a shared optional. The slot keeps the loaded
 * library and the poison mark from one call to the next.
 */
#include "estudio/voicemeeter/estado.hpp"
#include "lib/pool.hpp"

#include <QCoroFuture>

#include <exception>
#include <memory>
#include <optional>

namespace estudio::voicemeeter {

namespace {

using Dll = voicemeeter_dll::DllVoicemeeter;

nlohmann::ordered_json canal_en_json(const CanalVm& c) {
    nlohmann::ordered_json j;
    j["indice"] = c.indice;
    j["nombre"] = c.nombre;
    j["gananciaDb"] = escribir_campo_f32(c.gananciaDb);
    j["silenciado"] = c.silenciado;
    j["rutas"] = c.rutas;
    return j;
}

// A blocking task's whole body: the lock, the poison mark, the load, the work.
lib::Resultado<nlohmann::json> en_el_pool(const Trabajo& trabajo, voicemeeter_dll::Ranura& ranura,
                                          const Cargador& cargador) {
    // Declared outside the try, so the handlers below still hold the lock when they set
    // envenenado.
    std::unique_lock cerrojo(ranura.cerrojo);
    if (ranura.envenenado) return lib::falla(std::string(BLOQUEADO));
    try {
        // A failed load leaves the slot empty and the next call tries again. Failures returned as
        // results do not poison the slot; exceptions do.
        if (!ranura.dll) {
            auto dll = cargador();
            if (!dll) return lib::falla(dll.error());
            ranura.dll = *dll;
        }
        // Must get the slot's own object and not a copy, because asentar records in it that the
        // wait is over.
        auto asentado = voicemeeter_dll::asentar(*ranura.dll);
        if (!asentado) return lib::falla(asentado.error());
        return trabajo(*ranura.dll);
    } catch (const std::exception& e) {
        ranura.envenenado = true;
        return lib::falla(std::string("La tarea de Voicemeeter terminó mal: ") + e.what());
    } catch (...) {
        ranura.envenenado = true;
        return lib::falla(std::string("La tarea de Voicemeeter terminó mal"));
    }
}

}  // namespace

nlohmann::ordered_json estado_en_json(const EstadoVm& e) {
    nlohmann::ordered_json j;
    j["tipo"] = edicion(e.tipo).texto;
    j["nombre"] = e.nombre;
    j["entradas"] = nlohmann::ordered_json::array();
    for (const auto& c : e.entradas) j["entradas"].push_back(canal_en_json(c));
    j["salidas"] = nlohmann::ordered_json::array();
    for (const auto& c : e.salidas) j["salidas"].push_back(canal_en_json(c));
    return j;
}

// The first failed read ends it, with no partial state. Banana takes 45 parameter reads: 5 strips
// with 5 routes, gain and mute each, then 5 buses with gain and mute.
lib::Resultado<EstadoVm> leer_estado(const Dll& dll) {
    auto tipo = leer_tipo(dll);
    if (!tipo) return lib::falla(tipo.error());
    const auto& ed = edicion(*tipo);
    const auto lista = buses(*tipo);
    EstadoVm e;
    e.tipo = *tipo;
    e.nombre = ed.nombre;
    for (unsigned i = 0; i < ed.entradas(); ++i) {
        CanalVm c;
        c.indice = i;
        for (const auto& b : lista) {
            // Only the name is used; going through parametro keeps it the same as the one a route
            // change writes.
            auto p = parametro(Ruta{i, b, true}, *tipo);
            if (!p) return lib::falla(p.error());
            auto v = voicemeeter_dll::leer(dll, p->nombre);
            if (!v) return lib::falla(v.error());
            if (*v >= 0.5f) c.rutas.push_back(b);
        }
        // Virtual strips follow the physical ones and count from one again: on Banana, with 3
        // physical, index 2 is "Entrada 3" and index 3 is "Virtual 1".
        c.nombre = i < ed.fisicas ? "Entrada " + std::to_string(i + 1) : "Virtual " + std::to_string(i + 1 - ed.fisicas);
        auto g = voicemeeter_dll::leer(dll, "Strip[" + std::to_string(i) + "].Gain");
        if (!g) return lib::falla(g.error());
        c.gananciaDb = *g;
        auto m = voicemeeter_dll::leer(dll, "Strip[" + std::to_string(i) + "].Mute");
        if (!m) return lib::falla(m.error());
        c.silenciado = *m >= 0.5f;
        e.entradas.push_back(std::move(c));
    }
    for (unsigned b = 0; b < ed.salidas(); ++b) {
        CanalVm c;
        c.indice = b;
        c.nombre = lista[b];
        auto g = voicemeeter_dll::leer(dll, "Bus[" + std::to_string(b) + "].Gain");
        if (!g) return lib::falla(g.error());
        c.gananciaDb = *g;
        auto m = voicemeeter_dll::leer(dll, "Bus[" + std::to_string(b) + "].Mute");
        if (!m) return lib::falla(m.error());
        c.silenciado = *m >= 0.5f;
        e.salidas.push_back(std::move(c));
    }
    return e;
}

QCoro::Task<lib::Resultado<nlohmann::json>> con_voicemeeter(Trabajo trabajo, voicemeeter_dll::Ranura& ranura,
                                                            Cargador cargador) {
    // Owned by both the task and the coroutine, so the task can still store its result if the
    // coroutine is destroyed first. The slot is held by plain pointer and must outlive the task.
    auto salida = std::make_shared<std::optional<lib::Resultado<nlohmann::json>>>();
    auto* r = &ranura;
    // One thread for all of it, as the library asks of its dirty check.
    static QThreadPool& hilo = lib::pool_de_un_hilo();
    QFuture<void> futuro = lib::en_pool(hilo, [salida, trabajo = std::move(trabajo), r, cargador = std::move(cargador)] {
        salida->emplace(en_el_pool(trabajo, *r, cargador));
    });
    co_await futuro;
    co_return std::move(**salida);
}

QCoro::Task<lib::Resultado<nlohmann::json>> con_voicemeeter(Trabajo trabajo) {
    Cargador cargador = [] { return voicemeeter_dll::cargar(); };
    co_return co_await con_voicemeeter(std::move(trabajo), voicemeeter_dll::DLL, std::move(cargador));
}

QCoro::Task<lib::Resultado<nlohmann::json>> estado_voicemeeter() {
    Trabajo leer = [](const Dll& dll) -> lib::Resultado<nlohmann::json> {
        auto e = leer_estado(dll);
        if (!e) return lib::falla(e.error());
        // Plain json sorts its object keys, so the order set by estado_en_json does not survive
        // this conversion.
        return nlohmann::json(estado_en_json(*e));
    };
    co_return co_await con_voicemeeter(std::move(leer));
}

}  // namespace estudio::voicemeeter
