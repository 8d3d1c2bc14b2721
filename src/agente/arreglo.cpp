/*
 * Turns a fix name into a one-step plan, or into a text that says why there is nothing to do.
 * armar_arreglo takes the live connection and lends a channel to armar_arreglo_en, which picks one
 * of three builders by name. Each builder only reads from OBS, works out the new value and puts
 * the change in a step for later. A failed read or a refusal goes back up as its text, and no plan
 * is made.
 */
#include "agente/arreglo.hpp"

#include <cmath>

#include "agente/plan/ejecutar.hpp"
#include "lib/base/numeros.hpp"
#include "obs/estado.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "obs/vigia.hpp"

namespace agente {

namespace {

using nlohmann::json;
using Hecho = lib::Resultado<plan::Plan>;

// The pointer looks into `o`, so it is good only while that object lives. A member that is present
// but null gives a pointer to a JSON null, not nullptr, so callers still check the type.
const json* miembro(const json& o, const char* clave) {
    if (!o.is_object()) return nullptr;
    auto it = o.find(clave);
    return it == o.end() ? nullptr : &*it;
}

plan::Paso paso_de(std::string que, plan::Accion accion, std::string agente) {
    plan::Paso p;
    p.que = std::move(que);
    p.accion = std::move(accion);
    p.riesgo = Riesgo::cambia;
    p.agente = std::move(agente);
    p.admin = false;
    p.reversible = true;
    return p;
}

// To the nearest tenth, halves away from zero, and never a "-0.0".
double a_decima(double x) { return std::round(x * 10.0) / 10.0 + 0.0; }
// To the nearest multiple of 250, halves away from zero.
double a_250(double x) { return std::round(x / 250.0) * 250.0; }

QCoro::Task<lib::Resultado<plan::Paso>> paso_micro_mudo(obs::Canal& canal) {
    auto micro = co_await obs::vigia::buscar_micro(canal);
    if (!micro.ok()) co_return lib::falla(micro.error().mensaje);
    obs::Pedido lectura = obs::pedido("GetInputMute", {{"inputName", *micro}});
    auto r = co_await canal.una(std::move(lectura));
    if (!r.ok()) co_return lib::falla(r.error().mensaje);
    const json* silencio = miembro(*r, "inputMuted");
    // Only a JSON `true` counts as muted; a missing member or another type ends in the refusal.
    if (!silencio || *silencio != json(true)) {
        co_return lib::falla("«" + *micro +
                             "» no está silenciado en OBS: el silencio viene de antes (el cable, el micro en Windows o "
                             "el propio aparato).");
    }
    plan::Accion a{plan::accion::Obs{"SetInputMute", {{"inputMuted", false}, {"inputName", *micro}}}};
    co_return paso_de("Quitar el silencio de «" + *micro + "»", std::move(a), "eco");
}

QCoro::Task<lib::Resultado<plan::Paso>> paso_micro_satura(obs::Canal& canal) {
    auto micro = co_await obs::vigia::buscar_micro(canal);
    if (!micro.ok()) co_return lib::falla(micro.error().mensaje);
    obs::Pedido lectura = obs::pedido("GetInputVolume", {{"inputName", *micro}});
    auto r = co_await canal.una(std::move(lectura));
    if (!r.ok()) co_return lib::falla(r.error().mensaje);
    // OBS says null for a fader at minus infinity: a level it does not give
    // is not taken for 0 dB and "lowered" to -3 dB, which would raise it.
    const json* db = miembro(*r, "inputVolumeDb");
    // The order matters: the type is checked before get<double>(), which throws on a null.
    if (!db || !db->is_number() || !std::isfinite(db->get<double>())) {
        co_return lib::falla("No sé a qué volumen está «" + *micro +
                             "» en OBS (no lo dice, o está al mínimo): no lo toco.");
    }
    const double v = db->get<double>();
    // Never below the floor, and the title says the level it really sets: a
    // fader already at the floor is left alone, as lowering it would raise it.
    const double puesto = std::max(a_decima(v - 3.0), textos_arreglo::SUELO_DB);
    // Both sides are rounded to tenths, so a step that would show no change is refused. At -58.5
    // the target -61.5 is held at -60 and the step goes ahead; at -60 or at -80 the target is also
    // -60, which is not lower, so it stops here.
    if (puesto >= a_decima(v)) {
        co_return lib::falla("«" + *micro + "» ya está a " + lib::en_db(a_decima(v), 1) +
                             " en OBS, lo más bajo que lo pongo de un toque: no lo toco. Si aun así satura, baja la "
                             "ganancia en el propio aparato.");
    }
    plan::Accion a{plan::accion::Obs{"SetInputVolume", {{"inputName", *micro}, {"inputVolumeDb", puesto}}}};
    // The drop shown is the real one, not a fixed 3: from -58.5 to -60 it is 1.5. The difference
    // is rounded again because subtracting tenths in binary can leave a tiny remainder.
    co_return paso_de("Bajar el micro " + lib::en_db(a_decima(a_decima(v) - puesto)) + " (de " + lib::con_coma(a_decima(v), 1) +
                          " a " + lib::en_db(puesto, 1) + ")",
                      std::move(a), "eco");
}

QCoro::Task<lib::Resultado<plan::Paso>> paso_frames(obs::Canal& canal) {
    obs::Pedido lectura_modo = obs::pedido_parametro("Output", "Mode");
    auto modo = co_await canal.una(std::move(lectura_modo));
    if (!modo.ok()) co_return lib::falla(modo.error().mensaje);
    const json* m = miembro(*modo, "parameterValue");
    // A mode that is missing or not a string goes on as Simple; only a different name is refused.
    if (m && m->is_string() && m->get<std::string>() != "Simple") {
        co_return lib::falla(std::string(textos_arreglo::AVANZADO));
    }
    obs::Pedido lectura_bitrate = obs::pedido_parametro("SimpleOutput", "VBitrate");
    auto bitrate = co_await canal.una(std::move(lectura_bitrate));
    if (!bitrate.ok()) co_return lib::falla(bitrate.error().mensaje);
    // Stays in place when the parameter is absent, is not a string or does not parse to a finite
    // number; the plan then goes from 2500 to 2000.
    double r = textos_arreglo::BITRATE_SUPUESTO;
    if (const json* b = miembro(*bitrate, "parameterValue"); b && b->is_string()) {
        if (auto leido = lib::leer_decimal(b->get<std::string>()); leido && std::isfinite(*leido)) r = *leido;
    }
    // Takes off a fifth, rounds to a step of 250 and applies the floor. 6000 gives 4800 and then
    // 4750; 1600 gives 1280, then 1250, and is lifted to 1500.
    const double n = std::max(a_250(r * 0.8), textos_arreglo::BITRATE_MINIMO);
    const std::string antes = lib::con_decimales(r, 0), despues = lib::con_decimales(n, 0);
    // "Bajar" never raises it: at or under the floor there is nothing to lower.
    if (n >= r) {
        co_return lib::falla("Tu bitrate ya está en " + antes + " kbps, y de " + despues +
                             " kbps no lo bajo: no toqué nada. Si se siguen perdiendo frames, mira tu conexión o baja "
                             "la resolución de salida.");
    }
    plan::Accion a{plan::accion::David{"obs.cambiar_bitrate", {{"kbps", n}}}};
    co_return paso_de("Bajar el bitrate de " + antes + " a " + despues + " kbps para que no se pierdan frames",
                      std::move(a), "turbo");
}

}  // namespace

QCoro::Task<Hecho> armar_arreglo_en(obs::Canal& canal, std::string tipo, std::function<std::uint64_t()> ahora) {
    // An empty function would throw when called, so the real clock takes its place.
    if (!ahora) ahora = [] { return obs::respaldo::ahora_unix(); };
    // Starts as a failure only to have a value; each branch below replaces it or returns.
    lib::Resultado<plan::Paso> paso = lib::falla(std::string());
    if (tipo == "micro_mudo") {
        paso = co_await paso_micro_mudo(canal);
    } else if (tipo == "micro_satura") {
        paso = co_await paso_micro_satura(canal);
    } else if (tipo == "frames") {
        paso = co_await paso_frames(canal);
    } else {
        co_return lib::falla("No sé arreglar «" + tipo + "» de un toque.");
    }
    if (!paso.ok()) co_return lib::falla(paso.error());
    plan::Plan p;
    p.id = "toque-" + std::to_string(ahora());
    p.titulo = paso->que;
    // Moves the step out, so the title has to be copied from it first.
    p.pasos.push_back(std::move(paso).valor());
    p.creado = ahora();
    co_return p;
}

QCoro::Task<Hecho> armar_arreglo(std::shared_ptr<obs::EstadoObs> estado, std::string tipo,
                                 std::function<std::uint64_t()> ahora) {
    if (!estado) co_return lib::falla(std::string(plan::textos::SIN_OBS));
    auto conexion = co_await estado->conexion->tomar();
    // Having the lock does not mean being connected: what it guards may be empty, and is checked
    // before it is dereferenced.
    if (!conexion->has_value()) co_return lib::falla(std::string(plan::textos::SIN_OBS));
    auto canal = obs::canal_de(**conexion);
    auto hecho = armar_arreglo_en(*canal, std::move(tipo), std::move(ahora));
    auto r = co_await std::move(hecho);
    // The build holds the channel by reference, so it is released only after the await, and while
    // `conexion` is still held.
    canal.reset();
    co_return r;
}

}  // namespace agente
