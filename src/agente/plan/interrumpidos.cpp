#include "agente/plan/interrumpidos.hpp"

#include <mutex>
#include <set>
#include <system_error>
#include <variant>
#include <vector>

#include "agente/plan/deshacer.hpp"
#include "lib/base/archivos.hpp"
#include "lib/base/cuenta.hpp"
#include "obs/acciones/historial.hpp"
#include "obs/respaldo/carpeta.hpp"
#include "obs/respaldo/restaurar.hpp"

namespace agente::plan {

namespace {

constexpr std::string_view EN_CURSO = ".en-curso";

struct EnMarcha {
    std::mutex cerrojo;
    std::multiset<std::string> ids;
};

EnMarcha& en_marcha() {
    static EnMarcha m;
    return m;
}

bool corre(const std::string& id) {
    auto& m = en_marcha();
    std::lock_guard g(m.cerrojo);
    return m.ids.contains(id);
}

bool tiene_inverso(const Entrada& e) {
    if (e.respaldoDavid || e.inversoPc || e.inversoAparato) return true;
    return e.inversoObs &&
           (e.inversoObs->tipo == Inverso::Tipo::peticiones || e.inversoObs->tipo == Inverso::Tipo::completo);
}

// A step refused before anything of it went out: the program's own checks
// say «no lo mando», at the step or at the last gate before the wire.
bool sin_salir(const Entrada& e) { return !e.ok && !e.inversoAparato && e.detalle.starts_with("no lo mando"); }

// What comes after "no lo mando: " or "no lo mando a OBS: ".
std::string motivo_de(const std::string& detalle) {
    const auto dos = detalle.find(": ");
    return dos == std::string::npos ? detalle : detalle.substr(dos + 2);
}

}  // namespace

std::filesystem::path marca_en_curso(const std::filesystem::path& carpeta, std::string_view diario) {
    return carpeta / (std::string(diario) + std::string(EN_CURSO));
}

PlanEnMarcha::PlanEnMarcha(std::string id) : id_(std::move(id)) {
    auto& m = en_marcha();
    std::lock_guard g(m.cerrojo);
    m.ids.insert(id_);
}

PlanEnMarcha::~PlanEnMarcha() {
    auto& m = en_marcha();
    std::lock_guard g(m.cerrojo);
    if (auto it = m.ids.find(id_); it != m.ids.end()) m.ids.erase(it);
}

bool deja_que_deshacer(const Diario& diario) {
    bool hecho = false, deshacible = diario.respaldo.has_value();
    if (const auto& v = diario.enVuelo; v && v->paso < diario.plan.pasos.size() &&
                                        std::holds_alternative<accion::Obs>(diario.plan.pasos[v->paso].accion.que)) {
        hecho = true;
        deshacible = deshacible || v->elementosAntes ||
                     (v->inversoObs && (v->inversoObs->tipo == Inverso::Tipo::peticiones ||
                                        v->inversoObs->tipo == Inverso::Tipo::completo));
    }
    for (const auto& e : diario.entradas) {
        if (e.ok) hecho = true;
        if (e.ok && tiene_inverso(e)) deshacible = true;
        // A device step that failed after its change went out may have
        // changed the device all the same: its undo pair counts.
        if (!e.ok && e.inversoAparato) hecho = deshacible = true;
    }
    return hecho && deshacible;
}

obs::acciones::Recibo recibo_de_plan(const Diario& diario, const std::string& diario_nombre, bool interrumpido,
                                     std::uint64_t cuando) {
    const Plan& plan = diario.plan;
    const std::size_t total = plan.pasos.size();
    std::size_t hechos = 0;
    for (const auto& e : diario.entradas) hechos += e.ok ? 1 : 0;
    bool todos_reversibles = true;
    bool de_windows = !plan.pasos.empty();
    for (const auto& p : plan.pasos) {
        todos_reversibles = todos_reversibles && p.reversible;
        de_windows = de_windows && std::holds_alternative<accion::Pc>(p.accion.que);
    }
    std::string despues = std::to_string(hechos) + " de " + lib::cuenta(total, "hecho", "hechos");
    // A step on its way went out or not: that much is known, and said.
    if (interrumpido && diario.enVuelo && diario.enVuelo->paso < total) {
        despues += "; el paso " + std::to_string(diario.enVuelo->paso + 1) + " iba de camino y puede que se hiciera";
    }
    if (interrumpido) despues += "; david se cerró antes de terminar";
    // Refused before anything went out: the line says so, and has no undo.
    bool nada_salio = !interrumpido && hechos == 0 && !diario.entradas.empty() && !diario.enVuelo;
    for (const auto& e : diario.entradas) nada_salio = nada_salio && sin_salir(e);
    if (nada_salio) {
        despues += std::string(de_windows ? NADA_A_WINDOWS : NADA_A_OBS) + motivo_de(diario.entradas.back().detalle);
        return obs::acciones::recibo(de_windows ? "sistema.plan" : "david.plan", plan.titulo,
                                     lib::cuenta(total, "paso propuesto", "pasos propuestos"), std::move(despues), false,
                                     "", false, cuando);
    }
    // A plan of Windows steps only is a change of the PC: its line says so,
    // and speaks of Windows, not of OBS.
    return obs::acciones::recibo(de_windows ? "sistema.plan" : "david.plan",
                                 (interrumpido ? "Plan interrumpido: " : "") + plan.titulo,
                                 lib::cuenta(total, "paso propuesto", "pasos propuestos"), std::move(despues),
                                 !interrumpido && hechos == total, diario_nombre,
                                 !diario_nombre.empty() && todos_reversibles, cuando);
}

obs::acciones::Recibo recibo_de_restauracion(const obs::respaldo::RestauracionInterrumpida& r) {
    // Its undo is the snapshot of the present written before the first
    // change: OBS as it was before the restore began.
    return obs::acciones::recibo(
        "obs.restaurar",
        std::string(RESTAURACION_INTERRUMPIDA) +
            (r.cuando ? obs::respaldo::titulo_restauracion(r.cuando) : std::string("Volver a un respaldo")),
        "", std::string(RESTAURACION_A_MEDIAS), false, r.previo, true,
        r.desde ? r.desde : obs::respaldo::ahora_unix());
}

void anotar_interrumpidos(const std::filesystem::path& carpeta) {
    static std::mutex uno_a_la_vez;
    std::lock_guard g(uno_a_la_vez);
    std::vector<std::string> marcas;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
        const std::string nombre = it->path().filename().string();
        if (nombre.ends_with(EN_CURSO)) marcas.push_back(nombre);
    }
    const auto restauraciones = obs::respaldo::restauraciones_interrumpidas(carpeta);
    if (marcas.empty() && restauraciones.empty()) return;
    const auto historial = obs::acciones::historial::leer(carpeta);
    for (const auto& r : restauraciones) {
        bool nombrado = false;
        for (const auto& l : historial) nombrado = nombrado || l.respaldo == r.previo;
        if (!nombrado && !obs::acciones::historial::anotar(carpeta, recibo_de_restauracion(r)).ok()) continue;
        obs::respaldo::quitar_marca_restauracion(carpeta, r.previo);
    }
    for (const auto& marca : marcas) {
        const std::string archivo = marca.substr(0, marca.size() - EN_CURSO.size());
        if (!nombre_de_plan_valido(archivo)) continue;
        std::error_code e;
        if (!std::filesystem::exists(carpeta / archivo, e)) {
            std::filesystem::remove(carpeta / marca, e);
            continue;
        }
        // Only a journal of this program's own: one without its tag is
        // undone only when the streamer names it, and gets no line (its
        // mark goes). One that cannot be read now keeps its mark.
        auto diario = abrir_diario(carpeta, archivo, std::nullopt);
        if (!diario.ok() && diario.error().ajeno) std::filesystem::remove(carpeta / marca, e);
        if (!diario.ok() || corre(diario->plan.id)) continue;
        bool nombrado = false;
        for (const auto& l : historial) nombrado = nombrado || l.respaldo == archivo;
        // A plan that ended but whose line could not be written says so in
        // its mark: its line is a whole plan's.
        auto contenido = lib::leer_archivo(carpeta / marca, 64);
        const bool terminado = contenido.ok() && *contenido == MARCA_TERMINADO;
        const bool deshacer = deja_que_deshacer(*diario);
        if (!nombrado && (deshacer || terminado)) {
            auto escrito = obs::acciones::historial::anotar(
                carpeta, recibo_de_plan(*diario, deshacer ? archivo : std::string(), !terminado, diario->cuando));
            if (!escrito.ok()) continue;  // the mark stays for the next look
        }
        std::filesystem::remove(carpeta / marca, e);
    }
}

}  // namespace agente::plan
