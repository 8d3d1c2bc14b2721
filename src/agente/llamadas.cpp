/*
 * Carries out one tool call of the model and returns the text that answers it. usar_herramienta
 * picks the function by name; that function checks the input, does the work and records its
 * effects in the EstadoTurno. Reads add a line to `miradas` and let the turn go on, while an
 * accepted plan or a permission request also sets `parar`. Failures come back as sentences, not
 * exceptions, so the model can react to them. The EstadoTurno is passed as a bare pointer across
 * suspensions and must outlive the call.
 */
#include "agente/llamadas.hpp"

#include <QCoroFuture>

#include <algorithm>
#include <array>
#include <type_traits>
#include <utility>
#include <variant>

#include "agente/contexto.hpp"
#include "agente/cuaderno/cuaderno.hpp"
#include "agente/lecturas.hpp"
#include "agente/mirar_david.hpp"
#include "agente/obs_puerta/clases.hpp"
#include "agente/obs_puerta/deshacer_obs.hpp"
#include "agente/obs_puerta/tachar.hpp"
#include "agente/pc/mirar.hpp"
#include "agente/plazo.hpp"
#include "agente/plan/paso_crudo.hpp"
#include "agente/plan/pasos_obs.hpp"
#include "agente/plan/pasos_estudio.hpp"
#include "agente/plan/pasos_pc.hpp"
#include "agente/plan/puerta_previa.hpp"
#include "agente/plan/textos.hpp"
#include "agente/plan/validar.hpp"
#include "chat/informe_texto.hpp"
#include "chat/leer.hpp"
#include "decisor/texto.hpp"
#include "lib/base/utf8.hpp"
#include "lib/pool.hpp"
#include "obs/acciones/catalogo.hpp"
#include "obs/canal.hpp"
#include "obs/estado.hpp"
#include "obs/peticion.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "plataforma/reloj.hpp"
#include "streamlabs/cliente.hpp"

namespace agente {

namespace {

using proveedor::LlamadaHerramienta;
using Reloj = std::chrono::steady_clock;

constexpr std::size_t LARGO_LECTURA_DAVID = 4000;  // characters

// A missing member, a wrong type and an input that is no object all give an empty string, so
// callers treat them alike. `contains` has to come first: indexing a const JSON object by an
// absent key is undefined.
std::string texto_arg(const nlohmann::json& entrada, const char* clave) {
    if (entrada.is_object() && entrada.contains(clave) && entrada[clave].is_string())
        return entrada[clave].get<std::string>();
    return {};
}

// Keeps the JSON type, with null for an absent member, so that the caller can tell a list or an
// object from anything else.
nlohmann::json valor_arg(const nlohmann::json& entrada, const char* clave) {
    if (entrada.is_object() && entrada.contains(clave)) return entrada[clave];
    return nullptr;
}

// The clamp comes before the cast because a negative difference would turn into a huge unsigned
// number.
std::uint64_t ms_desde(Reloj::time_point t0) {
    const auto d = plataforma::reloj().monotono() - t0;
    return static_cast<std::uint64_t>(std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(d).count()));
}

// substr cuts at the end of a shorter text, so a `t` shorter than `p` just compares unequal.
bool empieza(std::string_view t, std::string_view p) { return t.substr(0, p.size()) == p; }


// Runs a chain of checks, of which the first to fail supplies the answer: the kind of request,
// then its data, then the connection. Only a request that passes them all reaches OBS. `entrada`
// is taken by value because the coroutine outlives the expression that started it.
QCoro::Task<std::string> mirar_obs(nlohmann::json entrada, EstadoTurno* t) {
    const auto t0 = plataforma::reloj().monotono();
    const std::string peticion = texto_arg(entrada, "peticion");
    nlohmann::json datos = plan::datos_de_texto(valor_arg(entrada, "datos"));
    std::string resultado;
    bool de_obs = false;
    const auto clase = obs_puerta::clasificar_peticion(peticion);
    using Tipo = obs_puerta::ClasePeticion::Tipo;
    if (clase.tipo == Tipo::escritura) {
        resultado = TEXTO_CAMBIA;
    } else if (clase.tipo == Tipo::prohibida) {
        resultado = "No se puede: " + std::string(clase.motivo) + ".";
    } else if (clase.tipo == Tipo::desconocida) {
        resultado = "«" + peticion + "» no es una petición de lectura que yo use.";
    } else if (auto motivo = plan::revisar_datos(peticion, datos)) {
        resultado = "No: " + *motivo;
    } else if (!t->obs) {
        resultado = OBS_NO_CONECTADO;
    } else {
        auto conexion = t->obs->conexion;
        // `acceso` is held to the end of this block, so finding the scene item and sending the
        // request happen under the same hold. It can be granted and still be empty, which means
        // there is no client to ask.
        auto acceso = co_await conexion->tomar();
        if (!acceso->has_value()) {
            resultado = OBS_NO_CONECTADO;
        } else {
            obs::ClienteObs& cliente = **acceso;
            bool seguir = true;
            if (plan::es_peticion_de_elemento(peticion)) {
                auto canal = obs::canal_de(cliente);
                // Comes before the request because the item has to be resolved from `datos` first;
                // if that fails, nothing is sent.
                auto r = co_await obs_puerta::resolver_elemento(*canal, datos);
                if (!r.ok()) {
                    resultado = "No: " + r.error();
                    seguir = false;
                }
            }
            if (seguir) {
                // Data goes along only as an object with members; an empty object or null sends
                // the request with no data at all.
                std::optional<nlohmann::json> enviar;
                if (datos.is_object() && !datos.empty()) enviar = datos;
                auto pedido = obs::protocolo::peticion(cliente, peticion, std::move(enviar));
                auto r = co_await std::move(pedido);
                resultado = r.ok() ? obs_puerta::mostrar_peticion(*r) : "OBS contestó con un error: " + r.error().mensaje;
                de_obs = true;
            }
        }
    }
    // Success is read from the opening words: "No: ..." and "OBS contestó con un error" both give
    // false. Rewording a sentence above can therefore change what the turn records.
    const bool ok = !(empieza(resultado, "No") || empieza(resultado, "OBS"));
    t->miradas.push_back({std::string(titulo_mirar_obs(peticion)), "", ok, ms_desde(t0)});
    // What OBS answered, errors included, is wrapped as outside data; sentences written here go
    // back bare.
    co_return de_obs ? como_datos("OBS", resultado) : resultado;
}

// Free reads and permission reads share this path. "disco" has no row in the permission table and
// runs at once; "hardware" has one and needs its id in `permitidas`.
QCoro::Task<std::string> mirar_pc(nlohmann::json entrada, EstadoTurno* t) {
    const auto t0 = plataforma::reloj().monotono();
    const std::string que = texto_arg(entrada, "que");
    const auto fila = lectura_con_permiso(que);
    // Returns before anything is read or recorded, so a refused read leaves no line in `miradas`.
    // The text steers the model to pedir_permiso.
    if (fila && !t->permitidas.count(que))
        co_return "Para mirar «" + que +
            "» necesito el permiso del usuario. Pídelo con pedir_permiso, junto con todo lo demás que vayas a necesitar.";
    const std::string titulo = fila ? "Miré con tu permiso: " + fila->es : titulo_mirar_pc(que);
    // Windows is asked through child processes and the registry: on the pool.
    const std::string consulta = texto_arg(entrada, "consulta");
    const bool con_permiso = fila.has_value();
    // The lambda owns copies of what it needs and never touches `t`, since it runs on another
    // thread while the turn is suspended.
    auto trabajo = lib::en_pool([que, consulta, con_permiso]() -> pc::Lectura {
        if (con_permiso) return {pc::mirar_con_permiso(que), {}};
        return pc::mirar(que, consulta);
    });
    auto lectura = co_await std::move(trabajo);
    if (!lectura.ids.empty() && t->agente) {
        // The list belongs to the agent, not to this turn, so it is changed under its lock, held
        // until this block ends. proponer_plan later copies these ids to check a plan against
        // them.
        auto g = co_await t->agente->cerrojo_ids_winget.tomar();
        auto& ids = t->agente->ids_winget;
        for (const auto& id : lectura.ids)
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    // Narrower than the test in mirar_obs: an answer that merely starts with some other "No ..."
    // still counts as a successful read.
    const bool ok = !(empieza(lectura.texto, "No pude") || empieza(lectura.texto, "No sé") ||
                      empieza(lectura.texto, "No hay ninguna lectura"));
    t->miradas.push_back({titulo, "", ok, ms_desde(t0)});
    // What Windows answered (program names, winget's rows) is outside text.
    co_return ok ? como_datos("Windows", lectura.texto) : lectura.texto;
}

}  // namespace

namespace {

// Every read the model asks of david ends by then: a read that waits on a
// busy OBS connection must not hold the turn (it goes on by itself, and its
// answer is dropped).
constexpr auto LIMITE_MIRAR_DAVID = std::chrono::seconds(10);

// Both branches race the read against one deadline fixed at the start, and an empty result means
// time ran out. "chequeo" has its own branch because it brings back a structured report besides
// the text.
QCoro::Task<std::string> mirar_david(nlohmann::json entrada, EstadoTurno* t) {
    const auto t0 = plataforma::reloj().monotono();
    const auto limite = t0 + LIMITE_MIRAR_DAVID;
    const std::string que = texto_arg(entrada, "que");
    std::optional<std::string> texto;
    if (que == "chequeo") {
        auto lectura = revision_previa(t->obs);
        auto carrera = con_plazo(std::move(lectura), limite);
        auto r = co_await std::move(carrera);
        // The report is kept for the turn while the model gets just the text. A reply without a
        // report leaves an earlier one in place.
        if (r && r->chequeo) t->chequeo = std::move(r->chequeo);
        if (r) texto = std::move(r->texto);
    } else {
        auto lectura = leer_de_david(que, t->obs);
        auto carrera = con_plazo(std::move(lectura), limite);
        texto = co_await std::move(carrera);
    }
    // Recorded on a timeout too. The flag says whether an answer came in time, not what it said.
    t->miradas.push_back({titulo_mirar_david(que), "", texto.has_value(), ms_desde(t0)});
    if (!texto)
        co_return "No pude mirar «" + que + "»: no contestó en " + std::to_string(LIMITE_MIRAR_DAVID.count()) +
            " segundos. Sigue sin esa lectura.";
    // Cut first and wrapped after, so the limit never cuts into the wrapping.
    co_return como_datos("david", std::string(lib::utf8::primeros(*texto, LARGO_LECTURA_DAVID)));
}

QCoro::Task<std::string> mirar_streamlabs(nlohmann::json entrada, EstadoTurno* t) {
    const auto t0 = plataforma::reloj().monotono();
    const std::string recurso = texto_arg(entrada, "recurso");
    const std::string metodo = texto_arg(entrada, "metodo");
    std::vector<nlohmann::json> args;
    // Anything but a list leaves `args` empty, and the call is made with no arguments.
    if (auto a = valor_arg(entrada, "args"); a.is_array()) args.assign(a.begin(), a.end());
    // Checked before connecting, so a pair outside the list opens no connection and leaves no line
    // in `miradas`.
    if (!lectura_streamlabs_permitida(recurso, metodo))
        co_return "«" + recurso + "." + metodo + "» no es una lectura de Streamlabs que yo haga.";
    std::string resultado;
    auto conexion = co_await streamlabs::conectar(1);
    if (!conexion.ok()) {
        resultado = conexion.error();
    } else {
        auto pedido = streamlabs::peticion(*conexion, recurso, metodo, std::move(args));
        auto r = co_await std::move(pedido);
        // Only a real reply is wrapped as outside data and shortened for display by
        // mostrar_peticion; error texts keep their own wording.
        resultado = r.ok() ? como_datos("Streamlabs Desktop", obs_puerta::mostrar_peticion(*r))
                           : "Streamlabs contestó con un error: " + r.error();
    }
    t->miradas.push_back({"Mirar Streamlabs", "", true, ms_desde(t0)});
    co_return resultado;
}

// Loading a skill means returning its guide as the tool's answer. An unknown name gets the text
// from sin_habilidad and records nothing; the duration is 0 because nothing is waited for.
std::string usar_habilidad(const nlohmann::json& entrada, EstadoTurno* t) {
    const std::string nombre = texto_arg(entrada, "nombre");
    const Habilidad* h = buscar_habilidad(t->cargadas, nombre);
    if (!h) return sin_habilidad(t->cargadas, nombre);
    t->miradas.push_back({"Habilidad «" + h->nombre + "»", h->descripcion, true, 0});
    return h->guia;
}

std::string recordar(const nlohmann::json& entrada, EstadoTurno* t) {
    const std::string nota = texto_arg(entrada, "nota");
    if (!t->respaldos) return "No: " + std::string("no encuentro la carpeta de datos");
    auto r = cuaderno::apuntar(*t->respaldos, nota, obs::respaldo::ahora_unix());
    if (!r.ok()) return "No: " + r.error();
    // Reached only once the notebook has accepted the note, so `apuntado` lists no failed ones. It
    // holds the cleaned text rather than the model's raw one.
    t->apuntado.push_back(cuaderno::limpiar_nota(nota));
    return "Apuntado.";
}

// Ends the turn with a question for the user. The state is set only when a read remains to be
// asked for, so a request with nothing pending lets the turn carry on.
std::string pedir_permiso(const nlohmann::json& entrada, EstadoTurno* t) {
    auto filas = lecturas_pendientes(t->permitidas, valor_arg(entrada, "lecturas"));
    // Also the way out for an empty list, a value that is no list, and names outside the
    // permission table.
    if (filas.empty()) return std::string(TEXTO_YA_PERMITIDO);
    PeticionPermiso p;
    p.id = "permiso-" + std::to_string(obs::respaldo::ahora_unix());
    p.lecturas = std::move(filas);
    t->texto = texto_arg(entrada, "mensaje");
    t->permiso = std::move(p);
    t->parar = true;
    return std::string(TEXTO_PREGUNTA_HECHA);
}

// A plan passes two checks, the validation and then the gate's preview, before it gets its wording
// and is stored. Either check can turn it down; that raises `rechazos`, returns the reason to the
// model and leaves `plan` and `parar` untouched so the turn can go on.
QCoro::Task<std::string> proponer_plan(nlohmann::json entrada, EstadoTurno* t) {
    const auto t0 = plataforma::reloj().monotono();
    const auto propuesta = plan::leer_propuesta(entrada);
    std::vector<std::string> ids;
    if (t->agente) {
        // The lock is held just for the copy and let go before the slow validation. Without an
        // agent the list stays empty.
        auto g = co_await t->agente->cerrojo_ids_winget.tomar();
        ids = t->agente->ids_winget;
    }
    plan::Contexto c;
    c.escenas = t->escenas;
    c.entradas = t->entradas;
    c.filtros = t->filtros;
    c.tipos_entradas = t->tipos_entradas;
    c.perfiles = t->perfiles;
    c.perfil = t->perfil;
    c.colecciones = t->colecciones;
    c.parametros_perfil = t->parametros_perfil;
    c.ids_winget = std::move(ids);
    c.obs_conectado = t->obs_conectado;
    // The context carries one compile function for each of these four step kinds; none is set here
    // for "david".
    c.obs = &plan::compilar_obs;
    c.pc = &plan::compilar_pc;
    c.aparato = &plan::compilar_aparato;
    c.streamlabs = &plan::compilar_streamlabs;
    // A step that opens a program looks for it among the installed ones, and
    // the history is a file: the whole check runs on the pool.
    auto validacion = lib::en_pool([titulo = propuesta.titulo, pasos = propuesta.pasos, c = std::move(c)] {
        // Works on its own title, steps and context. `propuesta` keeps its originals because the
        // English wording below needs to know what the model left blank.
        return plan::validar_plan(titulo, pasos, c);
    });
    auto r = co_await std::move(validacion);
    if (!r.ok()) {
        ++t->rechazos;
        // The record gets at most 120 characters of the reason; the model gets all of it.
        t->miradas.push_back({"Revisar el plan", std::string(lib::utf8::primeros(r.error(), 120)), false, ms_desde(t0)});
        co_return "El plan no vale: " + r.error() + ". Corrígelo y vuelve a proponerlo.";
    }
    plan::Plan p = std::move(r).valor();
    // What the click's gate would keep home is said now, not after the click.
    std::vector<std::pair<std::size_t, obs::puerta_unica::Cambio>> sin_pesar;
    // The preview needs a live OBS. Without one it is skipped and `sin_pesar` stays empty.
    if (t->obs) {
        auto juicio = plan::previa_en_la_puerta(p, *t->obs);
        auto previa = co_await std::move(juicio);
        if (const auto& e = previa.rechazo) {
            ++t->rechazos;
            t->miradas.push_back({"Revisar el plan", std::string(lib::utf8::primeros(*e, 120)), false, ms_desde(t0)});
            // Unlike a validation error, this one offers telling the user as a way out, not just a
            // corrected plan.
            co_return "El plan no vale: " + *e + ". Díselo al usuario con esas palabras o propón otro plan.";
        }
        sin_pesar = std::move(previa.sin_pesar);
    }
    // Must run before the notes are added below: it replaces the words of untitled steps and would
    // wipe a note already there.
    if (t->idioma == "en") plan_en_ingles(p, propuesta.titulo, propuesta.pasos);
    // A switch the gate cannot weigh before the click: its card says so.
    for (const auto& [i, cambio] : sin_pesar)
        if (i < p.pasos.size()) p.pasos[i].que += ". " + plan::sin_pesar(cambio, t->idioma == "en");
    // The model may name the member in the user's language, so the first one that is not blank
    // wins and is stored untrimmed. With "mensaje" holding spaces and "message" holding "Done",
    // the text is "Done". If none fits, it stays empty.
    t->texto.clear();
    for (const char* clave : {"mensaje", "mensagem", "message", "nachricht", "messaggio"}) {
        const std::string m = texto_arg(entrada, clave);
        if (!lib::utf8::recortar(m).empty()) {
            t->texto = m;
            break;
        }
    }
    // Set last, after both checks have passed, so a plan that was turned down never stops the
    // turn.
    t->plan = std::move(p);
    t->parar = true;
    co_return std::string(TEXTO_PLAN_ENSENADO);
}

}  // namespace

// Returns a view of a literal, valid for the whole run. Several requests share a title on purpose
// of display, and names must match exactly.
std::string_view titulo_mirar_obs(std::string_view p) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 19> TITULOS = {{
        {"GetStats", "Mirar el rendimiento"},
        {"GetStreamStatus", "Mirar el rendimiento"},
        {"GetRecordStatus", "Mirar el rendimiento"},
        {"GetSceneList", "Mirar tus escenas"},
        {"GetCurrentProgramScene", "Mirar tus escenas"},
        {"GetInputList", "Mirar tus fuentes"},
        {"GetInputKindList", "Mirar tus fuentes"},
        {"GetInputMute", "Mirar el audio"},
        {"GetInputVolume", "Mirar el audio"},
        {"GetSpecialInputs", "Mirar el audio"},
        {"GetSourceFilter", "Mirar los filtros"},
        {"GetSourceFilterList", "Mirar los filtros"},
        {"GetSourceFilterKindList", "Mirar los filtros"},
        {"GetSceneItemList", "Mirar qué hay en la escena"},
        {"GetGroupSceneItemList", "Mirar qué hay en la escena"},
        {"GetInputSettings", "Mirar los ajustes de una fuente"},
        {"GetInputDefaultSettings", "Mirar los ajustes de una fuente"},
        {"GetVideoSettings", "Mirar la resolución"},
        {"", "Mirar OBS"},
    }};
    // The empty last row is never matched, so an empty or unlisted name takes the general title
    // after the loop.
    for (const auto& [peticion, titulo] : TITULOS)
        if (peticion == p && !peticion.empty()) return titulo;
    return "Mirar OBS";
}

// Unlisted names build their own title with underscores turned into spaces: "ajustes_juego"
// becomes "Mirar ajustes juego". Permission reads do not come through here from mirar_pc, which
// titles them from their table row.
std::string titulo_mirar_pc(std::string_view que) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> TITULOS = {{
        {"inicio", "Mirar qué arranca con Windows"},
        {"resumen", "Mirar tu PC"},
        {"energia", "Mirar el plan de energía"},
        {"crasheos", "Mirar los cierres y apagones"},
        {"procesos", "Mirar qué está gastando memoria"},
        {"buscar_programa", "Buscar el programa"},
    }};
    for (const auto& [nombre, titulo] : TITULOS)
        if (nombre == que) return std::string(titulo);
    std::string t = "Mirar " + std::string(que);
    for (char& c : t)
        if (c == '_') c = ' ';
    return t;
}

// A name without a title of its own is shown as given: "respaldos" becomes "Mirar respaldos".
std::string titulo_mirar_david(std::string_view que) {
    if (que == "chat") return "Leer el chat";
    if (que == "salud") return "Mirar frames y CPU";
    if (que == "chequeo") return "Repasar antes de salir";
    if (que == "diagnostico") return "Diagnosticar el directo";
    return "Mirar " + std::string(que);
}

// Resource and method must match within one row; two halves from different rows do not add up to a
// permitted read.
bool lectura_streamlabs_permitida(std::string_view recurso, std::string_view metodo) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> LECTURAS = {{
        {"ScenesService", "getScenes"},
        {"ScenesService", "getSceneNames"},
        {"ScenesService", "activeSceneId"},
        {"ScenesService", "activeScene"},
        {"Scene[", "getItems"},
        {"Scene[", "getNodes"},
        {"AudioService", "getSources"},
        {"AudioService", "getSource"},
        {"SourcesService", "getSources"},
        {"SourcesService", "getAvailableSourcesTypesList"},
        {"StreamingService", "getModel"},
    }};
    for (const auto& [r, m] : LECTURAS) {
        if (m != metodo) continue;
        // A row ending in "[" matches by its start, because an id follows the bracket.
        // "ScenesService" with "getItems" fails, since "Scenes" is not "Scene[". Rows need a
        // non-empty resource, as back() on an empty view is undefined.
        if (r.back() == '[' ? empieza(recurso, r) : recurso == r) return true;
    }
    return false;
}

// Puts English words where the model gave none and leaves its own titles alone, except on profile
// cards. Steps and `crudos` are paired by index, so both must be in the same order.
void plan_en_ingles(plan::Plan& p, std::string_view titulo_dado, const std::vector<plan::PasoCrudo>& crudos) {
    namespace cat = obs::acciones::catalogo;
    if (lib::utf8::recortar(titulo_dado).empty()) p.titulo = "What I'd do";
    for (std::size_t i = 0; i < p.pasos.size(); ++i) {
        auto& paso = p.pasos[i];
        // A step with no raw counterpart counts as titled and keeps its words.
        const bool sin_titulo = i < crudos.size() && lib::utf8::recortar(crudos[i].que).empty();
        std::string ingles;
        std::optional<std::string> perfil;
        std::visit(
            [&](auto& a) {
                using A = std::decay_t<decltype(a)>;
                if constexpr (std::is_same_v<A, plan::accion::David>) {
                    // Runs even for a step that has a title, because it changes what the action
                    // receives, not just the card. "en" is added only if the catalogue lists an
                    // `idioma` argument and the step does not already carry one.
                    if (const auto* fila = cat::buscar(a.accion)) {
                        for (const auto& arg : fila->argumentos)
                            if (arg.nombre == "idioma" && !a.argumentos.contains("idioma")) a.argumentos["idioma"] = "en";
                    }
                    // An action without an English title falls back to its own name.
                    ingles = std::string(cat::titulo_ingles(a.accion).value_or(a.accion));
                } else if constexpr (std::is_same_v<A, plan::accion::Obs>) {
                    // A profile's card is the program's own, whatever the model wrote.
                    for (const char* campo : {"profileName", "sceneCollectionName"})
                        if (auto n = a.datos.find(campo); n != a.datos.end() && n->is_string())
                            perfil = plan::tarjeta_perfil(a.peticion, n->template get<std::string>(), true);
                    // The values the card shows after its words stay, whole.
                    const std::string es = "Cambio en OBS (" + a.peticion + ")";
                    // Swaps the Spanish opening and keeps what follows it: "Cambio en OBS
                    // (SetInputMute) x" becomes "OBS change (SetInputMute) x". Words that do not
                    // start that way are dropped for the bare English ones.
                    ingles = "OBS change (" + a.peticion + ")" +
                             (paso.que.starts_with(es) ? paso.que.substr(es.size()) : std::string());
                } else if constexpr (std::is_same_v<A, plan::accion::Pc>) {
                    ingles = "Change on the PC";
                } else if constexpr (std::is_same_v<A, plan::accion::Deshacer>) {
                    ingles = "Put it back as it was";
                } else if constexpr (std::is_same_v<A, plan::accion::Aparato>) {
                    ingles = "Change the " + a.aparato;
                } else {
                    ingles = "Change in Streamlabs" + plan::detalle_streamlabs(a.metodo, a.args);
                }
            },
            paso.accion.que);
        // The profile card goes first, so it replaces even a title the model wrote.
        if (perfil) paso.que = *perfil;
        else if (sin_titulo) paso.que = ingles;
    }
}

// `llamada` is taken by value and lives in the coroutine, so `n` stays valid across suspensions.
// Moving `entrada` out does not disturb `nombre`. The names compared here must stay equal to those
// in HERRAMIENTAS, or a listed tool ends at the last line.
QCoro::Task<std::string> usar_herramienta(LlamadaHerramienta llamada, EstadoTurno* t) {
    const std::string& n = llamada.nombre;
    if (n == "mirar_obs") co_return co_await mirar_obs(std::move(llamada.entrada), t);
    if (n == "mirar_pc") co_return co_await mirar_pc(std::move(llamada.entrada), t);
    if (n == "mirar_david") co_return co_await mirar_david(std::move(llamada.entrada), t);
    if (n == "mirar_streamlabs") co_return co_await mirar_streamlabs(std::move(llamada.entrada), t);
    if (n == "proponer_plan") co_return co_await proponer_plan(std::move(llamada.entrada), t);
    // These last three are plain functions that never suspend, so they can borrow the input
    // instead of taking it over.
    if (n == "pedir_permiso") co_return pedir_permiso(llamada.entrada, t);
    if (n == "recordar") co_return recordar(llamada.entrada, t);
    if (n == "usar_habilidad") co_return usar_habilidad(llamada.entrada, t);
    co_return "No existe la herramienta «" + n + "».";
}

}  // namespace agente
