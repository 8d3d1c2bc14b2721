// The mark of what was undone of a plan, kept beside its journal: read
// (an unreadable one counts as complete), written whole after each thing that
// went back, and what it leaves to do, with OBS or with Windows.

#include "agente/plan/deshacer.hpp"

#include "agente/plan/deshacer_interno.hpp"

#include <QCoroFuture>

#include <system_error>
#include <variant>

#include "json/analizador.hpp"
#include "lib/base/archivos.hpp"
#include "lib/pool.hpp"
#include "obs/respaldo/carpeta.hpp"

namespace agente::plan {

std::filesystem::path marca_deshecho(const std::filesystem::path& carpeta, std::string_view archivo) {
    return carpeta / (std::string(archivo) + ".deshecho");
}

}  // namespace agente::plan

namespace agente::plan::deshacer_interno {

namespace {

constexpr std::size_t TOPE_MARCA = 1u << 20;

// Whether entry `e` goes back with the run's snapshot rather than by its own
// requests.
bool con_la_foto(const Entrada& e) { return e.ok && e.inversoObs && e.inversoObs->tipo == Inverso::Tipo::completo; }
bool vuelo_con_la_foto(const Diario& d) {
    return d.enVuelo && d.enVuelo->inversoObs && d.enVuelo->inversoObs->tipo == Inverso::Tipo::completo;
}

}  // namespace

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

void pendientes_de_la_foto(const Diario& d, Marca& m) {
    if (!d.respaldo || m.respaldo || m.completo) return;
    std::erase_if(m.hechas, [&d](std::size_t i) { return i < d.entradas.size() && con_la_foto(d.entradas[i]); });
    if (vuelo_con_la_foto(d)) m.vuelo = false;
}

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

bool queda_pc(const Diario& d, const Marca& m) {
    for (std::size_t i = 0; i < d.entradas.size(); ++i)
        if (d.entradas[i].ok && d.entradas[i].inversoPc && !m.hecha(i)) return true;
    return false;
}

QCoro::Task<void> escribir_marca_aparte(std::filesystem::path ruta, Marca marca) {
    // The future is a named local, as everywhere here: with the pool's call
    // written inside the co_await, GCC 12's code broke the heap.
    auto escritura = lib::en_pool([ruta = std::move(ruta), marca = std::move(marca)] { escribir_marca(ruta, marca); });
    co_await std::move(escritura);
}

}  // namespace agente::plan::deshacer_interno
