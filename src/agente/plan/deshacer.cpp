#include "agente/plan/deshacer.hpp"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <system_error>
#include <vector>

#include "agente/plan/diario.hpp"
#include "agente/plan/pasos_obs.hpp"
#include "chat/deshacer.hpp"
#include "lib/base/archivos.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/canal.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "obs/respaldo/instantanea.hpp"

namespace agente::plan {

using obs::respaldo::PasoRestauracion;
using obs::respaldo::ResultadoRestauracion;

namespace {

lib::Falla<std::string> fallo(std::string_view t) { return lib::falla(std::string(t)); }

std::string devolver(const std::string& que) { return "Devolver «" + que + "»"; }

bool necesita_obs(const Diario& d) {
    for (const auto& e : d.entradas) {
        if (!e.ok || !e.inversoObs) continue;
        if (e.inversoObs->tipo == Inverso::Tipo::peticiones && !e.inversoObs->peticiones.empty()) return true;
        if (e.inversoObs->tipo == Inverso::Tipo::completo && d.respaldo) return true;
    }
    return false;
}

// The stored requests of one entry, each checked again, sent in order in one
// serial batch under the lock; one step each.
QCoro::Task<void> devolver_peticiones(obs::EstadoObs& estado, const Entrada& e, std::vector<PasoRestauracion>& pasos) {
    const auto& guardadas = e.inversoObs->peticiones;
    if (guardadas.empty()) co_return;
    auto conexion = co_await estado.conexion->tomar();
    if (!conexion->has_value()) {
        pasos.push_back({devolver(e.que), false, std::string("OBS no está conectado")});
        co_return;
    }
    std::vector<std::optional<std::string>> rechazos;
    std::vector<obs::Pedido> enviar;
    for (const auto& [tipo, datos] : guardadas) {
        rechazos.push_back(revisar_peticion_guardada(tipo, datos));
        if (!rechazos.back()) enviar.push_back(obs::pedido(tipo, datos));
    }
    std::vector<obs::Contestado> r;
    if (!enviar.empty()) {
        auto canal = obs::canal_de(**conexion);
        r = co_await obs::lote_por_pedido(*canal, std::move(enviar));
    }
    std::size_t k = 0;
    for (const auto& rechazo : rechazos) {
        if (rechazo) {
            pasos.push_back({devolver(e.que), false, "no lo mando: " + *rechazo});
            continue;
        }
        const auto& x = r[k++];
        if (x.ok()) pasos.push_back({devolver(e.que), true, std::nullopt});
        else pasos.push_back({devolver(e.que), false, x.error().mensaje});
    }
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
    std::shared_ptr<obs::EstadoObs> estado, std::string archivo,
    std::function<lib::Resultado<std::filesystem::path>()> dar_carpeta, std::optional<std::string> confirmado) {
    if (!nombre_de_plan_valido(archivo)) co_return fallo(textos::PLAN_NO_VALIDO);
    auto carpeta = dar_carpeta ? dar_carpeta() : obs::respaldo::carpeta_respaldos();
    if (!carpeta.ok()) co_return fallo(textos::SIN_ESE_PLAN);
    const std::filesystem::path dir = *carpeta;
    auto lectura = QtConcurrent::run([dir, archivo, confirmado] { return abrir_diario(dir, archivo, confirmado); });
    auto leido = co_await std::move(lectura);
    if (!leido.ok()) co_return fallo(leido.error().ajeno ? leido.error().texto : std::string(textos::SIN_ESE_PLAN));
    const Diario diario = std::move(leido).valor();
    // The snapshot is opened by the name the journal holds: only a name the
    // program gives its snapshots.
    if (diario.respaldo && !chat::nombre_propio(chat::Camino::respaldo, *diario.respaldo)) {
        co_return fallo(textos::PLAN_NO_VALIDO);
    }
    std::error_code ec;
    const auto marca = marca_deshecho(dir, archivo);
    if (std::filesystem::symlink_status(marca, ec).type() != std::filesystem::file_type::not_found) {
        co_return fallo(textos::YA_DESHECHO);
    }
    if (necesita_obs(diario)) {
        if (!estado) co_return fallo(textos::SIN_OBS_PARA_DESHACER);
        auto conexion = co_await estado->conexion->tomar();
        if (!conexion->has_value()) co_return fallo(textos::SIN_OBS_PARA_DESHACER);
    }
    // The mark goes down before the first change: two undoes that race for
    // it cannot both run.
    auto puesta = lib::escribir_archivo_nuevo(dir, archivo, ".deshecho", "{\"cuando\":" +
                                                                           std::to_string(obs::respaldo::ahora_unix()) + "}");
    if (!puesta.ok()) co_return lib::falla("No pude marcar el plan como deshecho (" + puesta.error() + "); no toqué nada.");
    if (*puesta != marca) {
        std::filesystem::remove(*puesta, ec);
        co_return fallo(textos::YA_DESHECHO);
    }

    std::vector<PasoRestauracion> pasos;
    bool restaurar = false;
    for (auto it = diario.entradas.rbegin(); it != diario.entradas.rend(); ++it) {
        const Entrada& e = *it;
        if (!e.ok) continue;
        if (e.inversoObs) {
            switch (e.inversoObs->tipo) {
                case Inverso::Tipo::nada: break;
                case Inverso::Tipo::completo: restaurar = true; break;
                case Inverso::Tipo::imposible:
                    pasos.push_back({"«" + e.que + "» no tiene vuelta", true, std::string("se queda como está")});
                    break;
                case Inverso::Tipo::peticiones:
                    if (!estado) pasos.push_back({devolver(e.que), false, std::string("OBS no está conectado")});
                    else co_await devolver_peticiones(*estado, e, pasos);
                    break;
            }
        }
        if (e.respaldoDavid) {
            auto r = co_await chat::deshacer(*e.respaldoDavid, e.que, estado);
            if (r.ok()) {
                pasos.push_back({devolver(e.que), r->informe.fallidos == 0,
                                 std::to_string(r->informe.aplicados) + " aplicados"});
            } else {
                pasos.push_back({devolver(e.que), false, r.error()});
            }
        }
        // PC, device and Streamlabs Desktop undo data: not carried out by this
        // version; said, never skipped in silence.
        if (e.inversoPc || e.inversoAparato) {
            pasos.push_back({devolver(e.que), false, std::string("todavía no sé devolver este paso")});
        }
    }

    if (restaurar && diario.respaldo) {
        const auto ruta = dir / *diario.respaldo;
        auto lectura_foto = QtConcurrent::run([ruta] { return obs::respaldo::leer_instantanea(ruta); });
        auto foto = co_await std::move(lectura_foto);
        if (!foto.ok()) {
            // A snapshot that is there but not david's is said as such.
            const bool ajeno = foto.error() == obs::respaldo::aviso_ajeno(*diario.respaldo);
            pasos.push_back({"Devolver lo borrado", false, ajeno ? foto.error() : std::string("no encuentro el respaldo")});
        } else {
            if (!estado) {
                pasos.push_back({"Devolver lo borrado", false, std::string("OBS no está conectado")});
            } else {
                auto conexion = co_await estado->conexion->tomar();
                if (!conexion->has_value()) {
                    pasos.push_back({"Devolver lo borrado", false, std::string("OBS no está conectado")});
                } else {
                    auto r = co_await obs::respaldo::restaurar(std::move(foto).valor(), **conexion);
                    if (r.ok()) pasos.insert(pasos.end(), r->pasos.begin(), r->pasos.end());
                    else pasos.push_back({"Devolver lo borrado", false, r.error()});
                }
            }
        }
    }

    ResultadoRestauracion resultado = obs::respaldo::contar(std::move(pasos));
    auto recibo = obs::acciones::recibo(
        "obs.restaurar", "Deshecho: " + diario.plan.titulo, std::to_string(resultado.pasos.size()) + " pasos por devolver",
        std::to_string(resultado.aplicados) + " aplicados, " + std::to_string(resultado.fallidos) + " fallaron",
        resultado.fallidos == 0, archivo, false, obs::respaldo::ahora_unix());
    (void)obs::acciones::historial::anotar(dir, recibo);
    co_return resultado;
}

}  // namespace agente::plan
