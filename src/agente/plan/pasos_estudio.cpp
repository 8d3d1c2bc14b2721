/*
 * Compiles a plan's device and Streamlabs steps into `Paso` values, and decides which undo pair
 * such a step can have left. A device step goes by its name to one of three card builders, which
 * check the change while they word it, so their refusal is the step's. A Streamlabs step must
 * first be a permitted call with a row in FILAS, which gives its risk and whether it can be
 * undone; then its arguments are checked and its card written. The count of created sources and
 * the flag for cutting the stream outlive one step, in the caller's `Trabajo`.
 */
#include "agente/plan/pasos_estudio.hpp"

#include <array>
#include <cmath>
#include <utility>
#include <variant>
#include <vector>

#include "agente/aparatos/aparatos.hpp"
#include "estudio/elgato/luces.hpp"
#include "estudio/goxlr/goxlr.hpp"
#include "estudio/voicemeeter/cambios.hpp"
#include "json/escritor.hpp"
#include "lib/base/numeros.hpp"
#include "obs/reglas_ajustes.hpp"
#include "obs/reglas_efectivas.hpp"
#include "obs/tipos_en_palabras.hpp"
#include "streamlabs/acciones.hpp"
#include "streamlabs/reglas.hpp"

namespace agente::plan {

namespace {

using Json = nlohmann::json;

// The pointer looks into `o`, so it holds only while that JSON lives unchanged. Null means that
// the member is missing or that `o` is no object; a member that holds JSON null gives a pointer to
// it, which callers must test for themselves.
const Json* miembro(const Json& o, const char* clave) {
    if (!o.is_object()) return nullptr;
    auto it = o.find(clave);
    return it == o.end() ? nullptr : &*it;
}

// A whole number written without decimals (42.7 → 43).
std::string sin_decimales(double x) { return std::to_string(static_cast<long long>(std::round(x))); }

// Checks the light's address, then the change, and words what is left. A missing or null `brillo`
// or `kelvin` is skipped, one of another type or out of range is refused, and an `encendida` that
// is no boolean is passed over. For {"encendida": true, "brillo": 42.7} the card is «Luz:
// encender, brillo al 43 %».
lib::Resultado<std::string> tarjeta_luz(const Json& c) {
    auto direccion = aparatos::luz_configurada();
    if (!direccion) return lib::falla(direccion.error());
    // A stored address outside the streamer's own network is never used.
    if (auto host = estudio::elgato::direccion_luz(*direccion); !host) return lib::falla(host.error());
    const Json* brillo = miembro(c, "brillo");
    if (brillo && !brillo->is_null()) {
        if (!brillo->is_number()) return lib::falla(std::string("brillo: un número de 0 a 100"));
        const double b = brillo->get<double>();
        // The range is written negated so that a NaN, for which both comparisons are false, is
        // refused as well; 0 and 100 themselves pass.
        if (!(b >= 0 && b <= 100)) return lib::falla(std::string("brillo: de 0 a 100"));
    }
    const Json* kelvin = miembro(c, "kelvin");
    if (kelvin && !kelvin->is_null()) {
        if (!kelvin->is_number()) return lib::falla(std::string("kelvin: un número"));
        const double k = kelvin->get<double>();
        if (!(k >= 2900 && k <= 7000)) return lib::falla(std::string("kelvin: de 2900 a 7000"));
    }
    std::vector<std::string> partes;
    if (const Json* e = miembro(c, "encendida"); e && e->is_boolean()) partes.push_back(e->get<bool>() ? "encender" : "apagar");
    if (brillo && brillo->is_number()) partes.push_back("brillo al " + sin_decimales(brillo->get<double>()) + " %");
    if (kelvin && kelvin->is_number()) partes.push_back(sin_decimales(kelvin->get<double>()) + " K");
    // Without this a change with nothing usable in it would get a card that says only «Luz: ».
    if (partes.empty()) return lib::falla(std::string("di qué cambiar de la luz: encendida, brillo o kelvin"));
    std::string t = "Luz: ";
    for (std::size_t i = 0; i < partes.size(); ++i) t += (i ? ", " : "") + partes[i];
    return t;
}

// Only a change that `leer_cambio` can read gets a card, and the reader's own error gives way to
// one fixed sentence. The profile is taken last with `std::get`, which throws if the variant ever
// holds a kind that has no branch above it.
lib::Resultado<std::string> tarjeta_goxlr(const Json& c) {
    auto leido = estudio::goxlr::leer_cambio(c);
    if (!leido) return lib::falla(std::string("ese cambio de GoXLR no tiene la forma que espero"));
    if (const auto* v = std::get_if<estudio::goxlr::Volumen>(&*leido))
        return "GoXLR: " + v->canal + " al " + std::to_string(static_cast<unsigned>(v->porcentaje)) + " %";
    if (const auto* s = std::get_if<estudio::goxlr::Silencio>(&*leido))
        return "GoXLR: fader " + s->fader + " → " + s->estado;
    return "GoXLR: perfil «" + std::get<estudio::goxlr::Perfil>(*leido).nombre + "»";
}

lib::Resultado<std::string> tarjeta_voicemeeter(const Json& c) {
    namespace vm = estudio::voicemeeter;
    auto leido = vm::leer_cambio(c);
    if (!leido) return lib::falla(std::string("ese cambio de Voicemeeter no tiene la forma que espero"));
    // Indexes count from 0 and the card from 1, so index 0 reads «entrada 1».
    auto numero = [](std::uint64_t i) { return std::to_string(i + 1); };
    auto db = [](float d) { return lib::en_db(d, 1); };
    return std::visit(
        [&](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            // The final `else` takes whatever kind the branches before it leave, today a route
            // switched on or off. A new kind in the variant needs a branch of its own: without
            // `activa` and `ruta` this would not compile, and with them it would be worded as a
            // route.
            if constexpr (std::is_same_v<T, vm::GananciaEntrada>)
                return "Voicemeeter: entrada " + numero(x.indice) + " a " + db(x.db);
            else if constexpr (std::is_same_v<T, vm::GananciaSalida>)
                return "Voicemeeter: salida " + numero(x.indice) + " a " + db(x.db);
            else if constexpr (std::is_same_v<T, vm::SilencioEntrada>)
                return std::string("Voicemeeter: ") + (x.silenciada ? "silenciar" : "activar") + " la entrada " +
                       numero(x.indice);
            else if constexpr (std::is_same_v<T, vm::SilencioSalida>)
                return std::string("Voicemeeter: ") + (x.silenciada ? "silenciar" : "activar") + " la salida " +
                       numero(x.indice);
            else
                return "Voicemeeter: entrada " + numero(x.indice) + (x.activa ? " → " : " deja de ir a ") + x.ruta;
        },
        *leido);
}

// One call the plan may make: `recurso` is a whole name, or a prefix when it ends in «[», and the
// risk and undo flag are copied into the compiled step.
struct FilaStreamlabs {
    std::string_view recurso, metodo;
    Riesgo riesgo;
    bool reversible;
};
// The same pairs, in the same order, as the program's own action table.
constexpr std::array<FilaStreamlabs, 14> FILAS = {{
    {"ScenesService", "makeSceneActive", Riesgo::cambia, true},
    {"ScenesService", "createScene", Riesgo::cambia, true},
    {"Scene[", "createAndAddSource", Riesgo::cambia, true},
    {"Scene[", "addSource", Riesgo::cambia, true},
    {"SceneItem[", "setVisibility", Riesgo::cambia, true},
    {"AudioSource[", "setMuted", Riesgo::cambia, true},
    {"AudioSource[", "setDeflection", Riesgo::cambia, true},
    {"StreamingService", "iniciarGrabacion", Riesgo::cambia, true},
    {"StreamingService", "detenerGrabacion", Riesgo::cambia, false},
    {"StreamingService", "startReplayBuffer", Riesgo::cambia, true},
    {"StreamingService", "stopReplayBuffer", Riesgo::cambia, true},
    {"StreamingService", "saveReplay", Riesgo::cambia, false},
    {"StreamingService", "iniciarEmision", Riesgo::emite, false},
    {"StreamingService", "detenerEmision", Riesgo::corta, false},
}};

// Gives the call's row, or null when either the permission check or the table lacks it. Both have
// to agree, so a call permitted elsewhere stays refused here until FILAS says what risk it
// carries.
const FilaStreamlabs* fila_streamlabs(std::string_view recurso, std::string_view metodo) {
    // Only what the program itself would carry out.
    if (!streamlabs::accion_permitida(recurso, metodo)) return nullptr;
    for (const auto& f : FILAS) {
        if (f.metodo != metodo) continue;
        // A prefix row stands for resources with an id in brackets. «Scene[» takes «Scene["a"]»
        // but not «SceneItem["a"]», because the bracket belongs to the prefix, and the closing
        // bracket is required too.
        const bool prefijo = f.recurso.ends_with('[');
        if (prefijo ? recurso.starts_with(f.recurso) && recurso.ends_with(']') : recurso == f.recurso) return &f;
    }
    return nullptr;
}

// `a0` is the call's first argument, null when it has none; names are written as compact JSON, so
// a text keeps its quotes. The last return stands for `detenerEmision` only because the caller
// found the method in FILAS beforehand: a method added there needs its line here, or its card
// would speak of cutting the stream.
std::string tarjeta_streamlabs(std::string_view metodo, const Json& a0) {
    const std::string a = json::compacto(a0);
    if (metodo == "makeSceneActive") return "Streamlabs: poner al aire " + a;
    if (metodo == "createScene") return "Streamlabs: crear la escena " + a;
    if (metodo == "createAndAddSource") return "Streamlabs: añadir la fuente " + a;
    if (metodo == "addSource") return "Streamlabs: poner una fuente que ya existe";
    if (metodo == "setVisibility")
        return a0 == Json(false) ? "Streamlabs: ocultar un elemento" : "Streamlabs: mostrar un elemento";
    if (metodo == "setMuted") return a0 == Json(true) ? "Streamlabs: silenciar" : "Streamlabs: quitar el silencio";
    // `get<double>` throws on a text or a null, so the caller must have checked the number, as
    // compilar_streamlabs does. A deflection of 0.5 reads «volumen al 50 %».
    if (metodo == "setDeflection") return "Streamlabs: volumen al " + sin_decimales(a0.get<double>() * 100) + " %";
    if (metodo == "iniciarGrabacion") return "Streamlabs: empezar a grabar";
    if (metodo == "detenerGrabacion") return "Streamlabs: parar la grabación";
    if (metodo == "startReplayBuffer") return "Streamlabs: encender la repetición";
    if (metodo == "stopReplayBuffer") return "Streamlabs: apagar la repetición";
    if (metodo == "saveReplay") return "Streamlabs: guardar un clip";
    if (metodo == "iniciarEmision") return "Streamlabs: salir en vivo";
    return "Streamlabs: cortar el directo";
}

// A new source's kind and settings in the streamer's words, as an OBS
// step's card says them.
std::string fuente_en_palabras(const streamlabs::FuenteNueva& f) {
    namespace reglas = obs::reglas_ajustes;
    // A kind without words of its own is not named: "un tipo de fuente que
    // este OBS no trae" would say something untrue of a kind the table names.
    std::string t = obs::tipo_en_palabras(f.tipo);
    if (t.starts_with("un tipo de")) t.clear();
    const std::string valores = reglas::en_palabras(reglas::Clase::entrada, f.tipo, f.ajustes);
    if (!valores.empty()) t += (t.empty() ? "" : "; ") + valores;
    return t;
}

// The undo call each Streamlabs step can leave, by the step's method; the
// calls on one item or source must name the step's own.
struct VueltaStreamlabs {
    std::string_view paso, inverso;
    bool mismo_recurso;
};
// Has a row for each method that FILAS marks reversible and for no other, so a step such as
// `saveReplay` can leave no undo. The two tables have to change together.
constexpr std::array<VueltaStreamlabs, 10> VUELTAS = {{
    {"makeSceneActive", "makeSceneActive", false},
    {"createScene", "removeScene", false},
    {"createAndAddSource", "removeSource", false},
    {"addSource", "remove", false},
    {"setVisibility", "setVisibility", true},
    {"setMuted", "setMuted", true},
    {"setDeflection", "setDeflection", true},
    {"iniciarGrabacion", "detenerGrabacion", false},
    {"startReplayBuffer", "stopReplayBuffer", false},
    {"stopReplayBuffer", "startReplayBuffer", false},
}};

// A member that is missing and one that is no text both give "", which matches no row of VUELTAS
// when it is read as a method.
std::string texto_de(const Json& o, const char* clave) {
    const Json* v = miembro(o, clave);
    return v && v->is_string() ? v->get<std::string>() : std::string();
}

}  // namespace

// The device name comes from the step's `accion` and the change from its `argumentos`. Neither the
// plan's running state nor the context is used, so a device step compiles the same wherever it
// stands in the plan.
lib::Resultado<Paso> compilar_aparato(const PasoCrudo& crudo, std::size_t n, Trabajo&, const Contexto&) {
    const std::string& aparato = crudo.accion;
    if (aparato != "luz" && aparato != "goxlr" && aparato != "voicemeeter") {
        return lib::falla(prefijo_paso(n) + "No sé manejar «" + limpiar_texto(aparato, "") +
                          "». Aparatos: luz, goxlr, voicemeeter");
    }
    const Json cambio = datos_de_texto(crudo.argumentos);
    // Building the card is also the check of the change, so it has to run even when the model
    // brought words of its own.
    auto tarjeta = aparato == "luz" ? tarjeta_luz(cambio) : aparato == "goxlr" ? tarjeta_goxlr(cambio) : tarjeta_voicemeeter(cambio);
    if (!tarjeta) return lib::falla(prefijo_paso(n) + tarjeta.error());
    Paso p;
    p.que = limpiar_texto(crudo.que, *tarjeta);
    p.accion.que = accion::Aparato{aparato, cambio};
    p.riesgo = Riesgo::cambia;
    p.agente = aparato == "luz" ? "cuadro" : "eco";
    p.admin = false;
    p.reversible = true;
    return p;
}

// Reads the call from `datos` first and from the step's other members where `datos` lacks a part,
// then passes it through the table, the argument checks and the creation budget before any `Paso`
// is filled.
lib::Resultado<Paso> compilar_streamlabs(const PasoCrudo& crudo, std::size_t n, Trabajo& trabajo, const Contexto&) {
    const Json& datos = crudo.datos;
    std::string recurso;
    // Without a `recurso` text, what stands before the first dot of `accion` serves:
    // «ScenesService.createScene» gives «ScenesService», and a text without a dot is taken whole.
    if (const Json* r = miembro(datos, "recurso"); r && r->is_string()) recurso = r->get<std::string>();
    else recurso = crudo.accion.substr(0, crudo.accion.find('.'));
    std::string metodo;
    if (const Json* m = miembro(datos, "metodo"); m && m->is_string()) metodo = m->get<std::string>();
    else metodo = crudo.peticion;
    Json args = Json::array();
    if (const Json* a = miembro(datos, "args"); a && a->is_array()) args = *a;
    else if (crudo.argumentos.is_array()) args = crudo.argumentos;

    const FilaStreamlabs* fila = fila_streamlabs(recurso, metodo);
    if (!fila) {
        // Reached only for calls already refused: removals get a reason of their own instead of
        // the general one.
        if (metodo.starts_with("remove") || metodo.find("delete") != std::string::npos)
            return lib::falla(prefijo_paso(n) + "en Streamlabs no borro nada: no tengo con qué devolverlo");
        return lib::falla(prefijo_paso(n) + "«" + limpiar_texto(recurso + "." + metodo, "") +
                          "» no es un cambio de Streamlabs que yo haga");
    }
    // A call without arguments gets a null here, since there is no first element to read.
    const Json a0 = args.empty() ? Json(nullptr) : args[0];
    // Has to come before the card, which reads this argument as a number.
    if (metodo == "setDeflection") {
        if (!a0.is_number()) return lib::falla(prefijo_paso(n) + "setDeflection: un número de 0 a 1");
        const double d = a0.get<double>();
        if (!(d >= 0 && d <= 1)) return lib::falla(prefijo_paso(n) + "setDeflection: de 0 a 1");
    }
    // The same table as OBS's: Streamlabs' sources are OBS's kinds with OBS's
    // settings, and a card never offers what the click would refuse.
    const std::vector<Json> lista(args.begin(), args.end());
    if (auto e = streamlabs::revisar_llamada(metodo, lista)) return lib::falla(prefijo_paso(n) + *e);
    // A source Streamlabs makes is an OBS source: the plan's budget counts it.
    if (streamlabs::fuente_nueva(metodo, lista)) {
        // Counted before the check, so the total includes this source, and it stays in `trabajo`
        // for the steps that follow.
        ++trabajo.creaciones;
        if (auto e = obs::reglas_ajustes::revisar_creaciones(trabajo.creaciones)) return lib::falla(prefijo_paso(n) + *e);
    }
    // The same flag that StopStream and ToggleStream raise among the OBS steps.
    if (metodo == "detenerEmision") trabajo.palabra = true;
    Paso p;
    p.que = limpiar_texto(crudo.que, tarjeta_streamlabs(metodo, a0));
    // The card says what the click creates, not only the model's words for it.
    p.que += detalle_streamlabs(metodo, args);
    p.accion.que = accion::Streamlabs{recurso, metodo, args};
    p.riesgo = fila->riesgo;
    p.agente = "cuadro";
    p.admin = false;
    p.reversible = fila->reversible;
    return p;
}

// Arguments that are no array count as an empty list. The text is built from what the call sends,
// not from the model's words, and keeps its leading space so that it can be appended as it is.
std::string detalle_streamlabs(std::string_view metodo, const Json& args) {
    std::vector<Json> lista;
    if (args.is_array()) lista.assign(args.begin(), args.end());
    const auto f = streamlabs::fuente_nueva(metodo, lista);
    const std::string t = f ? fuente_en_palabras(*f) : std::string();
    return t.empty() ? std::string() : " (" + t + ")";
}

// Holds a journal's undo pair against the step it belongs to; nothing returned means the pair
// fits. A missing step, or one that is neither a Streamlabs nor a device step, can leave no pair
// of this sort.
std::optional<std::string> inverso_aparato_posible(const Paso* paso, const ParInverso& par) {
    const std::string no_deja = "ese paso no deja esa vuelta";
    if (!paso) return no_deja;
    if (const auto* s = std::get_if<accion::Streamlabs>(&paso->accion.que)) {
        if (par.first != "streamlabs") return no_deja;
        const std::string recurso = texto_de(par.second, "recurso");
        const std::string metodo = texto_de(par.second, "metodo");
        for (const auto& v : VUELTAS) {
            if (v.paso != s->metodo || v.inverso != metodo) continue;
            // Hiding an item can only be undone on that same item. Where the row does not ask for
            // it the resource may differ, as when `createScene` on «ScenesService» is undone by a
            // call on what it made.
            if (v.mismo_recurso && recurso != s->recurso) continue;
            return std::nullopt;
        }
        return no_deja;
    }
    const auto* a = std::get_if<accion::Aparato>(&paso->accion.que);
    if (!a) return no_deja;
    if (a->aparato == "luz") return par.first == "luz" ? std::nullopt : std::optional(no_deja);
    if (a->aparato == "voicemeeter") return par.first == "voicemeeter_deshacer" ? std::nullopt : std::optional(no_deja);
    if (a->aparato != "goxlr" || par.first != "goxlr") return no_deja;
    // The same mixer and the same channel, fader or profile as the step.
    for (const char* clave : {"que", "serie", "canal", "fader"}) {
        // A key the step does not have is not asked of the pair, but one it has must be there with
        // an equal value: a step on channel "A" refuses an undo on channel "B". The level is not
        // compared, since an undo sets another one.
        const Json* delpaso = miembro(a->cambio, clave);
        if (!delpaso) continue;
        const Json* delpar = miembro(par.second, clave);
        if (!delpar || *delpar != *delpaso) return no_deja;
    }
    return std::nullopt;
}

}  // namespace agente::plan
