#include "agente/plan/ejecutar.hpp"

#include <QCoroFuture>

#include <algorithm>
#include <exception>
#include <limits>
#include <variant>

#include "agente/pc/acciones.hpp"
#include "agente/obs_puerta/deshacer_obs.hpp"
#include "agente/plan/cotejo.hpp"
#include "agente/plan/interrumpidos.hpp"
#include "agente/plan/pasos_obs.hpp"
#include "agente/plan/validar.hpp"
#include "chat/deshacer.hpp"
#include "chat/ejecutar.hpp"
#include "json/campos.hpp"
#include "json/escritor.hpp"
#include "lib/base/archivos.hpp"
#include "lib/base/corte.hpp"
#include "lib/base/cuenta.hpp"
#include "lib/base/utf8.hpp"
#include "lib/eventos.hpp"
#include "lib/panico_proceso.hpp"
#include "lib/pool.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/cliente.hpp"
#include "obs/leer.hpp"
#include "obs/peticion.hpp"
#include "obs/puerta_unica.hpp"
#include "obs/rangos.hpp"
#include "obs/reglas_ajustes.hpp"
#include "obs/respaldo/captura.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "obs/respaldo/instantanea.hpp"
#include "plataforma/reinicio_obs.hpp"
#include "plataforma/windows_raiz.hpp"
#include "streamlabs/acciones.hpp"

namespace agente::plan {

using nlohmann::json;

namespace {

// A step that broke inside david half-way, after its request may have gone
// out: its change may be made all the same.
constexpr std::string_view SE_CAYO =
    "algo falló dentro de david a mitad de este paso: puede que el cambio se haya hecho, míralo antes de repetirlo";

Entrada fallo(std::string detalle) {
    Entrada e;
    e.ok = false;
    e.detalle = std::move(detalle);
    return e;
}

// A change that came back without being done: OBS said no, or the link to
// OBS ended first, which is not OBS refusing it (and whether it ran is not
// known).
std::string no_hecho(const obs::ErrorObs& e) {
    switch (e.tipo) {
        case obs::TipoErrorObs::Rechazada:
            // Our own last gate refused it: OBS never saw it.
            if (obs::puerta_unica::rechazo_de_la_puerta(e)) return "n" + e.mensaje.substr(1);
            return "OBS no lo aceptó: " + e.mensaje;
        case obs::TipoErrorObs::Conexion:
            return "OBS se cerró o cortó la conexión, y no sé si llegó a hacerlo (" + e.mensaje + ")";
        case obs::TipoErrorObs::Tiempo: return "OBS dejó de contestar, y no sé si llegó a hacerlo";
        default: return e.mensaje;
    }
}

bool activo(const obs::Contestado& r) {
    return r.ok() && r->is_object() && r->contains("outputActive") && (*r)["outputActive"] == json(true);
}

std::optional<std::int64_t> entero64(const json& v) {
    if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
    if (v.is_number_unsigned() && v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return static_cast<std::int64_t>(v.get<std::uint64_t>());
    }
    return std::nullopt;
}

const json* miembro(const json& d, const char* clave) {
    if (!d.is_object()) return nullptr;
    auto it = d.find(clave);
    return it == d.end() ? nullptr : &*it;
}

// The settings a step writes, checked against the real kind that the read
// before it found; nothing when the step writes no settings.
std::optional<std::string> revisar_con_tipo(std::string_view peticion, const json& datos, const json& leido) {
    const json* tipo = miembro(leido, peticion == "SetInputSettings" ? "inputKind" : "filterKind");
    const std::string real = tipo && tipo->is_string() ? tipo->get<std::string>() : "?";
    if (peticion == "RemoveSourceFilter") {
        // Its undo creates the filter again with the settings it has now: a
        // filter that could not be put back that way is not taken off.
        const json* ajustes = miembro(leido, "filterSettings");
        if (auto e = obs::reglas_ajustes::revisar(obs::reglas_ajustes::Clase::filtro, real, ajustes ? *ajustes : json())) {
            return "si lo quito no lo puedo volver a poner (" + *e + ")";
        }
        return std::nullopt;
    }
    return obs::reglas_ajustes::revisar_peticion(peticion, datos, real);
}

// The changes whose read must be back before they go out: what they may write
// depends on what the read finds.
bool lee_antes(std::string_view p) {
    return p == "SetInputSettings" || p == "SetSourceFilterSettings" || p == "RemoveSourceFilter";
}

QCoro::Task<void> esperar_escena(obs::Canal& canal, const json& datos) {
    const json* nombre = miembro(datos, "sceneName");
    const std::string buscada = nombre && nombre->is_string() ? nombre->get<std::string>() : std::string();
    for (int i = 0; i < 30; ++i) {
        auto r = co_await canal.una(obs::pedido("GetSceneList"));
        if (r.ok()) {
            if (const json* escenas = miembro(*r, "scenes"); escenas && escenas->is_array()) {
                for (const auto& e : *escenas) {
                    const json* n = miembro(e, "sceneName");
                    if (n && n->is_string() && n->get<std::string>() == buscada) co_return;
                }
            }
        }
        co_await canal.pausa(std::chrono::milliseconds(100));
    }
}

// OBS drops a removed source's item from a scene only when it draws that
// scene: one off the air keeps the item, and with it the source and its name,
// for as long as it stays off. Those items are the removal's own (their
// source is the one removed), so they go too, and OBS lets the source go.
// No request takes an item out of a group: the groups that still hold the
// source are answered, for the step to say why OBS keeps it.
QCoro::Task<std::vector<std::string>> quitar_restos(obs::Canal& canal, std::string nombre,
                                                    obs::protocolo::Origen origen) {
    std::vector<std::string> grupos;
    auto lista = co_await canal.una(obs::pedido("GetSceneList"));
    const json* escenas = lista.ok() ? miembro(*lista, "scenes") : nullptr;
    if (!escenas || !escenas->is_array()) co_return grupos;
    std::vector<json> nombres;
    std::vector<obs::Pedido> lecturas;
    for (const auto& e : *escenas) {
        const json* n = miembro(e, "sceneName");
        if (!n || !n->is_string()) continue;
        nombres.push_back(*n);
        lecturas.push_back(obs::pedido("GetSceneItemList", {{"sceneName", *n}}));
    }
    auto items = co_await obs::lote_por_pedido(canal, std::move(lecturas));
    std::vector<obs::Pedido> quitar;
    for (std::size_t k = 0; k < items.size() && k < nombres.size(); ++k) {
        const json* lista_items = items[k].ok() ? miembro(*items[k], "sceneItems") : nullptr;
        if (!lista_items || !lista_items->is_array()) continue;
        for (const auto& it : *lista_items) {
            const json* fuente = miembro(it, "sourceName");
            const json* id = miembro(it, "sceneItemId");
            const json* grupo = miembro(it, "isGroup");
            if (grupo && grupo->is_boolean() && grupo->get<bool>() && fuente && fuente->is_string() &&
                std::find(grupos.begin(), grupos.end(), fuente->get<std::string>()) == grupos.end())
                grupos.push_back(fuente->get<std::string>());
            if (!fuente || *fuente != json(nombre) || !id || !id->is_number_integer()) continue;
            quitar.push_back(obs::pedido("RemoveSceneItem", {{"sceneName", nombres[k]}, {"sceneItemId", *id}}, origen));
        }
    }
    // One OBS already dropped answers «not found»: nothing to do either way.
    if (!quitar.empty()) (void)co_await obs::lote_por_pedido(canal, std::move(quitar));
    std::vector<std::string> con_ella;
    if (grupos.empty()) co_return con_ella;
    std::vector<obs::Pedido> dentro;
    for (const auto& g : grupos) dentro.push_back(obs::pedido("GetGroupSceneItemList", {{"sceneName", g}}));
    auto listas = co_await obs::lote_por_pedido(canal, std::move(dentro));
    for (std::size_t k = 0; k < listas.size() && k < grupos.size(); ++k) {
        const json* items_grupo = listas[k].ok() ? miembro(*listas[k], "sceneItems") : nullptr;
        if (!items_grupo || !items_grupo->is_array()) continue;
        for (const auto& it : *items_grupo) {
            const json* fuente = miembro(it, "sourceName");
            if (fuente && *fuente == json(nombre)) {
                con_ella.push_back(grupos[k]);
                break;
            }
        }
    }
    co_return con_ella;
}

// The scene a new item lands in.
json escena_destino(std::string_view peticion, const json& datos) {
    if (peticion == "DuplicateSceneItem") {
        if (const json* d = miembro(datos, "destinationSceneName"); d && d->is_string()) return *d;
    }
    const json* s = miembro(datos, "sceneName");
    return s ? *s : json(nullptr);
}

}  // namespace

std::optional<std::vector<std::int64_t>> ids_de_elementos(const json& lista) {
    const json* items = miembro(lista, "sceneItems");
    if (!items || !items->is_array()) return std::nullopt;
    std::vector<std::int64_t> ids;
    for (const auto& it : *items) {
        const json* id = miembro(it, "sceneItemId");
        auto n = id ? entero64(*id) : std::nullopt;
        if (!n) return std::nullopt;
        ids.push_back(*n);
    }
    return ids;
}

QCoro::Task<std::optional<std::vector<std::int64_t>>> elementos_de(obs::Canal& canal, json escena) {
    if (!escena.is_string()) co_return std::nullopt;
    json datos = json::object();
    datos["sceneName"] = std::move(escena);
    obs::Pedido leer = obs::pedido("GetSceneItemList", std::move(datos));
    auto r = co_await canal.una(std::move(leer));
    if (!r.ok()) co_return std::nullopt;
    co_return ids_de_elementos(*r);
}

namespace {

bool es_reinicio(const Paso& p) {
    const auto* pc = std::get_if<accion::Pc>(&p.accion.que);
    return pc && pc->accion == "reiniciar_obs";
}

ResultadoPlan negativa(std::size_t total, std::string motivo) {
    ResultadoPlan r;
    r.total = total;
    r.motivo = std::move(motivo);
    return r;
}

std::uint64_t ahora_de(const Entorno& e) { return e.ahora ? e.ahora() : obs::respaldo::ahora_unix(); }

}  // namespace

nlohmann::ordered_json aviso_en_json(const AvisoPaso& a) {
    nlohmann::ordered_json o;
    o["plan"] = a.plan;
    o["paso"] = a.paso;
    o["estado"] = a.estado;
    o["detalle"] = a.detalle;
    return o;
}

void avisar_paso(const AvisoPaso& aviso) {
    try {
        lib::emitir("david-plan", json::parse(aviso_en_json(aviso).dump()));
    } catch (...) {
        // An event that cannot go out changes nothing in the run.
    }
}

nlohmann::ordered_json resultado_en_json(const ResultadoPlan& r) {
    nlohmann::ordered_json o;
    o["hechos"] = r.hechos;
    o["total"] = r.total;
    o["entradas"] = nlohmann::ordered_json::array();
    for (const auto& e : r.entradas) o["entradas"].push_back(::json::a_ordenado(e));
    o["deshacer"] = ::json::o_nulo(r.deshacer);
    o["reiniciar"] = r.reiniciar;
    o["motivo"] = ::json::o_nulo(r.motivo);
    o["aviso"] = ::json::o_nulo(r.aviso);
    o["palabraDeshacer"] = ::json::o_nulo(r.palabraDeshacer);
    return o;
}

std::string resultado_ejecucion(const ResultadoPlan& r) { return ::json::compacto(resultado_en_json(r)); }

bool palabra_coincide(std::string_view escrita, std::string_view del_plan) {
    const std::string_view e = lib::utf8::recortar(escrita);
    if (e.size() != del_plan.size()) return false;
    for (std::size_t i = 0; i < e.size(); ++i) {
        auto bajar = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (bajar(e[i]) != bajar(del_plan[i])) return false;
    }
    return true;
}

QCoro::Task<Entrada> paso_obs_en(obs::Canal& canal, std::string peticion, json datos, AntesDeEnviar antes,
                                 obs::protocolo::Origen origen) {
    if (auto e = obs::rangos::revisar(peticion, datos)) co_return fallo("no lo mando: " + *e);
    if (es_peticion_de_elemento(peticion)) {
        auto r = co_await obs_puerta::resolver_elemento(canal, datos);
        if (!r.ok()) co_return fallo(r.error());
    }

    if (peticion == "RemoveScene") {
        std::vector<obs::Pedido> guardia = {obs::pedido("GetStreamStatus"), obs::pedido("GetSceneList")};
        auto r = co_await obs::lote_por_pedido(canal, std::move(guardia));
        const bool en_directo = activo(r[0]);
        std::optional<std::string> al_aire;
        if (r[1].ok()) {
            if (const json* n = miembro(*r[1], "currentProgramSceneName"); n && n->is_string()) al_aire = n->get<std::string>();
        }
        std::optional<std::string> nombrada;
        if (const json* n = miembro(datos, "sceneName"); n && n->is_string()) nombrada = n->get<std::string>();
        // Both named and equal, or neither known: the scene on air.
        if (en_directo && al_aire == nombrada) {
            co_return fallo("No borro la escena que está al aire en pleno directo: cambia antes a otra.");
        }
    }

    const auto desde_eventos = canal.marca_eventos();
    std::optional<obs::Pedido> lectura = obs_puerta::lectura_previa(peticion, datos);
    std::optional<json> leido;
    obs::Contestado respuesta = obs::error_obs(obs::TipoErrorObs::Protocolo, "sin respuesta");
    const bool anota = static_cast<bool>(antes);
    if (lectura && !lee_antes(peticion) && !anota) {
        // The read and the change in one serial batch: OBS runs the read first.
        obs::Pedido cambio = obs::pedido(peticion, datos, origen);
        std::vector<obs::Pedido> juntos = {std::move(*lectura), std::move(cambio)};
        auto r = co_await canal.lote(std::move(juntos));
        if (!r.ok()) co_return fallo(no_hecho(r.error()));
        if ((*r)[0].ok()) leido = *(*r)[0];
        respuesta = std::move((*r)[1]);
    } else {
        if (lectura) {
            auto r = co_await canal.una(std::move(*lectura));
            if (r.ok()) leido = *r;
        }
        if (lee_antes(peticion)) {
            // Settings go out only once they fit the kind OBS says the
            // source or filter is.
            if (!leido) co_return fallo("no lo mando: no pude leer de qué tipo es, y sus ajustes dependen de eso");
            if (auto e = revisar_con_tipo(peticion, datos, *leido)) co_return fallo("no lo mando: " + *e);
            if (auto defecto = obs_puerta::lectura_por_defecto(peticion, datos, *leido)) {
                auto d = co_await canal.una(std::move(*defecto));
                if (d.ok()) obs_puerta::completar_con_defecto(peticion, datos, *leido, *d);
            }
            // What the undo would write back must pass the same checks, or
            // the change could never be taken back: then it is not made.
            const Inverso previsto = obs_puerta::inverso_de(peticion, datos, leido);
            for (const auto& [tipo, vuelta] : previsto.peticiones) {
                if (auto e = revisar_peticion_guardada(tipo, vuelta)) {
                    co_return fallo("no lo mando: si lo cambio no lo puedo dejar como estaba (" + *e + ")");
                }
            }
        }
        if (anota) {
            // What puts the step back is on disk before the step goes out.
            EnVuelo vuelo;
            if (peticion == "CreateSceneItem" || peticion == "DuplicateSceneItem") {
                vuelo.elementosAntes = co_await elementos_de(canal, escena_destino(peticion, datos));
            } else {
                vuelo.inversoObs = obs_puerta::inverso_de(peticion, datos, leido);
            }
            const bool anotado = co_await antes(std::move(vuelo));
            if (!anotado) co_return fallo(std::string(textos::SIN_ANOTAR));
            lib::punto_de_corte("plan-antes-de-enviar");
        }
        obs::Pedido cambio = obs::pedido(peticion, datos, origen);
        respuesta = co_await canal.una(std::move(cambio));
        if (anota) lib::punto_de_corte("plan-enviado");
    }
    if (!respuesta.ok()) co_return fallo(no_hecho(respuesta.error()));
    Inverso inverso = obs_puerta::inverso_de(peticion, datos, leido);

    if (peticion == "CreateScene") co_await esperar_escena(canal, datos);
    // The next step may look at the scenes: not while OBS's window removes one.
    if (peticion == "RemoveScene") (void)co_await obs::esperar_lista_de_escenas(canal, desde_eventos);
    // What comes next (the next step, an undo, a restore reading what OBS
    // holds) must not find the removed source there, nor its name taken.
    std::optional<std::string> sin_soltar;
    if (peticion == "RemoveInput" || peticion == "RemoveScene") {
        if (auto ida = obs::ida_de(datos)) {
            std::vector<std::string> grupos;
            if (!ida->nombre.empty()) grupos = co_await quitar_restos(canal, ida->nombre, origen);
            const std::string nombre = ida->nombre;
            std::vector<obs::Ida> ida_sola{std::move(*ida)};
            auto quedan = co_await obs::esperar_que_suelte(canal, std::move(ida_sola));
            if (!quedan.empty()) sin_soltar = obs::sin_soltar(quedan);
            if (!quedan.empty() && !grupos.empty())
                sin_soltar = std::string(obs::SIN_SOLTAR) + " aún no ha soltado «" + nombre + "»: sigue dentro del grupo «" +
                             grupos.front() +
                             "» en una escena fuera del aire, y OBS no deja sacar nada de un grupo desde fuera. Lo "
                             "suelta cuando esa escena sale al aire; hasta entonces su nombre sigue ocupado, y "
                             "deshacer no lo puede volver a poner";
        }
    }
    if (peticion == "CreateSceneItem" || peticion == "DuplicateSceneItem") {
        const json* id = miembro(*respuesta, "sceneItemId");
        std::optional<std::int64_t> nuevo = id ? entero64(*id) : std::nullopt;
        if (!nuevo) {
            inverso = Inverso{Inverso::Tipo::completo, {}};
        } else {
            json escena = nullptr;
            if (const json* s = miembro(datos, "sceneName")) escena = *s;
            if (peticion == "DuplicateSceneItem") {
                if (const json* d = miembro(datos, "destinationSceneName"); d && d->is_string()) escena = *d;
            }
            json quitar = {{"sceneItemId", *nuevo}, {"sceneName", escena}};
            inverso = Inverso{Inverso::Tipo::peticiones, {{"RemoveSceneItem", std::move(quitar)}}};
        }
    }
    Entrada e;
    // The removal itself is done (and taken back with the rest): the step
    // stands, saying that OBS still holds the source.
    e.ok = true;
    e.detalle = sin_soltar ? std::move(*sin_soltar) : std::string("hecho en OBS");
    e.inversoObs = std::move(inverso);
    co_return e;
}

QCoro::Task<Entrada> ejecutar_paso_obs(std::shared_ptr<obs::EstadoObs> estado, std::string peticion, json datos,
                                       AntesDeEnviar antes) {
    if (!estado) co_return fallo("OBS se desconectó");
    auto conexion = co_await estado->conexion->tomar();
    if (!conexion->has_value()) co_return fallo("OBS se desconectó");
    auto canal = obs::canal_de(**conexion);
    Entrada e = co_await paso_obs_en(*canal, std::move(peticion), std::move(datos), std::move(antes));
    canal.reset();
    co_return e;
}

// Windows closes OBS as its close button does and opens the same file
// again (the PC action); a Linux desktop has no such OBS, and runs the
// restart program it was given instead (plataforma::reiniciar_obs), unless
// a small Windows stands in for the real one.
namespace {
lib::Resultado<std::string> reinicio_del_sistema() {
#ifndef _WIN32
    if (!plataforma::raiz_windows()) return plataforma::reiniciar_obs();
#endif
    auto r = pc::ejecutar("reiniciar_obs", nullptr);
    if (!r.ok()) return lib::falla(r.error());
    return std::move(r).valor().texto;
}
}  // namespace

namespace {

constexpr std::string_view EMITIENDO = "Estás emitiendo: no reinicio OBS en pleno directo. Para el directo antes.";
constexpr std::string_view GRABANDO = "Estás grabando: si reinicio OBS se corta la grabación. Párala antes.";

// Why OBS may not be restarted now, read on the connection the caller holds:
// a stream or a recording would be cut. A read that fails does not stop it.
QCoro::Task<std::optional<std::string>> reinicio_prohibido(obs::Canal& canal) {
    std::vector<obs::Pedido> estados = {obs::pedido("GetStreamStatus"), obs::pedido("GetRecordStatus")};
    auto r = co_await obs::lote_por_pedido(canal, std::move(estados));
    if (activo(r[0])) co_return std::string(EMITIENDO);
    if (activo(r[1])) co_return std::string(GRABANDO);
    co_return std::nullopt;
}

// The same taking the connection lock; nothing without a connection.
QCoro::Task<std::optional<std::string>> reinicio_prohibido(std::shared_ptr<obs::EstadoObs> estado) {
    if (!estado) co_return std::nullopt;
    auto conexion = co_await estado->conexion->tomar();
    if (!conexion->has_value()) co_return std::nullopt;
    auto canal = obs::canal_de(**conexion);
    auto no = co_await reinicio_prohibido(*canal);
    canal.reset();
    co_return no;
}

bool reinicio_a_mano(const Entorno& e) {
    if (e.reinicio_a_mano) return e.reinicio_a_mano();
    if (e.reiniciar_obs) return false;
#ifndef _WIN32
    if (!plataforma::raiz_windows()) return !plataforma::sabe_reiniciar_obs();
#endif
    return false;
}

// Where OBS listens after a restart: the address and password that last
// worked (OBS keeps them across a restart), else OBS's own settings, else
// the default address.
QCoro::Task<std::pair<std::string, std::optional<std::string>>> destino_tras_reinicio(
    std::shared_ptr<obs::EstadoObs> estado, const Entorno& entorno) {
    {
        auto ultima = co_await estado->ultima_conexion->tomar();
        if (ultima->has_value()) co_return std::pair{(*ultima)->url, (*ultima)->contrasena};
    }
    auto ajustes = entorno.ajustes_obs ? entorno.ajustes_obs() : obs::cliente::leer_config_obs();
    if (ajustes) co_return std::pair{"ws://127.0.0.1:" + std::to_string(ajustes->puerto), ajustes->contrasena};
    co_return std::pair{std::string("ws://127.0.0.1:4455"), std::optional<std::string>()};
}

using Latido = std::shared_ptr<const std::chrono::steady_clock::time_point>;

// Whether the slot holds a live connection other than `vieja`: OBS found
// again, by this step or by the page's own retries.
bool otra_viva(const std::optional<obs::ClienteObs>& hueco, const Latido& vieja) {
    return hueco.has_value() && hueco->latido() != vieja && !hueco->cerrada();
}

// Finds OBS again after a restart, until `plazo` runs out. The connection
// from before stays in the slot meanwhile: once OBS closes it, the page sees
// it closed and retries on its own, and whichever finds the new OBS first
// keeps it. With `esperar_cierre` (the streamer restarts OBS by hand), a
// connection from before that is still open means OBS has not been closed
// yet, and nothing is tried.
QCoro::Task<bool> volver_a_conectar(std::shared_ptr<obs::EstadoObs> estado, Entorno entorno, Latido vieja,
                                    bool esperar_cierre, std::chrono::milliseconds plazo) {
    auto& reloj = *estado->reloj;
    const auto inicio = reloj.monotono();
    while (reloj.monotono() - inicio < plazo) {
        co_await reloj.esperar(entorno.pausa_reconexion);
        {
            // Only a look: a command using the connection is not waited for.
            auto hueco = estado->conexion->intentar();
            if (!hueco) continue;
            if (otra_viva(**hueco, vieja)) co_return true;
            const bool sigue_abierta = (*hueco)->has_value() && (**hueco)->latido() == vieja && !(**hueco)->cerrada();
            if (esperar_cierre && sigue_abierta) continue;
        }
        auto [url, clave] = co_await destino_tras_reinicio(estado, entorno);
        auto c = co_await obs::cliente::conectar(url, clave, estado->reloj);
        if (!c.ok()) continue;
        auto conexion = co_await estado->conexion->tomar();
        if (otra_viva(*conexion, vieja)) {
            conexion.soltar();
            obs::cliente::cerrar(std::move(c).valor());
            co_return true;
        }
        if (conexion->has_value()) {
            obs::ClienteObs otro = std::move(**conexion);
            conexion->reset();
            obs::cliente::cerrar(std::move(otro));
        }
        conexion->emplace(std::move(c).valor());
        obs::cliente::ocultar_contrasena_en_uso(clave);
        co_return true;
    }
    co_return false;
}

std::string minutos(std::chrono::milliseconds plazo) {
    return lib::cuenta(static_cast<std::size_t>(std::chrono::duration_cast<std::chrono::minutes>(plazo).count()),
                       "minuto", "minutos");
}

}  // namespace

QCoro::Task<Entrada> guardia_reiniciar_obs(std::shared_ptr<obs::EstadoObs> estado, Entorno entorno,
                                           std::function<void(std::string)> decir) {
    if (!estado) co_return fallo("OBS se desconectó");
    const bool a_mano = reinicio_a_mano(entorno);
    Latido vieja;
    {
        auto conexion = co_await estado->conexion->tomar();
        if (conexion->has_value()) {
            auto canal = obs::canal_de(**conexion);
            auto no = co_await reinicio_prohibido(*canal);
            canal.reset();
            if (no) co_return fallo(std::move(*no));
            vieja = (*conexion)->latido();
        }
    }

    if (a_mano) {
        // This PC has no way to restart OBS: the streamer does it, and the
        // plan goes on once OBS is back.
        if (decir) decir(std::string(plataforma::REINICIO_A_MANO) + " Te espero y sigo en cuanto vuelva.");
        if (co_await volver_a_conectar(estado, entorno, vieja, true, entorno.plazo_a_mano)) {
            Entrada e;
            e.ok = true;
            e.detalle = "OBS cerrado y abierto de nuevo; conectado de nuevo";
            co_return e;
        }
        co_return fallo("No vi OBS cerrarse y volver en " + minutos(entorno.plazo_a_mano) +
                        ". Ciérralo y ábrelo, conéctalo en la pestaña OBS y pídemelo otra vez: lo que queda del plan "
                        "está sin hacer.");
    }

    auto reiniciar = entorno.reiniciar_obs ? entorno.reiniciar_obs : reinicio_del_sistema;
    auto tarea = lib::en_pool([reiniciar]() -> std::optional<lib::Resultado<std::string>> {
        try {
            return reiniciar();
        } catch (...) {
            return std::nullopt;
        }
    });
    std::optional<lib::Resultado<std::string>> hecho = co_await std::move(tarea);
    if (!hecho) co_return fallo(std::string(SE_CAYO));
    if (!hecho->ok()) co_return fallo(hecho->error());
    const std::string t = hecho->valor();

    // Awaited in a statement of its own: GCC 12 frees the temporaries of a
    // conditional expression whose condition suspends too early.
    const bool de_vuelta = co_await volver_a_conectar(estado, entorno, vieja, false, entorno.plazo_reconexion);
    Entrada e;
    e.ok = true;
    e.detalle = de_vuelta ? t + "; conectado de nuevo" : t + "; todavía no pude reconectar: pulsa la tarjeta de OBS";
    co_return e;
}

namespace {

// One PC action (or stored PC undo) on the pool; a task that is lost
// (it threw) is told as such.
QCoro::Task<std::optional<lib::Resultado<pc::ResultadoPc>>> accion_pc(std::string nombre, nlohmann::json argumentos,
                                                                     const Entorno& entorno) {
    auto ejecutar = entorno.pc ? entorno.pc : [](std::string_view n, const nlohmann::json& a) { return pc::ejecutar(n, a); };
    auto tarea = lib::en_pool([ejecutar, nombre = std::move(nombre),
                               argumentos = std::move(argumentos)]() -> std::optional<lib::Resultado<pc::ResultadoPc>> {
        try {
            return ejecutar(nombre, argumentos);
        } catch (...) {
            return std::nullopt;
        }
    });
    co_return co_await std::move(tarea);
}

QCoro::Task<Entrada> ejecutar_paso(const Paso& paso, const Plan& plan, std::shared_ptr<obs::EstadoObs> estado,
                                   const Entorno& entorno, bool* reiniciar, std::function<void(std::string)> decir,
                                   AntesDeEnviar antes) {
    if (const auto* o = std::get_if<accion::Obs>(&paso.accion.que)) {
        co_return co_await ejecutar_paso_obs(estado, o->peticion, o->datos, std::move(antes));
    }
    // Any other step is noted on its way as it starts: whether it got done
    // is then known to be unknown.
    if (antes) {
        const bool anotado = co_await antes(EnVuelo{});
        if (!anotado) co_return fallo(std::string(textos::SIN_ANOTAR));
    }
    if (es_reinicio(paso)) co_return co_await guardia_reiniciar_obs(estado, entorno, std::move(decir));
    if (const auto* p = std::get_if<accion::Pc>(&paso.accion.que)) {
        auto r = co_await accion_pc(p->accion, p->argumentos, entorno);
        if (!r) co_return fallo(std::string(SE_CAYO));
        if (!r->ok()) co_return fallo(r->error());
        Entrada e;
        e.ok = true;
        e.detalle = (*r)->texto;
        if ((*r)->inverso) e.inversoPc = ParInverso{(*r)->inverso->nombre, (*r)->inverso->argumentos};
        if ((*r)->reiniciar) *reiniciar = true;
        co_return e;
    }
    if (const auto* d = std::get_if<accion::David>(&paso.accion.que)) {
        chat::PeticionEjecucion p{d->accion, d->argumentos, plan.palabra ? *plan.palabra : std::string("si")};
        auto r = co_await chat::ejecutar(std::move(p), estado);
        if (auto* h = std::get_if<chat::Hecho>(&r)) {
            Entrada e;
            e.ok = true;
            e.detalle = h->recibo.despues;
            if (!h->recibo.respaldo.empty()) e.respaldoDavid = h->recibo.respaldo;
            co_return e;
        }
        if (auto* f = std::get_if<chat::FaltaPalabra>(&r)) co_return fallo(f->aviso);
        co_return fallo(std::get<chat::Fallo>(r).motivo);
    }
    if (const auto* d = std::get_if<accion::Deshacer>(&paso.accion.que)) {
        // The plan's typed word, when it has one, was asked for this undo too.
        auto r = co_await chat::deshacer(d->archivo, d->titulo, estado, plan.palabra);
        if (!r.ok()) co_return fallo(r.error());
        Entrada e;
        e.ok = r->informe.fallidos == 0;
        e.detalle = lib::cuenta(r->informe.aplicados, "cosa devuelta", "cosas devueltas");
        if (r->informe.fallidos > 0) e.detalle += ", " + lib::cuenta(r->informe.fallidos, "no volvió", "no volvieron");
        co_return e;
    }
    if (const auto* a = std::get_if<accion::Aparato>(&paso.accion.que)) {
        std::string aparato = a->aparato;
        nlohmann::json cambio = a->cambio;
        auto r = co_await aparatos::aplicar(std::move(aparato), std::move(cambio), entorno.aparatos);
        if (!r.ok()) {
            // A change that may have landed keeps what puts it back.
            Entrada e = fallo(r.error().texto);
            e.inversoAparato = r.error().inverso;
            co_return e;
        }
        Entrada e;
        e.ok = true;
        e.detalle = r->detalle;
        e.inversoAparato = r->inverso;
        co_return e;
    }
    const auto& s = std::get<accion::Streamlabs>(paso.accion.que);
    std::string recurso = s.recurso, metodo = s.metodo;
    nlohmann::json args = s.args;
    const bool grabar = metodo == "iniciarGrabacion";
    auto r = co_await streamlabs::ejecutar(std::move(recurso), std::move(metodo), std::move(args));
    if (!r.ok()) {
        Entrada e = fallo(r.error());
        // A recording asked for may start after the wait gave up: its undo
        // stops it only when it is running.
        if (grabar) {
            e.inversoAparato = ParInverso{"streamlabs", {{"args", nlohmann::json::array()},
                                                         {"metodo", "detenerGrabacion"},
                                                         {"recurso", "StreamingService"}}};
        }
        co_return e;
    }
    Entrada e;
    e.ok = true;
    e.detalle = r->detalle;
    if (r->inverso) e.inversoAparato = ParInverso{"streamlabs", *r->inverso};
    co_return e;
}

// The snapshot written before the first step, under the connection lock
// until it is on disk; its file name, or the refusal text.
QCoro::Task<lib::Resultado<std::string>> respaldar(std::shared_ptr<obs::EstadoObs> estado,
                                                   lib::Resultado<std::filesystem::path> carpeta, std::uint64_t cuando) {
    if (!estado) co_return lib::falla(std::string(textos::SIN_OBS));
    auto conexion = co_await estado->conexion->tomar();
    if (!conexion->has_value()) co_return lib::falla(std::string(textos::SIN_OBS));
    auto canal = obs::canal_de(**conexion);
    auto foto = co_await obs::respaldo::capturar(*canal, cuando);
    canal.reset();
    if (!foto.ok()) co_return lib::falla("No pude leer OBS para respaldarlo (" + foto.error().mensaje + "); no toqué nada.");
    if (!carpeta.ok()) {
        co_return lib::falla("No pude guardar el respaldo antes de empezar (" + carpeta.error() + "); no toqué nada.");
    }
    // Written (and flushed to disk) on the pool, still under the lock: no
    // step starts before the snapshot is safe.
    const std::filesystem::path destino = *carpeta;
    auto escritura = lib::en_pool([&instantanea = *foto, &destino] { return obs::respaldo::guardar(instantanea, destino); });
    auto escrito = co_await std::move(escritura);
    if (!escrito.ok()) {
        co_return lib::falla("No pude guardar el respaldo antes de empezar (" + escrito.error() + "); no toqué nada.");
    }
    co_return obs::respaldo::nombre_de(*escrito);
}

// Writes a run's journal as it stands, on the pool: the first time under a
// new name, kept in `nombre`; after that over the same file, whole. Until a
// first write works, each try is a first one. The first one also leaves
// the mark of a running plan beside it (interrumpidos.hpp).
QCoro::Task<lib::Resultado<std::string>> anotar_diario(lib::Resultado<std::filesystem::path> carpeta,
                                                       const TextoDiario& texto, Diario diario,
                                                       std::optional<std::string>* nombre) {
    if (!carpeta.ok()) co_return lib::falla(carpeta.error());
    if (*nombre) {
        const std::string escrito = **nombre;
        auto escritura = lib::en_pool([&] { return reescribir_texto_diario(*carpeta, escrito, texto.escribir(diario)); });
        auto hecho = co_await std::move(escritura);
        if (!hecho) co_return lib::falla(hecho.error());
        co_return escrito;
    }
    auto escritura = lib::en_pool([&] {
        auto guardado = guardar_texto_diario(*carpeta, texto.plan().id, texto.escribir(diario));
        if (guardado) (void)lib::escribir_archivo_atomico(marca_en_curso(*carpeta, *guardado), "");
        return guardado;
    });
    auto guardado = co_await std::move(escritura);
    if (guardado) *nombre = *guardado;
    co_return guardado;
}

}  // namespace

QCoro::Task<ResultadoPlan> correr_plan(std::shared_ptr<obs::EstadoObs> estado, Plan plan,
                                       std::optional<std::string> palabra, Entorno entorno) {
    const std::size_t total = plan.pasos.size();
    auto carpeta = entorno.carpeta ? entorno.carpeta() : obs::respaldo::carpeta_respaldos();

    std::optional<std::string> motivo;
    // Going live or recording after another profile goes to that profile's
    // server and folder: a plan kept on disk asks for the word too, whatever
    // it says of itself.
    const bool otro_perfil = cambia_perfil_y_arranca(plan);
    if (otro_perfil && !plan.palabra) plan.palabra = std::string(PALABRA_TERMINAR);
    if (plan.palabra && !palabra_coincide(palabra.value_or(""), *plan.palabra)) {
        // The word asked by a step that undoes a plan (it removes what that
        // plan created) says so; cutting the stream keeps its own text.
        bool corta = false, quita = false;
        for (const auto& p : plan.pasos) {
            corta = corta || p.riesgo == Riesgo::corta;
            quita = quita || (std::holds_alternative<accion::Deshacer>(p.accion.que) && p.riesgo == Riesgo::borra);
        }
        motivo = (corta          ? "Esto corta tu directo y no se deshace. Escribe «"
                  : otro_perfil ? "Esto cambia OBS a otro perfil o colección y luego emite o graba con lo que ese "
                                  "perfil tenga (su servidor y su carpeta de grabaciones). Escribe «"
                  : quita       ? "Esto quita de OBS lo que se había creado, y no tiene vuelta. Escribe «"
                                : "Esto corta tu directo y no se deshace. Escribe «") +
                 *plan.palabra + "» si estás seguro.";
    }
    bool con_obs = false, reinicia = false;
    for (const auto& p : plan.pasos) {
        con_obs = con_obs || std::holds_alternative<accion::Obs>(p.accion.que);
        reinicia = reinicia || es_reinicio(p);
    }
    // A restart that would be refused later is refused now, before the
    // steps ahead of it change anything.
    if (!motivo && reinicia) motivo = co_await reinicio_prohibido(estado);
    std::optional<std::string> respaldo;
    if (!motivo && con_obs) {
        auto r = co_await respaldar(estado, carpeta, ahora_de(entorno));
        if (r.ok()) respaldo = *r;
        else motivo = r.error();
    }
    if (motivo) co_return negativa(total, std::move(*motivo));

    auto avisar = entorno.avisar ? entorno.avisar : [](const AvisoPaso& a) { avisar_paso(a); };
    ResultadoPlan r;
    r.total = total;
    // The journal says what each step is about to send before it goes out,
    // and once the step is back its result: a program killed at any instant
    // (a crash, the PC switched off) leaves every change that went out in
    // it, to be taken back after the restart. The mark beside it until the
    // history line is written makes that line then.
    const PlanEnMarcha en_marcha(plan.id);
    std::optional<std::string> nombre_diario;
    // Whether the journal on disk holds every entry so far.
    bool al_dia = false;
    // A step's result goes to disk while the next step reads what it needs
    // from OBS. Each write waits for the one before it, and every step notes
    // itself before it changes anything, so the journal on disk is never
    // behind a change that went out: a kill before the result is down finds
    // that step in flight, and reads OBS to know how it went.
    std::optional<QCoro::Task<lib::Resultado<std::string>>> asentando;
    auto asentar = [&]() -> QCoro::Task<void> {
        if (!asentando) co_return;
        auto previa = std::move(*asentando);
        asentando.reset();
        al_dia = (co_await std::move(previa)).ok();
    };
    // The plan's part of the journal's text is made once for the run.
    const TextoDiario texto_diario(plan);
    auto anotar = [&](std::optional<EnVuelo> vuelo) -> QCoro::Task<lib::Resultado<std::string>> {
        Diario d{Plan{}, respaldo, r.entradas, ahora_de(entorno)};
        d.enVuelo = std::move(vuelo);
        co_await asentar();
        co_return co_await anotar_diario(carpeta, texto_diario, std::move(d), &nombre_diario);
    };
    for (std::size_t i = 0; i < total; ++i) {
        const Paso& paso = plan.pasos[i];
        avisar(AvisoPaso{plan.id, i, "haciendo", ""});
        auto decir = [&avisar, &plan, i](std::string detalle) { avisar(AvisoPaso{plan.id, i, "haciendo", std::move(detalle)}); };
        // Whether this step's note, on disk before it went out, holds what
        // puts it back.
        bool nota_con_vuelta = false;
        AntesDeEnviar antes = [&, i](EnVuelo vuelo) -> QCoro::Task<bool> {
            vuelo.paso = i;
            const bool con_vuelta = vuelo.inversoObs || vuelo.elementosAntes;
            auto escrito = co_await anotar(std::move(vuelo));
            nota_con_vuelta = escrito.ok() && con_vuelta;
            co_return escrito.ok();
        };
        Entrada e;
        try {
            e = co_await ejecutar_paso(paso, plan, estado, entorno, &r.reiniciar, decir, antes);
        } catch (...) {
            // An answer read carelessly somewhere below: the steps done so far
            // keep their results and undo, and this one says what may be true.
            lib::fallo_de_tarea("el paso «" + paso.que + "» de un plan", std::current_exception());
            e = fallo(std::string(SE_CAYO));
        }
        e.que = paso.que;
        const bool ok = e.ok;
        AvisoPaso aviso{plan.id, i, ok ? "hecho" : "fallo", e.detalle};
        r.entradas.push_back(std::move(e));
        // An OBS step whose note holds its undo, done, with a step after it:
        // its result goes to disk with the next step's note, before anything
        // else changes. Until then the journal shows it on its way, and the
        // undo reads OBS to know how it went. Any other result (an undo
        // known only once the step is back, a failure that may end the run,
        // the last step) is written now.
        if (ok && nota_con_vuelta && i + 1 < total) {
            al_dia = false;
        } else {
            asentando = anotar(std::nullopt);
        }
        avisar(aviso);
        if (ok) continue;
        bool solo_pc = std::holds_alternative<accion::Pc>(paso.accion.que);
        for (std::size_t j = i + 1; solo_pc && j < total; ++j)
            solo_pc = std::holds_alternative<accion::Pc>(plan.pasos[j].accion.que);
        if (!solo_pc) break;
    }

    for (const auto& e : r.entradas) r.hechos += e.ok ? 1 : 0;

    // The journal and the history line are files flushed to disk: written on
    // the pool, the run waiting for them.
    co_await asentar();
    Diario diario{plan, respaldo, r.entradas, ahora_de(entorno)};
    if (!al_dia) al_dia = (co_await anotar(std::nullopt)).ok();
    if (!al_dia && nombre_diario) {
        // The journal on disk lags behind the run but covers every change
        // that went out: its undo stands.
        r.aviso = std::string(textos::DIARIO_ATRASADO);
    } else if (!al_dia && r.hechos > 0) {
        r.aviso = std::string(textos::SIN_DIARIO);
    }
    if (nombre_diario && deja_que_deshacer(diario)) {
        r.deshacer = *nombre_diario;
        if (pide_palabra(riesgo_de_deshacer(diario))) r.palabraDeshacer = std::string(chat::textos::PALABRA_DESHACER);
    }

    if (carpeta.ok()) {
        auto recibo = recibo_de_plan(diario, r.deshacer.value_or(""), false, ahora_de(entorno));
        auto linea = lib::en_pool([&carpeta, &recibo, &nombre_diario] {
            const bool escrita = obs::acciones::historial::anotar(*carpeta, recibo).ok();
            lib::punto_de_corte("plan-historial");
            if (!nombre_diario) return;
            // The mark goes only once the line is there: a line that could not
            // be written is written by the next look at the history.
            std::error_code ec;
            if (escrita) std::filesystem::remove(marca_en_curso(*carpeta, *nombre_diario), ec);
            else (void)lib::escribir_archivo_atomico(marca_en_curso(*carpeta, *nombre_diario), std::string(MARCA_TERMINADO));
        });
        co_await std::move(linea);
    }

    co_return r;
}

}  // namespace agente::plan
