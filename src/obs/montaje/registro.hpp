#pragma once
// The montage record: what one scene-building action created in OBS (a whole
// set-up, one scene of it, or one widget), so that it can be taken away
// again. One file per montage, "montaje-<cuando>.json" in the montages folder
// (montaje-<cuando>-2.json and so on when a second montage started in the
// same second); once removed without failures it is renamed to
// "<name>.deshecho" and no longer listed.
//
// The record drives what an undo removes from OBS, so every record david
// writes carries david's tag beside it (obs/respaldo/firma.hpp), like the
// snapshots and the microphone chains; the listing shows any readable file.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/base/resultado.hpp"
#include "obs/respaldo/firma.hpp"

namespace obs::montaje {

struct Montaje {
    static constexpr std::string_view nombre_json = "Montaje";
    std::uint32_t version = 1;
    std::uint64_t cuando = 0;
    std::string kit;  // "directo", "escena-<n>", or the widget's tag
    std::vector<std::string> escenasCreadas;
    std::vector<std::string> fuentesCreadas;
    std::vector<std::string> uuidEscenas;  // aligned with escenasCreadas; "" or missing: none
    std::vector<std::string> uuidFuentes;  // aligned with fuentesCreadas
    std::vector<std::pair<std::string, std::int64_t>> elementosCreados;  // (scene, sceneItemId)
    std::vector<std::string> omitidas;
    bool verificado = false;
    std::string archivo;  // the file's own name, not a path
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("version", r.version);
        v.requerido("cuando", r.cuando);
        v.requerido("kit", r.kit);
        v.requerido("escenasCreadas", r.escenasCreadas);
        v.requerido("fuentesCreadas", r.fuentesCreadas);
        v.opcional("uuidEscenas", r.uuidEscenas);
        v.opcional("uuidFuentes", r.uuidFuentes);
        v.opcional("elementosCreados", r.elementosCreados);
        v.requerido("omitidas", r.omitidas);
        v.requerido("verificado", r.verificado);
        v.requerido("archivo", r.archivo);
    }
    bool operator==(const Montaje&) const = default;
};

// A fresh record for a montage that starts at `cuando`.
Montaje montaje_nuevo(std::uint64_t cuando, std::string kit);

// The file text: pretty JSON, keys in the order above, no final line break.
std::string json_bonito_montaje(const Montaje& montaje);
// The compact form, appended to `out` (command answers).
void escribir_montaje(const Montaje& montaje, std::string& out);
nlohmann::ordered_json montaje_en_json(const Montaje& montaje);

// The montages folder in the data folder, checked like it (not made).
lib::Resultado<std::filesystem::path> carpeta_montajes();

// "montaje-" … ".json" of ASCII letters, digits, "-" and "." only: a name of
// this folder and nothing else (no separator, no ".deshecho").
bool es_nombre_de_montaje(std::string_view archivo);

// Any readable record file (strict: a repeated key, a missing required key,
// a wrong type or trailing text is refused with the reader's message).
lib::Resultado<Montaje> leer_montaje(const std::filesystem::path& ruta);
// A record to remove things from OBS with: only when it carries david's tag
// or `confirmado` is its name.
lib::Resultado<Montaje, obs::respaldo::FalloFirmado> leer_montaje(const std::filesystem::path& ruta,
                                                                   const std::optional<std::string>& confirmado);

// The next readable record of the listing, its `archivo` set to the file's
// real name; nothing when the listing is done. Other files and unreadable
// records are skipped without a word.
std::optional<Montaje> siguiente_montaje(std::filesystem::directory_iterator& listado);
// Every record of the folder, newest `cuando` first (stable); a missing
// folder is an empty list.
std::vector<Montaje> listar_montajes(const std::filesystem::path& carpeta);

// Stores the record as "montaje-<cuando>.json" in `carpeta` (made when
// missing), or under the next free "-2", "-3", … name: a stored record is
// never replaced. Sets `archivo` to the name really written.
lib::Resultado<void> guardar_montaje(const std::filesystem::path& carpeta, Montaje& montaje);

// Renames `archivo` to "<archivo>.deshecho" in the same folder; when that
// name is taken, to "<archivo>.deshecho-2", "-3", …: none is overwritten. Its
// tag (`<archivo>.firma`) goes along under the new name.
lib::Resultado<void> marcar_deshecho(const std::filesystem::path& carpeta, const std::string& archivo);

}  // namespace obs::montaje
