/*
 * Compiles the model's raw steps one by one into a plan, stopping at the first refusal. Undo steps
 * and catalogue actions are compiled here; the other kinds go to the compilers the context
 * carries. One Trabajo passes through the steps in order, so a later step can build on what
 * earlier ones add, and any step can ask for the typed word. Once the steps stand, the plan gets
 * its id, title and typed word, and the steps that start an output get the profile they will use.
 */
#include "agente/plan/validar.hpp"

#include <array>
#include <map>
#include <random>
#include <variant>

#include "agente/plan/cotejo.hpp"
#include "obs/acciones/catalogo.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "obs/puerta_unica.hpp"

namespace agente::plan {

namespace catalogo = obs::acciones::catalogo;
using obs::acciones::historial::EntradaHistorial;

namespace {

// The spellings that make a step an undo. They are tested before the step's kind, so `tipo` has no
// say in such a step.
bool es_deshacer(std::string_view accion) {
    return accion == "deshacer" || accion == "david.deshacer" || accion == "deshacer_ultimo";
}

std::vector<EntradaHistorial> historial_de(const Contexto& c) {
    if (c.historial) return c.historial();
    auto carpeta = obs::respaldo::carpeta_respaldos();
    // With no folder the history is empty, and the undo step is refused as having nothing to give
    // back.
    if (!carpeta) return {};
    return obs::acciones::historial::leer(*carpeta);
}

// The risk of a step that undoes an earlier change: for a plan journal, the
// highest risk of what its undo would send (removing what the plan created
// is `borra`, and asks for the typed word); cambia for every other file.
Riesgo riesgo_de_vuelta(const std::string& archivo, const Contexto& c) {
    if (!archivo.starts_with("plan-")) return Riesgo::cambia;
    // Starts as a failure so that with neither a callback nor a backups folder the result below is
    // cambia.
    lib::Resultado<Diario> d = lib::falla(std::string());
    if (c.diario) {
        d = c.diario(archivo);
    } else if (auto carpeta = obs::respaldo::carpeta_respaldos(); carpeta.ok()) {
        d = abrir_diario(*carpeta, archivo);
    }
    // A journal that cannot be read undoes nothing: its undo refuses.
    return d.ok() ? riesgo_de_deshacer(*d) : Riesgo::cambia;
}

// Takes the first entry of the history, newest first, that is reversible and is not itself an
// undo; a given `archivo` narrows this to the entry with that backup. The card text and title come
// from the history, not from the model's words.
lib::Resultado<Paso> compilar_deshacer(const PasoCrudo& crudo, std::size_t n, Trabajo& t, const Contexto& c) {
    const nlohmann::json argumentos = datos_de_texto(crudo.argumentos);
    std::string archivo;
    if (auto a = argumentos.find("archivo"); a != argumentos.end() && a->is_string()) archivo = a->get<std::string>();
    const auto historial = historial_de(c);
    const EntradaHistorial* elegida = nullptr;
    for (const auto& e : historial) {
        // Skipping undo entries means a second request to undo reaches an older change instead of
        // reverting the first undo.
        if (!e.reversible || obs::acciones::historial::es_deshacer(e.accion)) continue;
        if (!archivo.empty() && e.respaldo != archivo) continue;
        elegida = &e;
        break;
    }
    if (!elegida) {
        return lib::falla(prefijo_paso(n) + (archivo.empty()
                                                 ? "no hay nada que david haya cambiado y se pueda devolver"
                                                 : "no hay nada que david haya cambiado y se pueda devolver con ese archivo"));
    }
    // The search stops at the newest match even when it has no backup. Refusing here keeps the
    // plan from quietly undoing an older change than the one the user means.
    if (archivo.empty() && elegida->respaldo.empty()) {
        return lib::falla(prefijo_paso(n) + "lo último que cambió david, «" + elegida->titulo +
                          "», no se devuelve con «déjalo como estaba» (no hay copia de antes). Díselo al usuario "
                          "tal cual y, si se puede, propón el paso contrario");
    }
    Paso p;
    p.que = "Dejar como estaba: «" + elegida->titulo + "»";
    p.accion.que = accion::Deshacer{elegida->respaldo, elegida->titulo};
    p.riesgo = riesgo_de_vuelta(elegida->respaldo, c);
    // The flag is only ever raised, so a later harmless step cannot take back the request for the
    // word.
    if (pide_palabra(p.riesgo)) t.palabra = true;
    p.agente = "david";
    p.admin = false;
    p.reversible = false;
    return p;
}

// Ids that are not listed get cambia, so a new catalogue action that deletes, starts or cuts
// something needs its own line here.
Riesgo riesgo_de_accion(std::string_view id) {
    if (id == "obs.borrar_escena" || id == "obs.borrar_fuente") return Riesgo::borra;
    if (id == "obs.iniciar_emision") return Riesgo::emite;
    if (id == "obs.detener_emision") return Riesgo::corta;
    return Riesgo::cambia;
}

lib::Resultado<Paso> compilar_david(const PasoCrudo& crudo, std::size_t n, Trabajo& t, const Contexto& c) {
    const nlohmann::json argumentos = datos_de_texto(crudo.argumentos);
    catalogo::Propuesta propuesta;
    propuesta.accion = crudo.accion;
    // Arguments that were not an object have become an empty one by now, so the catalogue judges
    // them as if none were given.
    for (auto it = argumentos.begin(); it != argumentos.end(); ++it) propuesta.argumentos[it.key()] = it.value();
    auto r = catalogo::validar_argumentos(std::move(propuesta));
    if (auto* e = std::get_if<catalogo::ErrorCatalogo>(&r)) return lib::falla(prefijo_paso(n) + catalogo::mostrar_error(*e));
    auto& ok = std::get<catalogo::AccionValidada>(r);
    const catalogo::AccionCatalogo& fila = *ok.accion;
    // A plan holds changes to approve, so an action that only reads is sent back with the name of
    // the tool that runs it.
    if (fila.efecto == catalogo::EfectoAccion::lee) {
        return lib::falla(prefijo_paso(n) + "«" + crudo.accion + "» sólo mira; úsalo con mirar_david");
    }
    if (fila.confirmacion == catalogo::ConfirmacionAccion::palabra) t.palabra = true;
    // Carries no step number, since the lack of a connection is not the fault of one step.
    if (fila.id.starts_with("obs.") && !c.obs_conectado) {
        return lib::falla("OBS no está conectado: no puedo planear cambios en OBS");
    }
    Paso p;
    p.que = limpiar_texto(crudo.que, fila.titulo);
    // The stored step uses the id and arguments the validation gave back, not the raw ones.
    p.accion.que = accion::David{std::string(fila.id), nlohmann::json(ok.argumentos)};
    p.riesgo = riesgo_de_accion(fila.id);
    p.agente = std::string(catalogo::nombre(fila.agente));
    p.admin = false;
    p.reversible = fila.reversible;
    return p;
}

std::uint64_t ahora_de(const Contexto& c) { return c.ahora ? c.ahora() : obs::respaldo::ahora_unix(); }

std::uint32_t azar_de(const Contexto& c) {
    if (c.azar) return c.azar();
    std::random_device fuente;
    return static_cast<std::uint32_t>(fuente());
}

}  // namespace

namespace {

// Whether the step starts the stream or a recording, and whether it switches
// OBS to another profile or scene collection (then the profile it names).
bool arranca(const Paso& p) {
    // The toggles count as starts because they start the output when it is off.
    if (const auto* o = std::get_if<accion::Obs>(&p.accion.que)) {
        const std::string_view q = o->peticion;
        return q == "StartStream" || q == "ToggleStream" || q == "StartRecord" || q == "ToggleRecord";
    }
    if (const auto* d = std::get_if<accion::David>(&p.accion.que))
        return d->accion == "obs.iniciar_emision" || d->accion == "obs.iniciar_grabacion";
    if (const auto* s = std::get_if<accion::Streamlabs>(&p.accion.que))
        return s->metodo == "iniciarEmision" || s->metodo == "iniciarGrabacion";
    return false;
}

// A start goes to the server and the folder of the profile OBS has on when
// it runs: each start says which one, OBS's own name as it was read for
// this turn, or the one an earlier step of the plan switches to. Streamlabs
// keeps profiles of its own, and is left as it is.
void nombrar_perfiles(Plan& plan, const std::string& perfil) {
    // Walks the steps in order while `puesto` holds the profile in force, empty when unknown. With
    // perfil "A" and the steps record, switch to "B", stream, the recording names «A» de OBS and
    // the stream names «B» al que cambia este plan.
    std::optional<std::string> puesto = perfil.empty() ? std::nullopt : std::optional<std::string>(perfil);
    bool cambiado = false;
    for (auto& p : plan.pasos) {
        if (const auto* o = std::get_if<accion::Obs>(&p.accion.que)) {
            const std::string_view q = o->peticion;
            if (obs::puerta_unica::cambio_de(q) == obs::puerta_unica::Cambio::perfil) {
                // A switch whose name cannot be read clears `puesto`, because keeping the former
                // profile would put a wrong name on the card.
                const auto n = o->datos.is_object() ? o->datos.find("profileName") : o->datos.end();
                puesto = o->datos.is_object() && n != o->datos.end() && n->is_string()
                             ? std::optional<std::string>(n->get<std::string>())
                             : std::nullopt;
                cambiado = true;
            }
        }
        if (!arranca(p) || std::holds_alternative<accion::Streamlabs>(p.accion.que)) continue;
        // Added after limpiar_texto has cut a catalogue step's text, so the length limit does not
        // swallow the profile's name.
        if (puesto) p.que += (cambiado ? ", con el perfil «" + *puesto + "» al que cambia este plan"
                                       : ", con el perfil «" + *puesto + "» de OBS");
        else p.que += ", con el perfil que OBS tenga puesto entonces";
    }
}

}  // namespace

bool cambia_perfil_y_arranca(const Plan& plan) {
    // The local `arranca` hides the function of that name, so the start tests are written out
    // again below; a new way to start must be added in both places. Order is not looked at: a
    // start placed before the switch counts as well.
    bool cambia = false, arranca = false;
    for (const auto& p : plan.pasos) {
        if (const auto* o = std::get_if<accion::Obs>(&p.accion.que)) {
            const std::string_view q = o->peticion;
            cambia = cambia || obs::puerta_unica::cambio_de(q) != obs::puerta_unica::Cambio::ninguno;
            arranca = arranca || q == "StartStream" || q == "ToggleStream" || q == "StartRecord" || q == "ToggleRecord";
        } else if (const auto* d = std::get_if<accion::David>(&p.accion.que)) {
            arranca = arranca || d->accion == "obs.iniciar_emision" || d->accion == "obs.iniciar_grabacion";
        } else if (const auto* s = std::get_if<accion::Streamlabs>(&p.accion.que)) {
            arranca = arranca || s->metodo == "iniciarEmision" || s->metodo == "iniciarGrabacion";
        }
    }
    return cambia && arranca;
}

lib::Resultado<Plan> validar_plan(std::string_view titulo, const std::vector<PasoCrudo>& pasos,
                                  const Contexto& contexto) {
    if (pasos.empty()) return lib::falla("el plan no tiene pasos");
    // The 25 in the text is written by hand and has to follow MAXIMO_PASOS.
    if (pasos.size() > MAXIMO_PASOS) return lib::falla("demasiados pasos: como mucho 25; agrupa o haz menos");

    // Filled by position, so it depends on the member order of Trabajo. The names are copies that
    // steps may extend without touching the context; the two empty maps hold just what this plan
    // creates.
    Trabajo trabajo{contexto.escenas, contexto.entradas, {}, {}, false, contexto.perfiles, contexto.colecciones};
    Plan plan;
    plan.pasos.reserve(pasos.size());
    for (std::size_t i = 0; i < pasos.size(); ++i) {
        const PasoCrudo& crudo = pasos[i];
        const std::size_t n = i + 1;
        lib::Resultado<Paso> paso = lib::falla("");
        std::string_view tipo = crudo.tipo;
        if (es_deshacer(crudo.accion)) {
            paso = compilar_deshacer(crudo, n, trabajo, contexto);
        } else {
            // With no kind given, a request name means obs, an id the catalogue knows means david,
            // and the rest is taken for pc.
            if (tipo.empty()) {
                if (!crudo.peticion.empty()) tipo = "obs";
                else if (catalogo::buscar(crudo.accion)) tipo = "david";
                else tipo = "pc";
            }
            const Compilador* otro = nullptr;
            if (tipo == "david") paso = compilar_david(crudo, n, trabajo, contexto);
            else if (tipo == "obs") otro = &contexto.obs;
            else if (tipo == "pc") otro = &contexto.pc;
            else if (tipo == "aparato") otro = &contexto.aparato;
            else if (tipo == "streamlabs") otro = &contexto.streamlabs;
            else {
                // The model's word goes back cleaned and bounded like any card text.
                return lib::falla(prefijo_paso(n) + "tipo «" + limpiar_texto(tipo, "") +
                                  "» desconocido; usa obs, david, pc, aparato o streamlabs");
            }
            if (otro) {
                // Tests whether the std::function holds a compiler; calling an empty one would
                // throw.
                if (*otro) paso = (*otro)(crudo, n, trabajo, contexto);
                else paso = lib::falla(prefijo_paso(n) + "todavía no sé planear pasos de tipo «" + std::string(tipo) + "»");
            }
        }
        if (!paso) return lib::falla(std::move(paso).error());
        plan.pasos.push_back(std::move(paso).valor());
    }

    const std::uint64_t antes = ahora_de(contexto);
    // The random bits are widened before the shift so that none are lost, then mixed with the
    // seconds. Random 1 at second 5 gives 1048576 ^ 5, the id "1048581".
    plan.id = std::to_string((static_cast<std::uint64_t>(azar_de(contexto)) << 20) ^ antes);
    plan.titulo = limpiar_texto(titulo, "Lo que haría");
    if (trabajo.palabra || cambia_perfil_y_arranca(plan)) plan.palabra = std::string(PALABRA_TERMINAR);
    // Runs after every step has compiled, and edits only card texts, so it has no effect on the
    // checks or on the typed word.
    nombrar_perfiles(plan, contexto.perfil);
    plan.creado = ahora_de(contexto);
    return plan;
}

}  // namespace agente::plan
