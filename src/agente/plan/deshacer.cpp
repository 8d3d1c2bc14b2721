#include "agente/plan/deshacer.hpp"

#include <QCoroFuture>

#include <algorithm>
#include <mutex>
#include <set>
#include <system_error>
#include <variant>
#include <vector>

#include "agente/plan/cotejo.hpp"
#include "agente/plan/diario.hpp"
#include "agente/plan/ejecutar.hpp"
#include "agente/plan/pasos_estudio.hpp"
#include "agente/plan/pasos_pc.hpp"
#include "agente/plan/visto_en_obs.hpp"
#include "chat/deshacer.hpp"
#include "json/analizador.hpp"
#include "lib/base/archivos.hpp"
#include "lib/base/corte.hpp"
#include "lib/base/cuenta.hpp"
#include "lib/pool.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/canal.hpp"
#include "obs/puerta_unica.hpp"
#include "obs/respaldo/captura.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "obs/respaldo/diferencias.hpp"
#include "obs/respaldo/instantanea.hpp"

namespace agente::plan {

using obs::respaldo::PasoRestauracion;
using obs::respaldo::ResultadoRestauracion;

namespace {

lib::Falla<std::string> fallo(std::string_view t) { return lib::falla(std::string(t)); }

std::string devolver(const std::string& que) { return "Devolver «" + que + "»"; }

// A request of the undo that a killed earlier try had already got through.
constexpr std::string_view YA_EN_OBS = "ya estaba devuelto en OBS";
// A removal whose object OBS no longer holds, and nothing in OBS could be it
// under another name.
constexpr std::string_view YA_NO_ESTABA = "ya no estaba en OBS";

constexpr std::size_t TOPE_MARCA = 1u << 20;

// What was undone of one journal so far: whole entries, the single requests
// that went back of an entry not yet whole (a retry must not send them
// again: a filter created twice is refused), the request on its way, and
// the snapshot. An entry whose undo is the snapshot counts as done only
// once the snapshot is back.
struct Marca {
    std::vector<std::size_t> hechas;
    std::vector<std::pair<std::size_t, std::size_t>> peticiones;  // [entry, request]
    // The request noted just before it went out and not yet seen back: a
    // kill may have come either side of OBS taking it, so the next try reads
    // OBS before sending it again.
    std::optional<std::pair<std::size_t, std::size_t>> enviando;
    bool respaldo = false;
    bool completo = false;
    bool vuelo = false;  // the step on its way was looked at and put back
    bool hecha(std::size_t i) const { return std::find(hechas.begin(), hechas.end(), i) != hechas.end(); }
    bool enviada(std::size_t i, std::size_t k) const {
        return std::find(peticiones.begin(), peticiones.end(), std::pair{i, k}) != peticiones.end();
    }
};

// The mark beside the journal; none when there is no mark yet. A mark that
// cannot be read says nothing of what was undone: it counts as complete, so
// nothing is sent twice.
Marca leer_marca(const std::filesystem::path& ruta, bool& hay) {
    Marca m;
    std::error_code ec;
    hay = std::filesystem::symlink_status(ruta, ec).type() != std::filesystem::file_type::not_found;
    if (!hay) return m;
    m.completo = true;
    auto bytes = lib::leer_archivo(ruta, TOPE_MARCA);
    if (!bytes) return m;
    auto leida = json::interpretar(*bytes);
    if (!leida.ok()) return m;
    const nlohmann::json& j = *leida;
    if (!j.is_object() || !j.contains("hechas") || !j["hechas"].is_array()) return m;
    std::vector<std::size_t> hechas;
    for (const auto& i : j["hechas"]) {
        if (!i.is_number_unsigned()) return m;
        hechas.push_back(i.get<std::size_t>());
    }
    std::vector<std::pair<std::size_t, std::size_t>> peticiones;
    if (auto p = j.find("peticiones"); p != j.end()) {
        if (!p->is_array()) return m;
        for (const auto& par : *p) {
            if (!par.is_array() || par.size() != 2 || !par[0].is_number_unsigned() || !par[1].is_number_unsigned()) {
                return m;
            }
            peticiones.emplace_back(par[0].get<std::size_t>(), par[1].get<std::size_t>());
        }
    }
    m.peticiones = std::move(peticiones);
    if (auto p = j.find("enviando"); p != j.end()) {
        if (!p->is_array() || p->size() != 2 || !(*p)[0].is_number_unsigned() || !(*p)[1].is_number_unsigned()) {
            return m;
        }
        m.enviando.emplace((*p)[0].get<std::size_t>(), (*p)[1].get<std::size_t>());
    }
    auto bandera = [&j](const char* clave) {
        auto it = j.find(clave);
        return it != j.end() && *it == nlohmann::json(true);
    };
    m.hechas = std::move(hechas);
    m.respaldo = bandera("respaldo");
    m.completo = bandera("completo");
    m.vuelo = bandera("enVuelo");
    return m;
}

void escribir_marca(const std::filesystem::path& ruta, const Marca& m) {
    nlohmann::ordered_json j;
    j["cuando"] = obs::respaldo::ahora_unix();
    j["hechas"] = m.hechas;
    j["peticiones"] = nlohmann::ordered_json::array();
    for (const auto& [i, k] : m.peticiones) j["peticiones"].push_back({i, k});
    j["respaldo"] = m.respaldo;
    j["completo"] = m.completo;
    if (m.vuelo) j["enVuelo"] = true;
    if (m.enviando) j["enviando"] = {m.enviando->first, m.enviando->second};
    // A mark that cannot be written only costs a retry that sends again what
    // went back already: it never stops the undo.
    (void)lib::escribir_archivo_atomico(ruta, j.dump());
}

// Whether entry `e` goes back with the run's snapshot rather than by its own
// requests.
bool con_la_foto(const Entrada& e) { return e.ok && e.inversoObs && e.inversoObs->tipo == Inverso::Tipo::completo; }
bool vuelo_con_la_foto(const Diario& d) {
    return d.enVuelo && d.enVuelo->inversoObs && d.enVuelo->inversoObs->tipo == Inverso::Tipo::completo;
}

// A mark from before the snapshot was put back (older versions marked such an
// entry done before its restore ran): the entries that wait for the snapshot
// are not done until it is.
void pendientes_de_la_foto(const Diario& d, Marca& m) {
    if (!d.respaldo || m.respaldo || m.completo) return;
    std::erase_if(m.hechas, [&d](std::size_t i) { return i < d.entradas.size() && con_la_foto(d.entradas[i]); });
    if (vuelo_con_la_foto(d)) m.vuelo = false;
}

// The journals being undone right now, so two undoes of one never interleave.
class EnCurso {
public:
    explicit EnCurso(std::string clave) : clave_(std::move(clave)) {
        std::lock_guard g(cerrojo());
        tomado_ = abiertos().insert(clave_).second;
    }
    ~EnCurso() {
        if (!tomado_) return;
        std::lock_guard g(cerrojo());
        abiertos().erase(clave_);
    }
    EnCurso(const EnCurso&) = delete;
    EnCurso& operator=(const EnCurso&) = delete;
    bool tomado() const { return tomado_; }

private:
    static std::mutex& cerrojo() {
        static std::mutex m;
        return m;
    }
    static std::set<std::string>& abiertos() {
        static std::set<std::string> s;
        return s;
    }
    std::string clave_;
    bool tomado_ = false;
};

// Whether anything still to undo needs the OBS connection.
bool necesita_obs(const Diario& d, const Marca& m) {
    if (d.enVuelo && !m.vuelo && d.enVuelo->paso < d.plan.pasos.size() &&
        std::holds_alternative<accion::Obs>(d.plan.pasos[d.enVuelo->paso].accion.que)) {
        return true;
    }
    for (std::size_t i = 0; i < d.entradas.size(); ++i) {
        const Entrada& e = d.entradas[i];
        if (!e.ok || !e.inversoObs || m.hecha(i)) continue;
        if (e.inversoObs->tipo == Inverso::Tipo::peticiones && !e.inversoObs->peticiones.empty()) return true;
        if (e.inversoObs->tipo == Inverso::Tipo::completo && d.respaldo && !m.respaldo) return true;
    }
    return false;
}

// Whether anything still to undo is a Windows change, which OBS being away
// must not hold back.
bool queda_pc(const Diario& d, const Marca& m) {
    for (std::size_t i = 0; i < d.entradas.size(); ++i)
        if (d.entradas[i].ok && d.entradas[i].inversoPc && !m.hecha(i)) return true;
    return false;
}

// The marks of each request, written on the pool and awaited: a flushed
// write blocks, and this thread carries every request to OBS.
QCoro::Task<void> escribir_marca_aparte(std::filesystem::path ruta, Marca marca) {
    // The future is a named local, as everywhere here: with the pool's call
    // written inside the co_await, GCC 12's code broke the heap.
    auto escritura = lib::en_pool([ruta = std::move(ruta), marca = std::move(marca)] { escribir_marca(ruta, marca); });
    co_await std::move(escritura);
}

// Notes the undo's request [entry, request] as on its way, before it goes out.
QCoro::Task<bool> anotar_envio(Marca* marca, std::filesystem::path ruta, std::size_t i, std::size_t k) {
    marca->enviando.emplace(i, k);
    co_await escribir_marca_aparte(std::move(ruta), *marca);
    co_return true;
}

// What OBS held before the plan ran, from the run's snapshot: read once, when
// the first removal of the undo needs it.
struct LoDeAntes {
    const Diario& diario;
    std::filesystem::path dir;
    bool leido = false;
    std::optional<Conocidos> conocidos;
};

QCoro::Task<const Conocidos*> conocidos_de(LoDeAntes& antes) {
    if (!antes.leido && antes.diario.respaldo) {
        const auto ruta = antes.dir / *antes.diario.respaldo;
        auto lectura = lib::en_pool([ruta] { return obs::respaldo::leer_instantanea(ruta); });
        auto foto = co_await std::move(lectura);
        if (foto.ok()) antes.conocidos = conocidos(*foto, antes.diario.plan);
    }
    antes.leido = true;
    co_return antes.conocidos ? &*antes.conocidos : nullptr;
}

// The kind the step made its input or filter with; empty when it names none.
std::string tipo_creado(const Paso* paso) {
    const auto* o = paso ? std::get_if<accion::Obs>(&paso->accion.que) : nullptr;
    if (!o || !o->datos.is_object()) return {};
    for (const char* clave : {"inputKind", "filterKind"}) {
        auto it = o->datos.find(clave);
        if (it != o->datos.end() && it->is_string()) return it->get<std::string>();
    }
    return {};
}

// Whether OBS, read now, shows request `g` of the undo done: for a removal,
// its object gone with nothing that could be it renamed (`detalle` says why
// not when it could). Nothing when OBS cannot tell (a value written back) or
// cannot be read (`leido` false).
QCoro::Task<std::optional<bool>> hecho_en_obs(obs::Canal& canal, const PeticionGuardada& g, LoDeAntes& antes,
                                              const Paso* paso, bool& leido, std::string& detalle) {
    leido = true;
    if (es_quitar(g.first)) {
        const Conocidos* c = co_await conocidos_de(antes);
        const Quitado visto = co_await mirar_quitado(canal, g, c, tipo_creado(paso));
        detalle = visto.detalle;
        leido = visto.que != Quitado::Que::sin_leer;
        if (!leido) co_return std::nullopt;
        co_return visto.que == Quitado::Que::ido;
    }
    co_return co_await ya_en_obs(canal, g, leido);
}

// The stored requests of entry `i` that fit its step, each through the
// checks and the executor of a fresh plan step, under the lock; one answer
// step each, none for a request an earlier try put back. Each request that
// goes back is marked at once. A removal looks at OBS first: what is gone by
// its name is done only when nothing in OBS could be it renamed. A request
// OBS fails is read again: done when OBS shows it so, else a failure that
// the next try sends again (the note of it on its way goes, so that try
// does not take the failure for a kill). True when every one of them is back.
QCoro::Task<bool> devolver_peticiones(obs::EstadoObs& estado, const Entrada& e, std::size_t i, const Paso* paso,
                                      const VueltaObs& vuelta, Marca& marca, const std::filesystem::path& ruta_marca,
                                      LoDeAntes& antes, std::vector<PasoRestauracion>& pasos) {
    const auto& guardadas = e.inversoObs->peticiones;
    if (guardadas.empty()) co_return true;
    auto conexion = co_await estado.conexion->tomar();
    if (!conexion->has_value()) {
        pasos.push_back({devolver(e.que), false, std::string("OBS no está conectado")});
        co_return false;
    }
    auto canal = obs::canal_de(**conexion);
    bool todo = true;
    auto vuelve = [&](std::size_t k, std::optional<std::string> detalle) {
        pasos.push_back({devolver(e.que), true, std::move(detalle)});
        marca.peticiones.emplace_back(i, k);
        marca.enviando.reset();
    };
    auto falla = [&](std::string detalle) {
        pasos.push_back({devolver(e.que), false, std::move(detalle)});
        todo = false;
    };
    // OBS read says the request is not done: it was refused, not caught on
    // its way.
    // Whether there was a note to clear; the caller writes the mark.
    auto no_fue = [&] {
        const bool habia = marca.enviando.has_value();
        marca.enviando.reset();
        return habia;
    };
    for (std::size_t k = 0; k < guardadas.size(); ++k) {
        if (marca.enviada(i, k)) continue;
        if (const auto& rechazo = vuelta.por_peticion[k]) {
            falla("no lo mando: " + *rechazo);
            continue;
        }
        const bool en_camino = marca.enviando == std::pair{i, k};
        // A removal looks first; anything else only after a kill caught it
        // on its way.
        if (en_camino || es_quitar(guardadas[k].first)) {
            std::string por_que;
            bool leido = true;
            const std::optional<bool> hecha = co_await hecho_en_obs(*canal, guardadas[k], antes, paso, leido, por_que);
            if (!leido) {
                falla("no pude leerlo en OBS");
                continue;
            }
            if (hecha == true) {
                vuelve(k, std::string(en_camino ? YA_EN_OBS : YA_NO_ESTABA));
                co_await escribir_marca_aparte(ruta_marca, marca);
                continue;
            }
            if (!por_que.empty()) {
                // Gone by its name, and OBS holds what could be it renamed.
                if (en_camino && no_fue()) co_await escribir_marca_aparte(ruta_marca, marca);
                falla(std::move(por_que));
                continue;
            }
        }
        AntesDeEnviar nota = [&marca, &ruta_marca, i, k](EnVuelo) { return anotar_envio(&marca, ruta_marca, i, k); };
        Entrada r = co_await paso_obs_en(*canal, guardadas[k].first, guardadas[k].second, std::move(nota),
                                         obs::protocolo::Origen::deshacer);
        if (r.ok) {
            vuelve(k, std::nullopt);
            co_await escribir_marca_aparte(ruta_marca, marca);
            continue;
        }
        // A failed answer may still have been carried out (a link cut after
        // OBS took it): what OBS shows now decides.
        std::string por_que;
        bool leido = true;
        const std::optional<bool> hecha = co_await hecho_en_obs(*canal, guardadas[k], antes, paso, leido, por_que);
        if (hecha == true) {
            vuelve(k, std::string(YA_EN_OBS));
            co_await escribir_marca_aparte(ruta_marca, marca);
            continue;
        }
        if (leido && no_fue()) co_await escribir_marca_aparte(ruta_marca, marca);
        falla(por_que.empty() ? r.detalle : por_que);
    }
    co_return todo;
}

// Outputs started or stopped: whether they ran before the plan is not in the
// journal, and a stream or a recording is never cut on a guess.
bool de_salida(std::string_view tipo) {
    for (std::string_view p : {"Start", "Stop", "Pause", "Resume", "Toggle"})
        if (tipo.starts_with(p)) return true;
    return false;
}

constexpr std::string_view QUIZA =
    "david se cerró mientras lo hacía y no sé si llegó a hacerse: míralo antes de repetirlo";

// The items of `escena` as OBS lists them now: id and source.
QCoro::Task<lib::Resultado<std::vector<std::pair<std::int64_t, std::string>>>> elementos_con_fuente(obs::Canal& canal,
                                                                                                  nlohmann::json escena) {
    using Lista = std::vector<std::pair<std::int64_t, std::string>>;
    if (!escena.is_string()) co_return lib::falla(std::string("no sé en qué escena iba"));
    obs::Pedido leer = obs::pedido("GetSceneItemList", nlohmann::json{{"sceneName", escena}});
    auto r = co_await canal.una(std::move(leer));
    const nlohmann::json* items = r.ok() && r->is_object() && r->contains("sceneItems") ? &(*r)["sceneItems"] : nullptr;
    if (!items || !items->is_array()) co_return lib::falla(std::string("no pude leer la escena en OBS"));
    Lista lista;
    for (const auto& it : *items) {
        const auto id = it.is_object() ? it.find("sceneItemId") : it.end();
        const auto fuente = it.is_object() ? it.find("sourceName") : it.end();
        if (id == it.end() || !id->is_number_integer() || fuente == it.end() || !fuente->is_string())
            co_return lib::falla(std::string("no pude leer la escena en OBS"));
        lista.emplace_back(id->get<std::int64_t>(), fuente->get<std::string>());
    }
    co_return lista;
}

// The removals of what a CreateSceneItem or DuplicateSceneItem on its way at
// a kill added: the items of its scene that `antes` did not hold and whose
// source is the step's (named in its data, or the source of the item it
// duplicates). Nothing when OBS cannot say which those are.
QCoro::Task<lib::Resultado<std::vector<PeticionGuardada>>> nuevos_del_paso(obs::Canal& canal, std::string peticion,
                                                                           nlohmann::json datos,
                                                                           std::vector<std::int64_t> antes) {
    auto de = [&datos](const char* c) { return datos.is_object() && datos.contains(c) ? datos[c] : nlohmann::json(); };
    const bool duplica = peticion == "DuplicateSceneItem";
    nlohmann::json escena = duplica && de("destinationSceneName").is_string() ? de("destinationSceneName") : de("sceneName");
    std::string fuente;
    if (duplica) {
        auto origen = co_await elementos_con_fuente(canal, de("sceneName"));
        if (!origen.ok()) co_return lib::falla(origen.error());
        for (const auto& [id, f] : *origen)
            if (de("sceneItemId").is_number_integer() && id == de("sceneItemId").get<std::int64_t>()) fuente = f;
        if (fuente.empty()) co_return lib::falla(std::string("no encuentro en OBS el elemento que copiaba"));
    } else {
        if (!de("sourceName").is_string()) co_return lib::falla(std::string("no sé qué fuente ponía"));
        fuente = de("sourceName").get<std::string>();
    }
    auto ahora = co_await elementos_con_fuente(canal, escena);
    if (!ahora.ok()) co_return lib::falla(ahora.error());
    std::vector<PeticionGuardada> vueltas;
    for (const auto& [id, f] : *ahora) {
        if (f != fuente || std::find(antes.begin(), antes.end(), id) != antes.end()) continue;
        vueltas.push_back({"RemoveSceneItem", {{"sceneName", escena}, {"sceneItemId", id}}});
    }
    co_return vueltas;
}

// The step that was on its way when the program was killed: OBS is read to
// see what it left, and whatever it left goes back (done or not, the step
// comes out undone). One answer step each; true when nothing is left to try
// again.
QCoro::Task<bool> devolver_en_vuelo(obs::EstadoObs* estado, const Diario& d, LoDeAntes& antes,
                                    std::vector<PasoRestauracion>& pasos, bool& restaurar) {
    const EnVuelo& v = *d.enVuelo;
    if (v.paso != d.entradas.size() || v.paso >= d.plan.pasos.size()) {
        pasos.push_back({"Devolver el paso a medias", false, std::string("no lo mando: el diario no cuadra con su plan")});
        co_return true;
    }
    const Paso& paso = d.plan.pasos[v.paso];
    const auto* o = std::get_if<accion::Obs>(&paso.accion.que);
    if (!o) {
        pasos.push_back({devolver(paso.que), false, std::string(QUIZA)});
        co_return true;
    }
    if (v.inversoObs && v.inversoObs->tipo == Inverso::Tipo::completo) {
        restaurar = true;
        co_return true;
    }
    if (v.inversoObs && v.inversoObs->tipo == Inverso::Tipo::nada) co_return true;
    if (v.inversoObs && v.inversoObs->tipo == Inverso::Tipo::imposible) {
        pasos.push_back({"«" + paso.que + "» no tiene vuelta", true, std::string("se queda como está")});
        co_return true;
    }
    if (!estado) {
        pasos.push_back({devolver(paso.que), false, std::string("OBS no está conectado")});
        co_return false;
    }
    auto conexion = co_await estado->conexion->tomar();
    if (!conexion->has_value()) {
        pasos.push_back({devolver(paso.que), false, std::string("OBS no está conectado")});
        co_return false;
    }
    auto canal = obs::canal_de(**conexion);
    std::vector<PeticionGuardada> vueltas;
    if (v.elementosAntes && (o->peticion == "CreateSceneItem" || o->peticion == "DuplicateSceneItem")) {
        // The new item is the one the scene did not hold before, of the
        // step's own source: an item the streamer added meanwhile is theirs.
        auto suyos = co_await nuevos_del_paso(*canal, o->peticion, o->datos, *v.elementosAntes);
        if (!suyos.ok()) {
            pasos.push_back({devolver(paso.que), false, suyos.error()});
            co_return false;
        }
        vueltas = std::move(suyos).valor();
        if (vueltas.size() > 1) {
            // More than one new item of its source: some are not this step's.
            pasos.push_back({devolver(paso.que), false, std::string("hay más de un elemento nuevo y no sé cuál es el suyo")});
            co_return true;
        }
        if (vueltas.empty()) {
            pasos.push_back({devolver(paso.que), true, std::string("no llegó a hacerse")});
            co_return true;
        }
    } else if (v.inversoObs && v.inversoObs->tipo == Inverso::Tipo::peticiones) {
        const VueltaObs vuelta = revisar_vuelta(&paso, *v.inversoObs);
        if (vuelta.rechazo) {
            pasos.push_back({devolver(paso.que), false, "no lo mando: " + *vuelta.rechazo});
            co_return true;
        }
        for (std::size_t k = 0; k < v.inversoObs->peticiones.size(); ++k) {
            const auto& g = v.inversoObs->peticiones[k];
            if (vuelta.por_peticion[k]) {
                pasos.push_back({devolver(paso.que), false, "no lo mando: " + *vuelta.por_peticion[k]});
                continue;
            }
            if (de_salida(g.first)) {
                pasos.push_back({devolver(paso.que), false, std::string(QUIZA)});
                continue;
            }
            if (es_quitar(g.first)) {
                // What it made may be there under a name the streamer gave
                // it since: then it is not taken for never made.
                const Conocidos* c = co_await conocidos_de(antes);
                const Quitado visto = co_await mirar_quitado(*canal, g, c, tipo_creado(&paso));
                if (visto.que == Quitado::Que::sin_leer) {
                    pasos.push_back({devolver(paso.que), false, std::string("no pude leerlo en OBS")});
                    co_return false;
                }
                if (visto.que == Quitado::Que::ido) {
                    pasos.push_back({devolver(paso.que), true, std::string("no llegó a hacerse")});
                    continue;
                }
                if (visto.que == Quitado::Que::otro_nombre) {
                    pasos.push_back({devolver(paso.que), false, visto.detalle});
                    co_return false;
                }
            } else if (auto leer = lectura_de_existencia(g)) {
                auto r = co_await canal->una(std::move(*leer));
                if (!r.ok() && r.error().tipo == obs::TipoErrorObs::Rechazada) {
                    // Nothing there to take back: the step never got done.
                    pasos.push_back({devolver(paso.que), true, std::string("no llegó a hacerse")});
                    continue;
                }
                if (!r.ok()) {
                    pasos.push_back({devolver(paso.que), false, std::string("no pude leerlo en OBS")});
                    co_return false;
                }
            }
            vueltas.push_back(g);
        }
    } else {
        pasos.push_back({devolver(paso.que), false, std::string(QUIZA)});
        co_return true;
    }
    bool todo = true;
    for (auto& [tipo, datos] : vueltas) {
        Entrada r = co_await paso_obs_en(*canal, tipo, datos, {}, obs::protocolo::Origen::deshacer);
        pasos.push_back({devolver(paso.que), r.ok, r.ok ? std::nullopt : std::optional<std::string>(r.detalle)});
        todo = todo && r.ok;
    }
    co_return todo;
}

// The snapshot put back, read again from OBS: a failed step of the answer
// when OBS does not show all of it (or cannot be read), an ok one otherwise.
QCoro::Task<PasoRestauracion> leer_lo_devuelto(obs::ClienteObs& cliente, obs::respaldo::Instantanea objetivo) {
    constexpr std::string_view QUE = "Comprobar en OBS lo devuelto";
    auto canal = obs::canal_de(cliente);
    auto ahora = co_await obs::respaldo::capturar(*canal, obs::respaldo::ahora_unix());
    if (!ahora.ok()) co_return PasoRestauracion{std::string(QUE), false, std::string("no pude leer OBS")};
    const auto falta = obs::respaldo::diferencias(*ahora, objetivo);
    if (!falta.empty()) co_return PasoRestauracion{std::string(QUE), false, "todavía falta: " + falta.front()};
    co_return PasoRestauracion{std::string(QUE), true, std::nullopt};
}

// The sources the plan's removals took away that OBS still holds, after the
// same bounded wait as the removal's. OBS keeps a removed source that stands
// inside a group in a scene off the air until it draws that scene, and no
// request can take it out of the group or put anything into one: the
// snapshot cannot put back what OBS has not let go (what the restore finds
// there is the removed source, gone as soon as that scene is drawn), so each
// is a failed step, and the snapshot does not count as back. Only a removal
// that ended with OBS still holding the source is looked at: once OBS let a
// source go, one of that name in OBS now is what an earlier undo (perhaps cut
// short) put back, or the streamer's.
QCoro::Task<std::vector<PasoRestauracion>> aun_sin_soltar(obs::ClienteObs& cliente, const Diario& diario,
                                                          const std::vector<std::size_t>& con_foto) {
    std::vector<obs::Ida> idas;
    for (std::size_t i : con_foto) {
        if (i >= diario.entradas.size() || !diario.entradas[i].detalle.starts_with(obs::SIN_SOLTAR)) continue;
        const Paso* paso = paso_de_entrada(diario, i);
        const auto* o = paso ? std::get_if<accion::Obs>(&paso->accion.que) : nullptr;
        if (!o || (o->peticion != "RemoveInput" && o->peticion != "RemoveScene")) continue;
        if (auto ida = obs::ida_de(o->datos); ida && !ida->nombre.empty()) idas.push_back(std::move(*ida));
    }
    std::vector<PasoRestauracion> fallos;
    if (idas.empty()) co_return fallos;
    auto canal = obs::canal_de(cliente);
    const auto quedan = co_await obs::esperar_que_suelte(*canal, std::move(idas));
    for (const auto& q : quedan)
        fallos.push_back({"Volver a poner «" + q.nombre + "»", false,
                          "OBS aún no ha soltado «" + q.nombre +
                              "», que quitó este plan, así que no lo puedo volver a poner: si estaba dentro de un "
                              "grupo en una escena fuera del aire, OBS lo suelta cuando esa escena sale al aire, y "
                              "no deja volver a meter nada en un grupo desde fuera"});
    co_return fallos;
}

}  // namespace

bool nombre_de_plan_valido(std::string_view a) {
    if (a.size() < 5 || !a.starts_with("plan-")) return false;
    if (a.find_first_of("/:\\") != std::string_view::npos || a.find("..") != std::string_view::npos) return false;
    return nombre_de_diario(a);
}

std::filesystem::path marca_deshecho(const std::filesystem::path& carpeta, std::string_view archivo) {
    return carpeta / (std::string(archivo) + ".deshecho");
}

QCoro::Task<lib::Resultado<ResultadoRestauracion>> deshacer_plan(
    std::shared_ptr<obs::EstadoObs> estado, std::string archivo, std::optional<std::string> palabra,
    std::function<lib::Resultado<std::filesystem::path>()> dar_carpeta, std::optional<std::string> confirmado,
    aparatos::Entorno aparatos_entorno) {
    if (!nombre_de_plan_valido(archivo)) co_return fallo(textos::PLAN_NO_VALIDO);
    auto carpeta = dar_carpeta ? dar_carpeta() : obs::respaldo::carpeta_respaldos();
    if (!carpeta.ok()) co_return fallo(textos::SIN_ESE_PLAN);
    const std::filesystem::path dir = *carpeta;
    auto lectura = lib::en_pool([dir, archivo, confirmado] { return abrir_diario(dir, archivo, confirmado); });
    auto leido = co_await std::move(lectura);
    if (!leido.ok()) co_return fallo(leido.error().ajeno ? leido.error().texto : std::string(textos::SIN_ESE_PLAN));
    const Diario diario = std::move(leido).valor();
    // The snapshot is opened by the name the journal holds: only a name the
    // program gives its snapshots.
    if (diario.respaldo && !chat::nombre_propio(chat::Camino::respaldo, *diario.respaldo)) {
        co_return fallo(textos::PLAN_NO_VALIDO);
    }
    const auto ruta_marca = marca_deshecho(dir, archivo);
    EnCurso en_curso(ruta_marca.string());
    if (!en_curso.tomado()) co_return fallo(textos::YA_DESHACIENDO);
    bool hay_marca = false;
    Marca marca = leer_marca(ruta_marca, hay_marca);
    if (marca.completo) co_return fallo(textos::YA_DESHECHO);
    pendientes_de_la_foto(diario, marca);

    if (pide_palabra(riesgo_de_deshacer(diario, marca.hechas)) &&
        !palabra_coincide(palabra.value_or(""), chat::textos::PALABRA_DESHACER)) {
        co_return fallo(chat::textos::FALTA_PALABRA_DESHACER);
    }
    // Without OBS an undo of OBS changes alone waits until it is back. One
    // with Windows changes puts those back now, and its OBS part fails
    // step by step and is left for a later try.
    if (necesita_obs(diario, marca) && !queda_pc(diario, marca)) {
        if (!estado) co_return fallo(textos::SIN_OBS_PARA_DESHACER);
        auto conexion = co_await estado->conexion->tomar();
        if (!conexion->has_value()) co_return fallo(textos::SIN_OBS_PARA_DESHACER);
    }

    std::vector<PasoRestauracion> pasos;
    bool restaurar = false;
    bool todas = true;
    LoDeAntes lo_de_antes{diario, dir};
    // What goes back with the snapshot is marked once the snapshot is back,
    // not before: a kill in between leaves it to the next try.
    std::vector<std::size_t> con_foto;
    bool vuelo_foto = false;
    // The step on its way at the kill is the newest: it goes back first.
    if (diario.enVuelo && !marca.vuelo) {
        bool por_foto = false;
        const bool vuelta = co_await devolver_en_vuelo(estado.get(), diario, lo_de_antes, pasos, por_foto);
        if (por_foto) {
            restaurar = vuelo_foto = true;
        } else if (vuelta) {
            marca.vuelo = true;
            escribir_marca(ruta_marca, marca);
            lib::punto_de_corte("deshacer-marcado");
        }
        todas = todas && vuelta;
    }
    for (std::size_t i = diario.entradas.size(); i-- > 0;) {
        const Entrada& e = diario.entradas[i];
        if (marca.hecha(i)) continue;
        const Paso* paso = paso_de_entrada(diario, i);
        // A failed step is not taken back, but for a device or Streamlabs
        // step whose change may have landed all the same: what it kept goes
        // back.
        if (!e.ok && !(e.inversoAparato && paso && (std::holds_alternative<accion::Aparato>(paso->accion.que) ||
                                                     std::holds_alternative<accion::Streamlabs>(paso->accion.que)))) {
            continue;
        }
        bool hecha = true;
        if (e.inversoObs) {
            const VueltaObs vuelta = revisar_vuelta(paso, *e.inversoObs);
            if (vuelta.rechazo) {
                pasos.push_back({devolver(e.que), false, "no lo mando: " + *vuelta.rechazo});
                hecha = false;
            } else {
                switch (e.inversoObs->tipo) {
                    case Inverso::Tipo::nada: break;
                    case Inverso::Tipo::completo:
                        restaurar = true;
                        if (diario.respaldo) {
                            con_foto.push_back(i);
                            hecha = false;
                        }
                        break;
                    case Inverso::Tipo::imposible:
                        pasos.push_back({"«" + e.que + "» no tiene vuelta", true, std::string("se queda como está")});
                        break;
                    case Inverso::Tipo::peticiones:
                        if (!estado) {
                            pasos.push_back({devolver(e.que), false, std::string("OBS no está conectado")});
                            hecha = false;
                        } else {
                            hecha = co_await devolver_peticiones(*estado, e, i, paso, vuelta, marca, ruta_marca, lo_de_antes, pasos);
                        }
                        break;
                }
            }
        }
        if (e.respaldoDavid) {
            // Only a catalogue step leaves a receipt to undo.
            if (!paso || !std::holds_alternative<accion::David>(paso->accion.que)) {
                pasos.push_back({devolver(e.que), false, std::string("no lo mando: ese paso no dejó ese respaldo")});
                hecha = false;
            } else {
                auto r = co_await chat::deshacer(*e.respaldoDavid, e.que, estado, palabra);
                if (r.ok()) {
                    pasos.push_back({devolver(e.que), r->informe.fallidos == 0,
                                     lib::cuenta(r->informe.aplicados, "aplicado", "aplicados")});
                    hecha = hecha && r->informe.fallidos == 0;
                } else {
                    pasos.push_back({devolver(e.que), false, r.error()});
                    hecha = false;
                }
            }
        }
        if (e.inversoPc) {
            // Only an undo the step's own action can leave, on what that step
            // touched: an edited journal cannot turn a plan's step into
            // another Windows change.
            const auto* pc_paso = paso ? std::get_if<accion::Pc>(&paso->accion.que) : nullptr;
            if (!pc_paso || !inverso_de_paso(*pc_paso, e.inversoPc->first, e.inversoPc->second)) {
                pasos.push_back({devolver(e.que), false, std::string("no lo mando: ese paso no deja esa vuelta")});
                hecha = false;
            } else {
                auto tarea = lib::en_pool([nombre = e.inversoPc->first,
                                           argumentos = e.inversoPc->second]() -> std::optional<lib::Resultado<pc::ResultadoPc>> {
                    try {
                        return pc::ejecutar(nombre, argumentos);
                    } catch (...) {
                        return std::nullopt;
                    }
                });
                auto r = co_await std::move(tarea);
                if (!r) pasos.push_back({devolver(e.que), false, std::string("se cayó")});
                else if (!r->ok()) pasos.push_back({devolver(e.que), false, r->error()});
                else pasos.push_back({devolver(e.que), true, std::nullopt});
                hecha = r && r->ok();
            }
        }
        if (e.inversoAparato) {
            // Only a pair the step's own device or call can leave.
            if (auto rechazo = inverso_aparato_posible(paso, *e.inversoAparato)) {
                pasos.push_back({devolver(e.que), false, "no lo mando: " + *rechazo});
                hecha = false;
            } else {
                std::string nombre = e.inversoAparato->first;
                nlohmann::json valor = e.inversoAparato->second;
                auto r = co_await aparatos::aplicar(std::move(nombre), std::move(valor), aparatos_entorno);
                if (r.ok()) pasos.push_back({devolver(e.que), true, std::nullopt});
                else pasos.push_back({devolver(e.que), false, r.error().texto});
                hecha = hecha && r.ok();
            }
        }
        const bool espera_foto = !con_foto.empty() && con_foto.back() == i;
        if (hecha) {
            marca.hechas.push_back(i);
            std::erase_if(marca.peticiones, [i](const auto& p) { return p.first == i; });
            escribir_marca(ruta_marca, marca);
            lib::punto_de_corte("deshacer-marcado");
        } else if (espera_foto) {
            // Done but for the snapshot: if anything else of it failed it is
            // not whole either way.
            continue;
        }
        todas = todas && hecha;
    }

    // The restore's own mark stays until this undo's line is written.
    obs::respaldo::SostenMarca restauracion;
    if (restaurar && diario.respaldo && !marca.respaldo) {
        lib::punto_de_corte("deshacer-antes-de-restaurar");
        const auto ruta = dir / *diario.respaldo;
        auto lectura_foto = lib::en_pool([ruta] { return obs::respaldo::leer_instantanea(ruta); });
        auto foto = co_await std::move(lectura_foto);
        if (!foto.ok()) {
            // A snapshot that is there but not david's is said as such.
            const bool ajeno = foto.error() == obs::respaldo::aviso_ajeno(*diario.respaldo);
            pasos.push_back({"Devolver lo borrado", false, ajeno ? foto.error() : std::string("no encuentro el respaldo")});
        } else if (!estado) {
            pasos.push_back({"Devolver lo borrado", false, std::string("OBS no está conectado")});
        } else {
            auto conexion = co_await estado->conexion->tomar();
            if (!conexion->has_value()) {
                pasos.push_back({"Devolver lo borrado", false, std::string("OBS no está conectado")});
            } else {
                const obs::respaldo::Instantanea objetivo = *foto;
                const auto sin_soltar = co_await aun_sin_soltar(**conexion, diario, con_foto);
                auto r = co_await obs::respaldo::restaurar(std::move(foto).valor(), **conexion);
                if (r.ok()) {
                    restauracion = r->marca;
                    pasos.insert(pasos.end(), r->pasos.begin(), r->pasos.end());
                    pasos.insert(pasos.end(), sin_soltar.begin(), sin_soltar.end());
                    // Back once OBS took every step of it and, read again,
                    // shows what the snapshot holds: then, and only then,
                    // what waited for it is done.
                    if (r->fallidos == 0 && sin_soltar.empty()) {
                        auto visto = co_await leer_lo_devuelto(**conexion, objetivo);
                        marca.respaldo = visto.ok;
                        if (!visto.ok) pasos.push_back(std::move(visto));
                    }
                    if (marca.respaldo) {
                        marca.hechas.insert(marca.hechas.end(), con_foto.begin(), con_foto.end());
                        marca.vuelo = marca.vuelo || vuelo_foto;
                        escribir_marca(ruta_marca, marca);
                    }
                } else {
                    pasos.push_back({"Devolver lo borrado", false, r.error()});
                }
            }
        }
    }
    const bool falta_respaldo = restaurar && diario.respaldo && !marca.respaldo;
    // Entries already undone by an earlier try may have asked for the restore
    // too: it is done once, and counts until it is.
    marca.completo = todas && !falta_respaldo;
    if (marca.completo || hay_marca || !marca.hechas.empty() || !marca.peticiones.empty() || marca.respaldo ||
        marca.vuelo) {
        escribir_marca(ruta_marca, marca);
    }

    ResultadoRestauracion resultado = obs::respaldo::contar(std::move(pasos));
    // The undo of Windows steps only is Windows' word, as the plan's line was.
    bool de_windows = !diario.plan.pasos.empty();
    for (const auto& p : diario.plan.pasos) de_windows = de_windows && std::holds_alternative<accion::Pc>(p.accion.que);
    auto recibo = obs::acciones::recibo(
        de_windows ? std::string(obs::acciones::historial::DESHACER_WINDOWS) : std::string("obs.restaurar"),
        "Deshecho: " + diario.plan.titulo,
        lib::cuenta(resultado.pasos.size(), "paso", "pasos") + " por devolver",
        lib::cuenta(resultado.aplicados, "aplicado", "aplicados") + ", " +
            lib::cuenta(resultado.fallidos, "falló", "fallaron"),
        resultado.fallidos == 0, archivo, false, obs::respaldo::ahora_unix());
    (void)obs::acciones::historial::anotar(dir, recibo);
    co_return resultado;
}

QCoro::Task<std::vector<std::string>> previa_deshacer_plan(std::string archivo, std::shared_ptr<obs::EstadoObs> estado,
                                                           std::function<lib::Resultado<std::filesystem::path>()> dar_carpeta) {
    std::vector<std::string> lista;
    if (!nombre_de_plan_valido(archivo)) co_return lista;
    auto carpeta = dar_carpeta ? dar_carpeta() : obs::respaldo::carpeta_respaldos();
    if (!carpeta.ok()) co_return lista;
    const std::filesystem::path dir = *carpeta;
    auto lectura = lib::en_pool([dir, archivo] {
        std::optional<std::pair<Diario, Marca>> r;
        auto d = abrir_diario(dir, archivo);
        if (!d.ok()) return r;
        bool hay = false;
        Marca m = leer_marca(marca_deshecho(dir, archivo), hay);
        pendientes_de_la_foto(*d, m);
        r.emplace(std::move(d).valor(), std::move(m));
        return r;
    });
    auto leido = co_await std::move(lectura);
    if (!leido || leido->second.completo) co_return lista;
    const Diario& diario = leido->first;
    const Marca& marca = leido->second;
    bool restaurar = false;
    if (const auto& v = diario.enVuelo; v && !marca.vuelo && v->paso < diario.plan.pasos.size()) {
        const Paso& paso = diario.plan.pasos[v->paso];
        if (v->inversoObs && v->inversoObs->tipo == Inverso::Tipo::completo) restaurar = true;
        else if (!v->inversoObs || v->inversoObs->tipo != Inverso::Tipo::nada)
            lista.push_back("«" + paso.que + "»: iba de camino cuando david se cerró; lo miro en OBS y lo devuelvo si se hizo");
    }
    for (std::size_t i = diario.entradas.size(); i-- > 0;) {
        const Entrada& e = diario.entradas[i];
        if (marca.hecha(i) || !(e.ok || e.inversoAparato)) continue;
        if (e.inversoObs && e.inversoObs->tipo == Inverso::Tipo::completo) {
            restaurar = true;
            continue;
        }
        if (e.inversoObs && e.inversoObs->tipo == Inverso::Tipo::imposible) {
            lista.push_back("«" + e.que + "» no tiene vuelta: se queda como está");
            continue;
        }
        const bool vuelve = e.respaldoDavid || e.inversoPc || e.inversoAparato ||
                            (e.inversoObs && e.inversoObs->tipo == Inverso::Tipo::peticiones);
        if (vuelve) lista.push_back(devolver(e.que));
    }
    // The whole snapshot goes back: what that changes now, read from OBS.
    if (restaurar && diario.respaldo && !marca.respaldo && estado) {
        const auto ruta = dir / *diario.respaldo;
        auto lectura_foto = lib::en_pool([ruta] { return obs::respaldo::leer_instantanea(ruta); });
        auto foto = co_await std::move(lectura_foto);
        if (foto.ok()) {
            auto conexion = co_await estado->conexion->tomar();
            if (conexion->has_value()) {
                auto canal = obs::canal_de(**conexion);
                auto ahora = co_await obs::respaldo::capturar(*canal, obs::respaldo::ahora_unix());
                canal.reset();
                conexion.soltar();
                if (ahora.ok()) {
                    for (auto& d : obs::respaldo::diferencias(*ahora, *foto)) lista.push_back(std::move(d));
                }
            }
        }
    }
    co_return lista;
}

namespace {

// Whether a snapshot holds what this request changes, so putting one back
// undoes it: not what it creates (a restore removes nothing), not outputs
// started or stopped, not the profile beyond the stream's bitrate, not which
// profile or collection is in use.
bool en_la_instantanea(const std::string& peticion, const nlohmann::json& datos) {
    for (std::string_view fuera : {"Create", "Duplicate", "Start", "Stop", "Toggle", "Pause", "Resume", "Save", "Trigger"})
        if (peticion.starts_with(fuera)) return false;
    if (peticion == "SetProfileParameter")
        return datos.is_object() && datos.value("parameterCategory", nlohmann::json()) == "SimpleOutput" &&
               datos.value("parameterName", nlohmann::json()) == "VBitrate";
    return obs::puerta_unica::cambio_de(peticion) == obs::puerta_unica::Cambio::ninguno &&
           peticion != "SetStreamServiceSettings" && peticion != "SetRecordDirectory";
}

}  // namespace

bool vuelve_con_respaldo(const Diario& diario) {
    for (std::size_t i = 0; i < diario.entradas.size() && i < diario.plan.pasos.size(); ++i) {
        const Entrada& e = diario.entradas[i];
        if (!e.ok) continue;
        const auto& que = diario.plan.pasos[i].accion.que;
        if (const auto* o = std::get_if<accion::Obs>(&que); o && e.inversoObs) {
            if (e.inversoObs->tipo == Inverso::Tipo::completo) return true;
            if (e.inversoObs->tipo == Inverso::Tipo::peticiones && en_la_instantanea(o->peticion, o->datos)) return true;
        }
        if (std::holds_alternative<accion::David>(que) && e.respaldoDavid) {
            const auto c = chat::camino_de(*e.respaldoDavid);
            if (c == chat::Camino::respaldo || c == chat::Camino::disenos) return true;
        }
    }
    return false;
}

bool vuelve_con_respaldo(std::string_view archivo) {
    auto carpeta = obs::respaldo::carpeta_respaldos();
    if (!carpeta.ok()) return false;
    auto diario = abrir_diario(*carpeta, archivo);
    return diario.ok() && vuelve_con_respaldo(*diario);
}

}  // namespace agente::plan
