/*
 * Builds the list of skills for a turn and picks the ones that apply. Documents compiled into the
 * program are parsed first, then the Markdown files of a folder by the same parser, and a file's
 * skill displaces an earlier one of its name. The result is cached behind a mutex together with a
 * signature of the files, so unchanged files are not parsed again. Choosing is a substring search
 * of folded triggers in folded text, so both sides must go through the same folding. List order
 * matters throughout, since it decides which matches win.
 */
#include "agente/habilidades.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <tuple>
#include <utility>
#include <system_error>

#include "decisor/texto.hpp"
#include "lib/base/archivos.hpp"
#include "lib/base/utf8.hpp"
#include "obs/respaldo/carpeta.hpp"

namespace agente {

namespace {

// The built-in documents, in their fixed order (generated from the data files).
constexpr const char* INCLUIDAS[] = {
#include "agente/habilidades_incluidas.inc"
};

constexpr std::string_view BOM = "\xEF\xBB\xBF";

std::string_view recortar(std::string_view t) { return lib::utf8::recortar(t); }

// Trims on both sides of removing the quotes, so blanks inside them go too: `" hola "` with its
// quotes becomes hola. Quotes need not be paired.
std::string valor_limpio(std::string_view v) {
    v = recortar(v);
    while (!v.empty() && v.front() == '"') v.remove_prefix(1);
    while (!v.empty() && v.back() == '"') v.remove_suffix(1);
    return std::string(recortar(v));
}

// Spanish and English words map to the English level. Any other value gives none, the same as a
// document without the key.
std::optional<std::string> nivel_razonamiento(std::string_view valor) {
    const std::string v = decisor::normalizar(valor);
    if (v == "low" || v == "bajo") return "low";
    if (v == "medio" || v == "medium") return "medium";
    if (v == "alto" || v == "high") return "high";
    return std::nullopt;
}

bool uno_de(const std::string& v, std::initializer_list<std::string_view> opciones) {
    return std::find(opciones.begin(), opciones.end(), v) != opciones.end();
}

// Looks at the suffix alone, so a bare ".md" passes here; `archivos_md` is what rejects it.
bool termina_en_md(const std::string& nombre) {
    if (nombre.size() < 3) return false;
    const std::string_view fin = std::string_view(nombre).substr(nombre.size() - 3);
    return fin[0] == '.' && (fin[1] == 'm' || fin[1] == 'M') && (fin[2] == 'd' || fin[2] == 'D');
}

// The newcomer goes to the end instead of taking the old position, so replacing a skill also
// lowers its priority in `elegir_habilidades`.
void anadir(std::vector<Habilidad>& lista, Habilidad h) {
    std::erase_if(lista, [&](const Habilidad& x) { return x.nombre == h.nombre; });
    lista.push_back(std::move(h));
}

}  // namespace

std::string clave_habilidad(std::string_view nombre) {
    std::string n = decisor::normalizar(nombre);
    std::replace(n.begin(), n.end(), ' ', '-');
    return n;
}

std::vector<std::string> disparadores(std::string_view valor) {
    std::vector<std::string> out;
    std::size_t desde = 0;
    // The bound is inclusive so that the piece after the last comma is handled; `desde` then
    // becomes size + 1 and ends the loop. "mic, tv, cam" gives "mic" and "cam".
    while (desde <= valor.size()) {
        std::size_t coma = valor.find(',', desde);
        if (coma == std::string_view::npos) coma = valor.size();
        std::string pieza = decisor::normalizar(recortar(valor.substr(desde, coma - desde)));
        // Length is counted in characters after folding. This also drops the empty pieces of
        // "a,,b" or a trailing comma, which as triggers would be found in every text.
        if (lib::utf8::decodificar(pieza).size() >= 3) out.push_back(std::move(pieza));
        desde = coma + 1;
    }
    return out;
}

std::optional<Habilidad> leer_habilidad(std::string_view documento) {
    while (documento.starts_with(BOM)) documento.remove_prefix(BOM.size());
    std::string texto;
    texto.reserve(documento.size());
    for (std::size_t i = 0; i < documento.size(); ++i) {
        // Only a CR directly before an LF is dropped, so the "\n" searches below work on files
        // with Windows line endings.
        if (documento[i] == '\r' && i + 1 < documento.size() && documento[i + 1] == '\n') continue;
        texto += documento[i];
    }
    if (!texto.starts_with("---\n")) return std::nullopt;
    // The search starts at 3, the line break of the opening "---", so a header with no lines still
    // finds its close. There `cierre` is 3, and the guard on the next line keeps 3 - 4 from
    // wrapping around to a huge length.
    const std::size_t cierre = texto.find("\n---", 3);
    if (cierre == std::string::npos) return std::nullopt;
    const std::string_view cabecera = std::string_view(texto).substr(4, cierre > 4 ? cierre - 4 : 0);
    // The rest of the closing line is skipped, whatever follows its dashes. With no line break
    // after it, the guide is empty.
    const std::size_t fin_linea = texto.find('\n', cierre + 4);
    const std::string_view cuerpo =
        fin_linea == std::string::npos ? std::string_view() : std::string_view(texto).substr(fin_linea + 1);

    Habilidad h;
    std::size_t desde = 0;
    while (desde < cabecera.size()) {
        std::size_t fin = cabecera.find('\n', desde);
        if (fin == std::string_view::npos) fin = cabecera.size();
        const std::string_view linea = cabecera.substr(desde, fin - desde);
        desde = fin + 1;
        // The split is at the first colon, so "description: a: b" keeps "a: b" as its value. Lines
        // without a colon are ignored.
        const std::size_t dos_puntos = linea.find(':');
        if (dos_puntos == std::string_view::npos) continue;
        // Keys are compared exactly as written: "Name" is not recognised, and unknown keys are
        // passed over. When a key is repeated, the last line wins.
        const std::string_view clave = recortar(linea.substr(0, dos_puntos));
        const std::string valor = valor_limpio(linea.substr(dos_puntos + 1));
        if (clave == "name" || clave == "nombre") {
            h.nombre = clave_habilidad(valor);
        } else if (clave == "description" || clave == "descripcion") {
            h.descripcion = valor;
        } else if (clave == "activar" || clave == "triggers") {
            h.activar = disparadores(valor);
        } else if (clave == "model" || clave == "modelo") {
            // A word outside this list sets false, so it also undoes an earlier line with the same
            // key.
            h.potente = uno_de(decisor::normalizar(valor), {"sonnet", "potente", "powerful"});
        } else if (clave == "reasoning" || clave == "razonamiento") {
            h.razonamiento = nivel_razonamiento(valor);
        } else if (clave == "disena" || clave == "diseno" || clave == "design") {
            h.disena = uno_de(decisor::normalizar(valor), {"si", "yes", "true"});
        }
    }
    // The name is what replacement and lookup work by, so a document without one, or whose name
    // folds to nothing, is refused.
    if (h.nombre.empty()) return std::nullopt;
    h.guia = std::string(lib::utf8::primeros(recortar(cuerpo), MAXIMO_GUIA));
    return h;
}

std::vector<Habilidad> habilidades_incluidas() {
    std::vector<Habilidad> out;
    for (const char* doc : INCLUIDAS)
        if (auto h = leer_habilidad(doc)) out.push_back(std::move(*h));
    return out;
}

std::vector<std::filesystem::path> archivos_md(const std::filesystem::path& carpeta) {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    // A folder that is a link could lead anywhere: it is not followed.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(carpeta, ec))) return out;
    std::filesystem::directory_iterator it(carpeta, ec);
    if (ec) return out;
    // Counts each entry visited, not only the Markdown ones, which bounds the walk itself.
    std::size_t vistas = 0;
    for (const std::filesystem::directory_iterator fin; it != fin && vistas < MAXIMO_ENTRADAS_CARPETA;
         it.increment(ec), ++vistas) {
        if (ec) break;
        const std::string nombre = it->path().filename().string();
        if (nombre == ".." || nombre.size() == 3 || !termina_en_md(nombre)) continue;
        out.push_back(it->path());
    }
    return out;
}

std::vector<std::filesystem::path> ordenar_rutas(std::vector<std::filesystem::path> rutas) {
    std::sort(rutas.begin(), rutas.end());
    return rutas;
}

std::optional<std::filesystem::path> carpeta_habilidades() {
    auto respaldos = obs::respaldo::carpeta_respaldos();
    if (!respaldos) return std::nullopt;
    return respaldos->parent_path() / "habilidades";
}

namespace {

// The first skill files of a folder in path order.
std::vector<std::filesystem::path> elegidos(const std::filesystem::path& carpeta) {
    // Sorting comes before the cut, because directory order is unspecified and the files kept
    // would otherwise vary between runs.
    auto rutas = ordenar_rutas(archivos_md(carpeta));
    if (rutas.size() > MAXIMO_ARCHIVOS_HABILIDAD) rutas.resize(MAXIMO_ARCHIVOS_HABILIDAD);
    return rutas;
}

// The order of `rutas` settles name clashes: if a.md and b.md define the same skill, the one from
// b.md stays.
std::vector<Habilidad> leer_archivos(const std::vector<std::filesystem::path>& rutas) {
    std::vector<Habilidad> lista = habilidades_incluidas();
    for (const auto& ruta : rutas) {
        // Not followed through links, never waiting on a FIFO, with a size cap.
        auto texto = lib::leer_archivo(ruta, MAXIMO_ARCHIVO_HABILIDAD);
        if (!texto || !lib::utf8::valido(*texto)) continue;
        if (auto h = leer_habilidad(*texto)) anadir(lista, std::move(*h));
    }
    return lista;
}

// What tells that the skills of a folder may have changed: the files chosen,
// each with its size and time (a file edited in place keeps the folder's).
struct Firma {
    // Equality compares the files position by position, so the paths must arrive sorted or the
    // same folder could look changed.
    std::filesystem::path carpeta;
    std::vector<std::tuple<std::filesystem::path, std::uintmax_t, std::filesystem::file_time_type>> archivos;
    bool operator==(const Firma&) const = default;
};

Firma firma_de(const std::filesystem::path& carpeta, const std::vector<std::filesystem::path>& rutas) {
    Firma f{carpeta, {}};
    for (const auto& r : rutas) {
        // Errors are absorbed, not thrown: a file that vanishes meanwhile gets the library's error
        // values for size and time, which still compare. Anything that is not a regular file,
        // links included, counts as size 0.
        std::error_code ec;
        const auto estado = std::filesystem::symlink_status(r, ec);
        const auto tam = std::filesystem::is_regular_file(estado) ? std::filesystem::file_size(r, ec) : 0;
        const auto cuando = std::filesystem::last_write_time(r, ec);
        f.archivos.emplace_back(r, tam, cuando);
    }
    return f;
}

}  // namespace

std::vector<Habilidad> cargar_habilidades(const std::filesystem::path& carpeta) {
    return leer_archivos(elegidos(carpeta));
}

std::vector<Habilidad> habilidades_vigentes(const std::optional<std::filesystem::path>& carpeta) {
    if (!carpeta) return habilidades_incluidas();
    static std::mutex cerrojo;
    // One slot for the whole process: asking for another folder replaces what was kept.
    static std::optional<std::pair<Firma, std::vector<Habilidad>>> guardadas;
    const auto rutas = elegidos(*carpeta);
    // Taken before the files are read. If one is edited in between, the stored signature is the
    // older one, so the next call sees a difference and reads again; taken afterwards, it could
    // pin stale content.
    Firma firma = firma_de(*carpeta, rutas);
    {
        std::lock_guard<std::mutex> g(cerrojo);
        if (guardadas && guardadas->first == firma) return guardadas->second;
    }
    // Read without holding the lock, so disk work does not block other threads. Two callers may
    // both read the files, and the last to finish fills the slot.
    auto lista = leer_archivos(rutas);
    std::lock_guard<std::mutex> g(cerrojo);
    guardadas.emplace(std::move(firma), lista);
    return lista;
}

std::vector<Habilidad> cargar_habilidades() {
    return habilidades_vigentes(carpeta_habilidades());
}

std::vector<Habilidad> elegir_habilidades(const std::vector<Habilidad>& lista, std::string_view texto) {
    const std::string doblado = decisor::normalizar(texto);
    std::vector<Habilidad> out;
    for (const auto& h : lista) {
        // Matches are not ranked: with three matching skills, the third in the list is left out
        // however well it fits.
        if (out.size() == 2) break;
        const bool coincide = std::any_of(h.activar.begin(), h.activar.end(), [&](const std::string& d) {
            return doblado.find(d) != std::string::npos;
        });
        if (coincide) out.push_back(h);
    }
    return out;
}

std::vector<Habilidad> habilidades_del_turno(const std::vector<Habilidad>& lista, std::string_view mensaje,
                                             const std::vector<Vuelta>& historial) {
    std::vector<Habilidad> elegidas = elegir_habilidades(lista, mensaje);
    // Walks from the newest turn back, so a short follow-up such as "sí, hazlo" can keep the
    // skills of the request before it.
    for (auto it = historial.rbegin(); it != historial.rend(); ++it) {
        if (it->de != "usuario" || it->texto.starts_with("(")) continue;
        for (auto& h : elegir_habilidades(lista, it->texto)) {
            if (elegidas.size() >= 2) break;
            // Comparing with the front is enough, since at most one skill is held at this point.
            // If the message chose A and the earlier one gives A and B, the result is A, B.
            if (!elegidas.empty() && h.nombre == elegidas.front().nombre) continue;
            elegidas.push_back(std::move(h));
        }
        // Only one earlier message is consulted, even when it matched nothing.
        break;
    }
    return elegidas;
}

std::vector<std::string> nombres_habilidades(const std::vector<Habilidad>& lista) {
    std::vector<std::string> out;
    out.reserve(lista.size());
    for (const auto& h : lista) out.push_back(h.nombre);
    return out;
}

// The pointer refers into `lista`: it is valid only while that vector lives unchanged, so do not
// pass a temporary and keep the result.
const Habilidad* buscar_habilidad(const std::vector<Habilidad>& lista, std::string_view nombre) {
    const std::string clave = clave_habilidad(nombre);
    for (const auto& h : lista)
        if (h.nombre == clave) return &h;
    return nullptr;
}

std::string sin_habilidad(const std::vector<Habilidad>& lista, std::string_view nombre) {
    std::string nombres;
    for (const auto& h : lista) nombres += (nombres.empty() ? "" : ", ") + h.nombre;
    return "No hay ninguna habilidad «" + clave_habilidad(nombre) + "». Las que hay: " + nombres;
}

}  // namespace agente
