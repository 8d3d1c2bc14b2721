// The snapshot list. The folder grows without limit (one snapshot before every
// change), and the list is a synchronous command on the main thread, so it
// must stay quick with hundreds of files:
// - the summary reader checks each file with the snapshot reader itself (so
//   the same files are left out) but does not build OBS's settings and
//   transforms, which the list never shows;
// - files are read on the worker pool, several at once, and waited for with a
//   time limit: a file that cannot be read in time is left out of this listing
//   rather than holding the window;
// - a file's summary is kept, keyed by its size and modification time, so a
//   file is read again only when it changed.

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>

#include "json/lector.hpp"
#include "lib/base/archivos.hpp"
#include "lib/base/plazo.hpp"
#include "obs/respaldo/instantanea.hpp"

namespace obs::respaldo {

std::string nombre_de(const std::filesystem::path& ruta) {
    auto u = ruta.filename().u8string();
    return std::string(u.begin(), u.end());
}

namespace {

struct Sello {
    std::uintmax_t tamano = 0;
    std::filesystem::file_time_type cambio{};
    bool operator==(const Sello&) const = default;
};

struct Guardado {
    Sello sello;
    std::optional<ResumenRespaldo> resumen;  // nothing: not a snapshot
};

std::mutex& cerrojo_cache() {
    static std::mutex m;
    return m;
}
std::map<std::filesystem::path, Guardado>& cache() {
    static std::map<std::filesystem::path, Guardado> c;
    return c;
}

// How long the list waits for the files it reads; far beyond what hundreds
// of snapshots on a local disk take.
constexpr std::chrono::seconds kPlazoLista{5};

// Only regular files are summarised; a link, even to a snapshot, is not
// followed (the reader refuses it too).
bool es_archivo_normal(const std::filesystem::directory_entry& entrada) {
    std::error_code ec;
    return entrada.symlink_status(ec).type() == std::filesystem::file_type::regular && !ec;
}

std::optional<Sello> sello_de(const std::filesystem::path& ruta) {
    std::error_code ec;
    if (std::filesystem::symlink_status(ruta, ec).type() != std::filesystem::file_type::regular || ec)
        return std::nullopt;
    Sello s;
    s.tamano = std::filesystem::file_size(ruta, ec);
    if (ec) return std::nullopt;
    s.cambio = std::filesystem::last_write_time(ruta, ec);
    if (ec) return std::nullopt;
    return s;
}

struct Candidato {
    std::filesystem::path ruta;
    std::string archivo;
};

std::optional<ResumenRespaldo> resumen_de(const Candidato& c) {
    auto sello = sello_de(c.ruta);
    if (sello) {
        std::lock_guard bloqueo(cerrojo_cache());
        auto it = cache().find(c.ruta);
        if (it != cache().end() && it->second.sello == *sello) return it->second.resumen;
    }
    std::optional<ResumenRespaldo> r = resumir_archivo(c.ruta, c.archivo);
    // Only a file that did not change while it was read is remembered.
    if (sello && sello_de(c.ruta) == sello) {
        std::lock_guard bloqueo(cerrojo_cache());
        cache().insert_or_assign(c.ruta, Guardado{*sello, r});
    }
    return r;
}

}  // namespace

std::optional<ResumenRespaldo> resumir_texto(std::string_view texto, std::string archivo) {
    // The snapshot reader's own records and checks, without building OBS's values.
    auto r = json::leer<Instantanea>(texto, /*solo_revisar=*/true);
    if (!r.ok()) return std::nullopt;
    ResumenRespaldo s;
    s.archivo = std::move(archivo);
    s.cuando = r->cuando;
    s.escenaActual = std::move(r->escenaActual);
    s.escenas = r->escenas.size();
    for (const auto& e : r->escenas) s.fuentes += e.fuentes.size();
    return s;
}

std::optional<ResumenRespaldo> resumir_archivo(const std::filesystem::path& ruta, std::string archivo) {
    auto texto = lib::leer_archivo(ruta);
    if (!texto.ok()) return std::nullopt;
    return resumir_texto(*texto, std::move(archivo));
}

std::optional<ResumenRespaldo> siguiente_respaldo(std::filesystem::directory_iterator& it) {
    std::error_code ec;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) return std::nullopt;
        const auto& entrada = *it;
        std::string nombre = nombre_de(entrada.path());
        if (!tiene_extension_json(nombre) || !es_archivo_normal(entrada)) continue;
        auto r = resumir_archivo(entrada.path(), std::move(nombre));
        if (r) {
            it.increment(ec);
            return r;
        }
    }
    return std::nullopt;
}

}  // namespace obs::respaldo

namespace chat {

std::vector<obs::respaldo::ResumenRespaldo> listar_carpeta(const std::filesystem::path& carpeta) {
    using namespace obs::respaldo;
    std::vector<Candidato> candidatos;
    {
        std::error_code ec;
        std::filesystem::directory_iterator it(carpeta, ec);
        if (ec) return {};
        for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
            if (ec) break;
            std::string nombre = nombre_de(it->path());
            if (tiene_extension_json(nombre) && es_archivo_normal(*it))
                candidatos.push_back({it->path(), std::move(nombre)});
        }
    }
    auto resumenes = lib::mapear_con_plazo<Candidato, std::optional<ResumenRespaldo>>(
        candidatos, resumen_de, std::chrono::duration_cast<std::chrono::milliseconds>(kPlazoLista));
    std::vector<ResumenRespaldo> lista;
    lista.reserve(resumenes.size());
    for (auto& r : resumenes)
        if (r && *r) lista.push_back(std::move(**r));
    ordenar_respaldos(lista);

    // Forget files of this folder that are gone.
    std::lock_guard bloqueo(cerrojo_cache());
    for (auto it = cache().begin(); it != cache().end();) {
        bool de_aqui = it->first.parent_path() == carpeta;
        bool sigue = std::any_of(candidatos.begin(), candidatos.end(), [&](const Candidato& c) { return c.ruta == it->first; });
        if (de_aqui && !sigue) it = cache().erase(it);
        else ++it;
    }
    return lista;
}

}  // namespace chat
