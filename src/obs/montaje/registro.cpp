/*
 * Keeps montage records as JSON files in one folder: it names them, writes them with their tag,
 * reads them back, lists them and renames them once undone. A record is first built in memory, and
 * guardar_montaje then gives it the file name that both the disk and the record itself carry.
 * Listing goes through siguiente_montaje, which reads leniently and skips what does not parse,
 * while reading a record to act on OBS goes through the signed overload of leer_montaje.
 * marcar_deshecho takes a record out of the listing by changing its name, not its content.
 */
#include "obs/montaje/registro.hpp"

#include <algorithm>
#include <system_error>

#include "json/campos.hpp"
#include "json/escritor.hpp"
#include "json/lector.hpp"
#include "lib/base/archivos.hpp"
#include "lib/base/utf8.hpp"
#include "plataforma/datos.hpp"

namespace obs::montaje {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view INICIO = "montaje-";
constexpr std::string_view FIN = ".json";
// Added after ".json", so a renamed record no longer ends in FIN and forma_de_montaje stops
// matching it.
constexpr std::string_view DESHECHO = ".deshecho";
// A record of a whole set-up is a few kilobytes; anything far larger is not one.
constexpr std::size_t TOPE_MONTAJE = 4u << 20;

// The loose test the listing uses: only the two ends count, so "montaje-.json" passes and so does
// a name with spaces in the middle.
bool forma_de_montaje(std::string_view nombre) {
    return nombre.size() >= INICIO.size() + FIN.size() && nombre.starts_with(INICIO) && nombre.ends_with(FIN);
}

}  // namespace

Montaje montaje_nuevo(std::uint64_t cuando, std::string kit) {
    Montaje m;
    m.version = 1;
    m.cuando = cuando;
    m.kit = std::move(kit);
    return m;
}

std::string json_bonito_montaje(const Montaje& montaje) { return json::bonito(json::a_ordenado(montaje)); }

void escribir_montaje(const Montaje& montaje, std::string& out) { out += json::compacto(json::a_ordenado(montaje)); }

nlohmann::ordered_json montaje_en_json(const Montaje& montaje) { return json::a_ordenado(montaje); }

lib::Resultado<fs::path> carpeta_montajes() { return plataforma::preparar_datos("montajes"); }

bool es_nombre_de_montaje(std::string_view archivo) {
    if (!forma_de_montaje(archivo)) return false;
    // Stricter than the listing: a file copied by hand as "montaje-1 (2).json" is still listed,
    // but its name is refused here.
    return std::all_of(archivo.begin(), archivo.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
}

// Checks no tag, so the listing can show records that the signed overload would refuse.
lib::Resultado<Montaje> leer_montaje(const fs::path& ruta) {
    auto texto = lib::leer_archivo(ruta, TOPE_MONTAJE);
    if (!texto.ok()) return lib::falla(texto.error());
    return json::leer<Montaje>(*texto);
}

lib::Resultado<Montaje, obs::respaldo::FalloFirmado> leer_montaje(const fs::path& ruta,
                                                                   const std::optional<std::string>& confirmado) {
    auto texto = obs::respaldo::leer_firmado(ruta, confirmado, TOPE_MONTAJE);
    if (!texto.ok()) return lib::falla(texto.error());
    auto montaje = json::leer<Montaje>(*texto);
    if (!montaje.ok()) return lib::falla(obs::respaldo::FalloFirmado{montaje.error(), false});
    return std::move(montaje).valor();
}

std::optional<Montaje> siguiente_montaje(fs::directory_iterator& listado) {
    std::error_code ec;
    for (; listado != fs::directory_iterator(); listado.increment(ec)) {
        // A failed step also leaves the iterator at the end, so a caller that loops will stop.
        if (ec) return std::nullopt;
        const fs::path ruta = listado->path();
        const auto u8 = ruta.filename().u8string();
        const std::string nombre(u8.begin(), u8.end());
        if (!lib::utf8::valido(nombre) || !forma_de_montaje(nombre)) continue;
        auto leido = leer_montaje(ruta);
        if (!leido.ok()) continue;
        Montaje m = std::move(leido).valor();
        // The name on disk wins over the one in the JSON, which goes stale when a file is copied
        // or renamed.
        m.archivo = nombre;
        // Step past this entry before returning; otherwise the next call would give the same
        // record again.
        listado.increment(ec);
        if (ec) listado = fs::directory_iterator();
        return m;
    }
    return std::nullopt;
}

std::vector<Montaje> listar_montajes(const fs::path& carpeta) {
    std::vector<Montaje> montajes;
    std::error_code ec;
    fs::directory_iterator listado(carpeta, ec);
    if (ec) return montajes;
    while (auto m = siguiente_montaje(listado)) montajes.push_back(std::move(*m));
    std::stable_sort(montajes.begin(), montajes.end(),
                     [](const Montaje& a, const Montaje& b) { return a.cuando > b.cuando; });
    return montajes;
}

lib::Resultado<void> guardar_montaje(const fs::path& carpeta, Montaje& montaje) {
    if (auto r = lib::crear_carpetas(carpeta); !r) return lib::falla(r.error());
    const std::string base = std::string(INICIO) + std::to_string(montaje.cuando);
    // The record holds its own file name, so the name has to be guessed before the text can be
    // made.
    montaje.archivo = lib::nombre_libre(carpeta, base, FIN).filename().string();
    auto escrito = obs::respaldo::escribir_nuevo_firmado(carpeta, base, FIN, json_bonito_montaje(montaje));
    if (!escrito.ok()) return lib::falla(escrito.error());
    // Another writer took the guessed name first: the file holds its real one.
    if (const std::string real = escrito->filename().string(); real != montaje.archivo) {
        montaje.archivo = real;
        // Only the content is rewritten, at the path already taken, so that `archivo` inside the
        // file matches its name.
        if (auto r = obs::respaldo::escribir_firmado(*escrito, json_bonito_montaje(montaje)); !r)
            return lib::falla(r.error());
    }
    return {};
}

lib::Resultado<void> marcar_deshecho(const fs::path& carpeta, const std::string& archivo) {
    const fs::path desde = carpeta / archivo;
    std::error_code ec;
    // An undone record is never overwritten: a second one of the same name
    // (an older version of the program gave two montages of one second the
    // same file) becomes "<archivo>.deshecho-2", and so on.
    fs::path hacia = carpeta / (archivo + std::string(DESHECHO));
    // symlink_status does not follow links, so a dangling link also counts as a taken name. The
    // plain name is tried first, then "-2" up to "-1000".
    for (int n = 2; fs::exists(fs::symlink_status(hacia, ec)); ++n) {
        if (n > 1000) return lib::falla("Ya existe «" + hacia.filename().string() + "»");
        hacia = carpeta / (archivo + std::string(DESHECHO) + "-" + std::to_string(n));
    }
    fs::rename(desde, hacia, ec);
    if (ec) return lib::falla(lib::texto_error_os(ec.value()));
    // The tag goes with its record: one left under the old name would vouch
    // for a copy of the undone record put back there.
    const fs::path firma = obs::respaldo::ruta_firma(desde);
    if (fs::exists(fs::symlink_status(firma, ec))) {
        fs::rename(firma, obs::respaldo::ruta_firma(hacia), ec);
        // A tag that cannot be moved is deleted instead. The record is already renamed by now, so
        // this still ends as a success.
        if (ec) fs::remove(firma, ec);
    }
    return {};
}

}  // namespace obs::montaje
