/*
 * Turns receipts into lines of an append-only file and reads them back for the screen. A new entry
 * goes from anotar through entrada_a_json to the file; leer goes the other way, parsing each line
 * and handing the entries over newest first. The two answers, listar and ultimos, both build on
 * leer. Two hooks set from outside are the only shared state: one runs before a listing and may
 * add lines, the other tells which entries an undo took back.
 */
#include "obs/acciones/historial.hpp"

#include <algorithm>
#include <map>

#include "json/campos.hpp"
#include "json/escritor.hpp"
#include "json/lector.hpp"
#include "lib/base/archivos.hpp"
#include "lib/base/corte.hpp"
#include "lib/base/gancho.hpp"
#include "lib/base/utf8.hpp"
#include "obs/acciones/catalogo.hpp"
#include "obs/respaldo/carpeta.hpp"

namespace obs::acciones::historial {

// The catalogue is asked first, so the fixed names below count only for an action with no row of
// its own. The design writes ask again under the chat's action name, which is none of the special
// ones, so the recursion stops after one step.
std::string agente_de(std::string_view accion) {
    if (const auto* fila = catalogo::buscar(accion)) return std::string(catalogo::nombre(fila->agente));
    if (accion == "sistema.instalar_programa" || accion == "sistema.plan" || accion == DESHACER_WINDOWS) return "base";
    // Every design write and its undo beside the chat's.
    if (accion == DESHACER_DISENOS || accion == ESCRIBIR_DISENOS) return agente_de("estudio.crear_disenos");
    return "david";
}

std::filesystem::path archivo(const std::filesystem::path& carpeta) { return carpeta / "historial.jsonl"; }

nlohmann::ordered_json entrada_en_json(const EntradaHistorial& entrada) {
    auto o = json::a_ordenado(entrada);
    // An unset optional must leave no key at all, not a null, so both are taken out after the
    // common field list has run.
    if (!entrada.deshace) o.erase("deshace");
    if (!entrada.deshaceSolo) o.erase("deshaceSolo");
    return o;
}

std::string entrada_a_json(const EntradaHistorial& entrada) { return json::compacto(entrada_en_json(entrada)); }

lib::Resultado<EntradaHistorial> anotar(const std::filesystem::path& carpeta, const Recibo& r,
                                        std::optional<std::string> deshace, std::optional<std::string> deshaceSolo) {
    // The instant before a line: what a kill there leaves, the next start
    // reads (a restore's mark, a plan's).
    lib::punto_de_corte("linea-por-anotar");
    // Positional: the receipt fills the base, then agente, deshace and deshaceSolo in the order
    // they are declared. The agent is fixed here, so a later change in the catalogue leaves old
    // lines as they are.
    EntradaHistorial e{r, agente_de(r.accion), std::move(deshace), std::move(deshaceSolo)};
    // anexar_linea creates the folder with its parents and writes the line
    // and its line feed in one write on a handle opened for appending.
    auto escrito = lib::anexar_linea(archivo(carpeta), entrada_a_json(e));
    if (!escrito.ok()) return lib::falla(escrito.error());
    return e;
}

Recibo anotar_recibo(Recibo recibo) {
    // A refused data folder is one more failed append: dropped.
    if (auto carpeta = obs::respaldo::carpeta_respaldos(); carpeta.ok()) (void)anotar(*carpeta, recibo);
    // The receipt comes back the same whether or not the line was written, so a caller can wrap
    // its answer in this call.
    return recibo;
}

std::optional<EntradaHistorial> leer_entrada(std::string_view linea) {
    auto r = json::leer<EntradaHistorial>(linea);
    if (!r.ok()) return std::nullopt;
    return std::move(r).valor();
}

std::vector<EntradaHistorial> leer(const std::filesystem::path& carpeta) {
    std::vector<EntradaHistorial> entradas;
    // A history past the read cap still gives its newest lines.
    auto texto = lib::leer_final(archivo(carpeta));
    // The check covers the text as a whole: one invalid byte sequence gives an empty history, not
    // a skipped line.
    if (!texto.ok() || !lib::utf8::valido(*texto)) return entradas;
    std::string_view resto = *texto;
    while (!resto.empty()) {
        const auto fin = resto.find('\n');
        std::string_view linea = resto.substr(0, fin);
        // A last line without a line feed is still read: for "a\nb" the first turn takes "a" and
        // leaves "b", the second finds no line feed, takes "b" and empties resto, which ends the
        // loop.
        resto = fin == std::string_view::npos ? std::string_view{} : resto.substr(fin + 1);
        if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
        if (auto e = leer_entrada(linea)) entradas.push_back(std::move(*e));
    }
    // Reverse before cutting, or the oldest lines would be the ones kept: of 620 entries, the 500
    // written last remain.
    std::reverse(entradas.begin(), entradas.end());
    if (entradas.size() > MAXIMO_LEIDAS) entradas.resize(MAXIMO_LEIDAS);
    return entradas;
}

namespace {
// Built on first use, so it can be set from start-up code without depending on the order in which
// globals are initialised.
lib::Gancho<MarcarDeshechos>& gancho_deshechos() {
    static lib::Gancho<MarcarDeshechos> g;
    return g;
}
lib::Gancho<AntesDeListar>& gancho_antes() {
    static lib::Gancho<AntesDeListar> g;
    return g;
}
void antes_de_listar(const std::filesystem::path& carpeta) {
    if (auto antes = gancho_antes().leer()) antes(carpeta);
}
}  // namespace

void fijar_marcar_deshechos(MarcarDeshechos marcar) { gancho_deshechos().fijar(std::move(marcar)); }
void fijar_antes_de_listar(AntesDeListar antes) { gancho_antes().fijar(std::move(antes)); }

nlohmann::ordered_json listar(const std::filesystem::path& carpeta, const std::optional<std::string>& agente) {
    nlohmann::ordered_json lista = nlohmann::ordered_json::array();
    // Must come before leer: the hook may append a line, and this listing has to include it.
    antes_de_listar(carpeta);
    const auto entradas = leer(carpeta);
    // Marked over the whole history: an undo of another agent's line counts too.
    std::vector<std::optional<std::size_t>> deshechos;
    if (auto marcar = gancho_deshechos().leer()) deshechos = marcar(entradas);
    for (std::size_t i = 0; i < entradas.size(); ++i) {
        const auto& e = entradas[i];
        // Filtered inside the loop and not beforehand, because i has to stay a position in the
        // whole history to match deshechos.
        if (agente && e.agente != *agente) continue;
        auto o = entrada_en_json(e);
        // The hook's answer is not taken on faith: a vector shorter than the history, or a
        // position beyond it, leaves the entry unmarked.
        if (i < deshechos.size() && deshechos[i] && *deshechos[i] < entradas.size()) {
            const auto& por = entradas[*deshechos[i]];
            nlohmann::ordered_json con = nlohmann::ordered_json::object();
            con["titulo"] = por.titulo;
            con["cuando"] = por.cuando;
            o["deshechoCon"] = std::move(con);
        }
        lista.push_back(std::move(o));
    }
    return lista;
}

nlohmann::ordered_json ultimos(const std::filesystem::path& carpeta) {
    std::map<std::string, const EntradaHistorial*> por_agente;  // byte order of the names
    antes_de_listar(carpeta);
    const auto entradas = leer(carpeta);
    // Entries come newest first and try_emplace keeps the first one it sees, so each agent ends up
    // with its latest. The map points into entradas, which must stay alive and unchanged until the
    // object is built.
    for (const auto& e : entradas) por_agente.try_emplace(e.agente, &e);
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    for (const auto& [agente, e] : por_agente) o[agente] = entrada_en_json(*e);
    return o;
}

}  // namespace obs::acciones::historial
