// Taking a plan back: the journal opened and checked, one undo of it at a
// time, the step on its way at a kill first, then each entry newest first
// through its own undo (OBS requests, a catalogue receipt, a Windows change,
// a device), the run's snapshot last, the mark kept as it goes, and the
// receipt; and the list of what an undo would change, for its confirmation.

#include "agente/plan/deshacer.hpp"

#include "agente/plan/deshacer_interno.hpp"

#include <QCoroFuture>

#include <algorithm>
#include <mutex>
#include <set>
#include <variant>
#include <vector>

#include "agente/plan/cotejo.hpp"
#include "agente/plan/diario.hpp"
#include "agente/plan/ejecutar.hpp"
#include "agente/plan/pasos_estudio.hpp"
#include "agente/plan/pasos_pc.hpp"
#include "agente/plan/visto_en_obs.hpp"
#include "chat/deshacer.hpp"
#include "lib/base/corte.hpp"
#include "lib/base/cuenta.hpp"
#include "lib/pool.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/canal.hpp"
#include "obs/respaldo/captura.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "obs/respaldo/diferencias.hpp"
#include "obs/respaldo/instantanea.hpp"

namespace agente::plan {

using obs::respaldo::PasoRestauracion;
using obs::respaldo::ResultadoRestauracion;
using namespace deshacer_interno;

namespace {

lib::Falla<std::string> fallo(std::string_view t) { return lib::falla(std::string(t)); }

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

}  // namespace

bool nombre_de_plan_valido(std::string_view a) {
    if (a.size() < 5 || !a.starts_with("plan-")) return false;
    if (a.find_first_of("/:\\") != std::string_view::npos || a.find("..") != std::string_view::npos) return false;
    return nombre_de_diario(a);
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

}  // namespace agente::plan
