/*
 * Runs one turn of the conversation, from the streamer's message to a finished ResultadoTurno.
 * preparar looks at OBS, Streamlabs and the PC and writes what it finds into one context text,
 * leaving names, skills and looks in the shared EstadoTurno. turno then asks the model in a
 * bounded loop, running the tools it calls and sending their results back until it answers in
 * words or something stops it. Tools and loop talk through the same EstadoTurno: its text, plan,
 * permission and stop flag decide how the turn ends. The cost is noted on the failure path as well
 * as on the normal one.
 */
#include "agente/turno.hpp"

#include <QCoroFuture>

#include <algorithm>
#include <chrono>
#include <utility>

#include "agente/contexto.hpp"
#include "lib/redactor.hpp"
#include "agente/obs_puerta/foto.hpp"
#include "agente/pc/mirar.hpp"
#include "agente/llamadas.hpp"
#include "agente/mirar_david.hpp"
#include "agente/idioma.hpp"
#include "agente/plazo.hpp"
#include "agente/proveedor/cliente.hpp"
#include "agente/proveedor/costos.hpp"
#include "agente/proveedor/peticion.hpp"
#include "agente/respuesta.hpp"
#include "lib/base/numeros.hpp"
#include "lib/base/utf8.hpp"
#include "lib/pool.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/estado.hpp"
#include "obs/leer.hpp"
#include "obs/peticion.hpp"
#include "obs/rangos.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/reloj.hpp"
#include "streamlabs/cliente.hpp"

namespace agente {

namespace {

using Instante = std::chrono::steady_clock::time_point;
using namespace std::chrono_literals;

// One budget for the wait for the connection and the reads together.
constexpr auto LIMITE_VER_OBS = 4s;
// Counted from the start of each bounded look, so two looks in one turn have a limit each.
constexpr auto LIMITE_LECTURA = 5s;
constexpr std::size_t LARGO_MENSAJE = 2000;  // characters

std::uint64_t ms_desde(Instante t0) {
    const auto d = std::chrono::duration_cast<std::chrono::milliseconds>(plataforma::reloj().monotono() - t0);
    // The clamp comes before the cast: a negative difference would turn into a huge unsigned
    // number.
    return static_cast<std::uint64_t>(std::max<long long>(0, d.count()));
}

// As constructed it means "OBS not connected", and ver_obs returns it like that whenever it cannot
// get a view in time.
struct VistaObs {
    bool conectado = false;
    std::string foto;
    std::vector<std::string> escenas;
    std::vector<std::string> entradas;
    obs_puerta::FiltrosObs filtros;
    std::map<std::string, std::string> tipos_entradas;
    std::vector<std::string> perfiles;
    std::string perfil;  // the one on
    std::vector<std::string> colecciones;
    std::map<std::string, std::string> parametros_perfil;  // "categoría/nombre" → its value in OBS
};

// The texts of the list `clave` of an OBS answer.
std::vector<std::string> textos_de_lista(const nlohmann::json& respuesta, const char* clave) {
    // A missing list or one of another type gives an empty result, and entries that are not texts
    // are skipped.
    std::vector<std::string> n;
    if (!respuesta.is_object()) return n;
    const auto l = respuesta.find(clave);
    if (l == respuesta.end() || !l->is_array()) return n;
    for (const auto& e : *l)
        if (e.is_string()) n.push_back(e.get<std::string>());
    return n;
}

// Holds the connection lock for as long as it runs, even past the turn's
// deadline, so a late read never uses the connection unguarded.
QCoro::Task<VistaObs> leer_vista(std::shared_ptr<obs::ConexionCompartida> conexion,
                                 obs::ConexionCompartida::Acceso acceso) {
    VistaObs v;
    // The caller must have checked that the access holds a client; there is no check here.
    obs::ClienteObs& cliente = **acceso;
    auto foto = obs_puerta::foto_obs(cliente, &v.filtros);
    v.foto = co_await std::move(foto);
    v.conectado = true;
    // Answers are read back by position: 0 to 3 are these four, and profile parameter i is at 4 +
    // i. A new fixed request has to move that 4 here and in the checks below.
    std::vector<obs::protocolo::PeticionLote> listas(4);
    listas[0].tipo = "GetSceneList";
    listas[1].tipo = "GetInputList";
    listas[2].tipo = "GetProfileList";
    listas[3].tipo = "GetSceneCollectionList";
    // The profile parameters a plan may write: its card shows what each held.
    const auto parametros = obs::rangos::parametros_perfil();
    for (const auto& p : parametros)
        listas.push_back({"GetProfileParameter", nlohmann::json{{"parameterCategory", p.categoria}, {"parameterName", p.nombre}}});
    auto lote = co_await obs::protocolo::lote(cliente, std::move(listas));
    // Nothing below talks to OBS, so others may have the connection while the answers are sorted
    // out.
    acceso.soltar();
    (void)conexion;
    // A batch of another size could not be matched by position, so none of it is used. With 3
    // parameters 7 answers are expected, and the last parameter is at index 6. The snapshot in
    // v.foto stays valid either way.
    if (lote.ok() && lote->size() == 4 + parametros.size())
        for (std::size_t i = 0; i < parametros.size(); ++i)
            if (const auto& r = (*lote)[4 + i]; r.ok() && r->is_object() && (*r).value("parameterValue", nlohmann::json()).is_string())
                v.parametros_perfil[std::string(parametros[i].categoria) + "/" + std::string(parametros[i].nombre)] =
                    (*r)["parameterValue"].get<std::string>();
    if (lote.ok() && lote->size() == 4 + parametros.size()) {
        // The answers are judged one by one: a failed one leaves its own fields empty and the
        // others still count.
        if ((*lote)[0].ok() && (*lote)[0]->is_object())
            v.escenas = obs_puerta::nombres_escenas((*lote)[0]->value("scenes", nlohmann::json()));
        if ((*lote)[1].ok() && (*lote)[1]->is_object()) {
            const nlohmann::json entradas = (*lote)[1]->value("inputs", nlohmann::json());
            v.entradas = obs_puerta::nombres_entradas(entradas);
            v.tipos_entradas = obs_puerta::tipos_entradas(entradas);
        }
        // OBS's own names, for a step that switches profile or scene collection.
        if ((*lote)[2].ok()) {
            v.perfiles = textos_de_lista(*(*lote)[2], "profiles");
            v.perfil = obs::leer::texto(*(*lote)[2], "currentProfileName").value_or("");
        }
        if ((*lote)[3].ok()) v.colecciones = textos_de_lista(*(*lote)[3], "sceneCollections");
    }
    co_return v;
}

QCoro::Task<VistaObs> ver_obs(std::shared_ptr<obs::EstadoObs> estado) {
    if (!estado) co_return VistaObs{};
    // An instant, not a duration, so time spent waiting for the lock is taken from the reads: 3 s
    // of waiting leave 1 s.
    const Instante limite = plataforma::reloj().monotono() + LIMITE_VER_OBS;
    auto conexion = estado->conexion;
    auto acceso = co_await conexion->tomar_hasta([limite](std::function<void()> aviso) {
        return std::shared_ptr<void>(plataforma::reloj().alarma(limite, std::move(aviso)));
    });
    // Two cases end here: no access was given, or it was given but there is no client in it.
    if (!acceso || !(*acceso)->has_value()) co_return VistaObs{};
    auto lectura = leer_vista(conexion, std::move(*acceso));
    auto carrera = con_plazo(std::move(lectura), limite);
    auto v = co_await std::move(carrera);
    // Past the limit the whole view is given up, even the parts already read, so the model is told
    // OBS is not connected.
    co_return v.value_or(VistaObs{});
}

// An empty text means there is nothing to add. The scenes are required; the active scene, the
// streaming model and the audio sources may fail one by one and reach bloque_streamlabs as
// nullopt.
QCoro::Task<std::string> ver_streamlabs() {
    auto c = co_await streamlabs::conectar(1);
    if (!c.ok()) co_return std::string();
    auto escenas = co_await streamlabs::pedir(*c, "ScenesService", "getScenes");
    if (!escenas.ok()) co_return std::string();
    auto activa = co_await streamlabs::pedir(*c, "ScenesService", "activeSceneId");
    auto modelo = co_await streamlabs::pedir(*c, "StreamingService", "getModel");
    auto audio = co_await streamlabs::pedir(*c, "AudioService", "getSources");
    auto opcional = [](lib::Resultado<nlohmann::json>& r) {
        return r.ok() ? std::optional<nlohmann::json>(*r) : std::nullopt;
    };
    co_return bloque_streamlabs(*escenas, opcional(activa), opcional(modelo), opcional(audio));
}

// Any value other than "otro" and "en" gets the Spanish note. A note goes out in all cases, since
// the earlier turns may be in another language than this message.
std::string nota_de_idioma(std::string_view idioma) {
    if (idioma == "otro")
        return "[Este mensaje no está en español ni en inglés: contesta en ese mismo idioma, también los títulos del "
               "plan]";
    if (idioma == "en") return "[Este mensaje está en inglés: contesta en inglés, también los títulos del plan]";
    return "[Este mensaje está en español: contesta en español, también los títulos del plan, aunque antes se "
           "hablara en inglés]";
}

std::string unir(const std::vector<std::string>& v, std::string_view sep) {
    std::string o;
    for (const auto& s : v) {
        if (!o.empty()) o += sep;
        o += s;
    }
    return o;
}

// Everything before the first model request: the looks, the context text
// and the turn's state.
// The streamer's message as the model may read it: redacted as the last of
// the conversation's messages of the streamer, so a password named in one
// and given in this one goes too.
std::string mensaje_redactado(const std::vector<Vuelta>& historial, std::string_view mensaje) {
    // Just the streamer's own turns are gathered; the redactor reads them in order as one
    // conversation.
    std::vector<std::string> del_usuario;
    for (const Vuelta& v : historial)
        if (v.de == "usuario") del_usuario.push_back(v.texto);
    const std::string este(lib::utf8::primeros(mensaje, LARGO_MENSAJE));
    // The history may already end with this message. Without the pop it would be there twice, once
    // whole and once cut. The comparison is with the uncut text, as the history would hold it.
    if (!del_usuario.empty() && del_usuario.back() == mensaje) del_usuario.pop_back();
    del_usuario.push_back(este);
    // The list has at least the message just added, so back() is valid.
    return lib::redactar_conversacion(del_usuario).back();
}

// Fills `t` and `res` as it goes and returns the context text. It works through pointers, so the
// three objects must outlive the task; turno keeps them in its own frame and awaits it at once.
// The order of the pieces is the order the model reads them in, with the streamer's message at the
// end.
QCoro::Task<std::string> preparar(EntradaTurno* e, EstadoTurno* t, ResultadoTurno* res, Instante inicio) {
    // OBS first, under one limit for the lock and the reads.
    auto vista = co_await ver_obs(e->obs);
    t->obs_conectado = vista.conectado;
    t->escenas = std::move(vista.escenas);
    t->entradas = std::move(vista.entradas);
    t->filtros = std::move(vista.filtros);
    t->tipos_entradas = std::move(vista.tipos_entradas);
    t->perfiles = std::move(vista.perfiles);
    t->perfil = std::move(vista.perfil);
    t->colecciones = std::move(vista.colecciones);
    t->parametros_perfil = std::move(vista.parametros_perfil);
    res->tiempos.ver_obs = ms_desde(inicio);

    std::string ctx = std::string(CABEZA_CONTEXTO) + "\n";
    // vista.conectado and vista.foto are read here because they were not moved into `t` above.
    ctx += vista.conectado ? como_datos("OBS", vista.foto) : std::string(OBS_NO_CONECTADO);
    ctx += "\n";

    const std::string slobs = co_await ver_streamlabs();
    if (!slobs.empty()) ctx += como_datos("Streamlabs Desktop", slobs) + "\n";

    // Whether a protected game runs: the model must not touch it.
    auto juego = lib::en_pool([] { return pc::mirar_juego(); });
    ctx += co_await std::move(juego) + "\n";

    // Without a backup folder there is no history or notebook to read, and the turn goes on
    // without them.
    if (t->respaldos) {
        const auto cambios =
            lineas_de_cambios(obs::acciones::historial::leer(*t->respaldos), obs::respaldo::ahora_unix());
        // The titles come from a file on disk: data, like every other outside text.
        if (!cambios.empty())
            ctx += "\n[Lo último que cambió david]\n" + como_datos("tu historial de cambios", cambios) + "\n";
        if (auto notas = lineas_del_cuaderno(*t->respaldos))
            ctx += "\n[Lo que sé de este streamer]\n" + como_datos("tu cuaderno", *notas) + "\n";
    }

    ctx += "\n" + nota_de_idioma(t->idioma) + "\n";

    const auto permitidas = co_await lecturas_permitidas(e->agente);
    if (!permitidas.empty())
        ctx += "\n[Lecturas de Windows que el usuario ya te permitió en esta sesión]\n" + unir(permitidas, ", ") + "\n";

    // The built-in skills come whatever the data folder says; the streamer's
    // files are read off this thread, and only when they changed.
    std::optional<std::filesystem::path> carpeta_habilidades;
    // The folder sits beside the backup folder, not inside it: backups in datos/respaldos mean
    // skills in datos/habilidades.
    if (t->respaldos) carpeta_habilidades = t->respaldos->parent_path() / "habilidades";
    auto carga = lib::en_pool([carpeta_habilidades] { return habilidades_vigentes(carpeta_habilidades); });
    t->cargadas = co_await std::move(carga);
    // Needs t->cargadas filled first. The choice made here also decides below whether the
    // diagnosis is run, and later the settings of the model request.
    t->elegidas = habilidades_del_turno(t->cargadas, e->mensaje, e->historial);
    for (const auto& h : t->elegidas)
        ctx += "\n[Habilidad «" + h.nombre + "» — síguela para este pedido; no la cites]\n" + h.guia + "\n";

    // Kept aside instead of added to the looks at once, so that the skills come first in that
    // list.
    std::optional<Mirada> diagnostico, repaso;
    const bool con_rendimiento = std::any_of(t->elegidas.begin(), t->elegidas.end(),
                                             [](const Habilidad& h) { return h.nombre == "rendimiento-directo"; });
    if (t->obs_conectado && con_rendimiento) {
        const auto t0 = plataforma::reloj().monotono();
        auto lectura = leer_de_david("diagnostico", e->obs);
        auto carrera = con_plazo(std::move(lectura), t0 + LIMITE_LECTURA);
        auto d = co_await std::move(carrera);
        // A read that missed its limit adds neither text nor look: the streamer is not shown a
        // check that did not happen.
        if (d) {
            ctx += "\n[Diagnóstico del directo, mirado ahora mismo: no hace falta pedirlo otra vez]\n" +
                   como_datos("david", *d) + "\n";
            diagnostico = Mirada{"Diagnosticar el directo", "Antes de pensar, para no gastar vueltas", true, ms_desde(t0)};
        }
    }
    if (t->obs_conectado && pide_revision_previa(e->mensaje)) {
        const auto t0 = plataforma::reloj().monotono();
        auto lectura = revision_previa(e->obs);
        auto carrera = con_plazo(std::move(lectura), t0 + LIMITE_LECTURA);
        auto r = co_await std::move(carrera);
        // The result is split in two: the text goes to the model, the measured check to the
        // streamer's card. Without a check there would be no card, and the text above promises
        // one, so both are left out.
        if (r && r->chequeo) {
            ctx += "\n[Revisión antes de salir, mirada ahora mismo (no hace falta pedirla otra vez). El usuario la ve "
                   "en una tarjeta con medidores debajo de tu respuesta: no la repitas punto por punto. Di en una o "
                   "dos frases si puede salir y qué arreglarías primero; si hay algo que arreglar, propónlo]\n" +
                   como_datos("david", r->texto) + "\n";
            t->chequeo = std::move(r->chequeo);
            const bool en = t->idioma == "en";
            repaso = Mirada{en ? "Check before going live" : "Repasar antes de salir",
                            en ? "Mic, scene, clips and performance, measured" : "Micro, escena, clips y rendimiento, medidos",
                            true, ms_desde(t0)};
        }
    }

    // When all the skills were chosen their guides are already in the context and there is nothing
    // left to offer. Otherwise the whole list is given, chosen ones included.
    if (t->elegidas.size() < t->cargadas.size()) {
        std::vector<std::string> lineas;
        for (const auto& h : t->cargadas) lineas.push_back("- " + h.nombre + ": " + h.descripcion);
        ctx += "\n[Habilidades que puedes leer con usar_habilidad si este pedido las necesita]\n" + unir(lineas, "\n") + "\n";
    }
    ctx += "\n[Mensaje del usuario]\n" + mensaje_redactado(e->historial, e->mensaje);

    for (const auto& h : t->elegidas) t->miradas.push_back({"Habilidad «" + h.nombre + "»", h.descripcion, true, 0});
    if (diagnostico) t->miradas.push_back(*diagnostico);
    if (repaso) t->miradas.push_back(*repaso);
    co_return ctx;
}

// Called once on whichever path ends the turn. It writes nothing when there is no backup folder or
// when the expense has no entry to make.
void anotar_coste(const EstadoTurno& t, const proveedor::GastoTurno& gasto) {
    if (!t.respaldos) return;
    if (auto a = gasto.apunte(obs::respaldo::ahora_unix(), nombres_habilidades(t.elegidas)))
        (void)proveedor::apuntar_coste(*t.respaldos, *a);  // a cost line that cannot be written is not the turn's failure
}

}  // namespace

// Takes the input by value: the coroutine outlives the call expression, and preparar and the tools
// work on data held in this frame.
QCoro::Task<lib::Resultado<ResultadoTurno>> turno(EntradaTurno e) {
    const Instante inicio = plataforma::reloj().monotono();
    EstadoTurno t;
    t.obs = e.obs;
    t.agente = e.agente;
    t.mensaje = e.mensaje;
    t.idioma = std::string(idioma_del_mensaje(e.mensaje));
    if (auto carpeta = obs::respaldo::carpeta_respaldos(); carpeta.ok()) t.respaldos = *carpeta;
    ResultadoTurno res;

    const std::string contexto = co_await preparar(&e, &t, &res, inicio);
    std::vector<nlohmann::json> mensajes = mensajes_del_turno(e.historial, contexto);
    // Has to come after preparar, because the chosen skills take part in the settings.
    const proveedor::Proveedor ajustes =
        ajustes_del_turno(e.ajustes, t.elegidas, plataforma::entorno::leer("DAVID_DISENA_ESFUERZO"));
    {
        // Read after the looks, into a set that the tools can consult through `t`.
        const auto permitidas = co_await lecturas_permitidas(e.agente);
        t.permitidas.insert(permitidas.begin(), permitidas.end());
    }

    proveedor::GastoTurno gasto(ajustes.modelo);
    res.modelo = ajustes.modelo;
    // One model request per pass. The last one is sent with tools not permitted, so that the model
    // closes in words instead of asking for a look nobody would read.
    for (unsigned n = 1; n <= MAXIMO_PETICIONES; ++n) {
        const bool ultima = n == MAXIMO_PETICIONES;
        const auto t0 = plataforma::reloj().monotono();
        // Counted before the request, so one that fails is counted too.
        gasto.contar_vuelta();
        auto pedido = proveedor::pedir_agente(ajustes, mensajes, !ultima);
        auto r = co_await std::move(pedido);
        res.tiempos.modelo.push_back(ms_desde(t0));
        if (!r.ok()) {
            // What earlier requests cost is spent all the same.
            anotar_coste(t, gasto);
            co_return lib::falla(r.error());
        }
        gasto.sumar(*r);
        // Replaced, not added up: the size of the latest prompt, whether fresh, read from the
        // cache or written to it. With 200, 9000 and 800 it is 10000.
        res.contexto = r->uso.entrada + r->uso.cache + r->uso.escrito;
        if (!r->modelo.empty()) res.modelo = r->modelo;
        // Comes before the other cases: a refused reply has its text replaced and its tool calls
        // are not run.
        if (r->rechazada) {
            t.texto = TEXTO_RECHAZO;
            break;
        }
        // A reply cut at its length limit may end inside a tool's input:
        // nothing of it is run, and the streamer is told it was cut.
        if (r->cortada) {
            const std::string_view dicho = lib::utf8::recortar(r->texto);
            // The text that did arrive is kept, with the notice in a paragraph of its own; a blank
            // reply leaves just the notice.
            t.texto = dicho.empty() ? std::string(TEXTO_CORTADA) : std::string(dicho) + "\n\n" + std::string(TEXTO_CORTADA);
            break;
        }
        // No tool calls means the model has finished, and its text is the answer.
        if (r->llamadas.empty()) {
            t.texto = r->texto;
            break;
        }
        // The reply goes back with its own blocks before the results, since the server matches
        // each tool_result to a tool_use of the message just before it.
        mensajes.push_back({{"role", "assistant"}, {"content", r->contenido}});
        nlohmann::json resultados = nlohmann::json::array();
        for (auto& llamada : r->llamadas) {
            // Copied before the call is moved away, as the result below must carry the same id.
            std::string id = llamada.id;
            // Awaited one after another, in the model's order: the tools all write to the same
            // `t`, so running them at once would mix their changes.
            auto uso = usar_herramienta(std::move(llamada), &t);
            // Levels with a decimal comma, as the model is to say them back.
            std::string texto = lib::coma_en_db(co_await std::move(uso));
            resultados.push_back({{"type", "tool_result"}, {"tool_use_id", std::move(id)}, {"content", std::move(texto)}});
        }
        mensajes.push_back({{"role", "user"}, {"content", std::move(resultados)}});
        // A tool asked to end the turn. The text is whatever it left in t.texto, or one of the
        // fallbacks below if that is empty.
        if (t.parar) break;
        // True from the third refusal on; it keeps the model from spending the remaining requests
        // on more of them.
        if (t.rechazos > 2) {
            t.texto = TEXTO_TRES_INTENTOS;
            break;
        }
        // Out of requests and still calling tools: the words that came with the calls serve as the
        // answer. A blank text does not overwrite what a tool may have left.
        if (ultima && !lib::utf8::recortar(r->texto).empty()) t.texto = r->texto;
    }

    anotar_coste(t, gasto);
    res.consumo = gasto.uso();
    res.texto = limpiar_respuesta(t.texto);
    // Checked after the cleaning, which can empty a text that had something in it.
    if (res.texto.empty()) res.texto = t.plan ? "Esto es lo que haría:" : "Hecho el repaso. ¿Qué quieres que cambie?";
    if (t.plan && t.agente) {
        auto g = co_await t.agente->cerrojo_planes.tomar();
        // The plan is stored by id, under its lock, so it can be found after the turn. This copy
        // has to be made before t.plan is moved into the result; a plan with the same id is
        // replaced.
        t.agente->planes.insert_or_assign(t.plan->id, *t.plan);
    }
    res.tiempos.total = ms_desde(inicio);
    if (t.permiso && t.agente) {
        auto g = co_await t.agente->cerrojo_peticion_permiso.tomar();
        // There is one slot, so a new request takes the place of an earlier one. A turn that asks
        // for nothing leaves the slot as it was.
        t.agente->peticion_permiso = *t.permiso;
    }
    // The moves come last: from here on `t` must not be read for these members.
    res.plan = std::move(t.plan);
    res.permiso = std::move(t.permiso);
    res.chequeo = std::move(t.chequeo);
    res.miradas = std::move(t.miradas);
    res.apuntado = std::move(t.apuntado);
    co_return res;
}

}  // namespace agente
