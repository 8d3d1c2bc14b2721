#pragma once
// The agent conversation the streamer sees, kept on disk so that it survives
// a restart: `actual.json` in the folder `conversaciones` beside the backups
// folder, set aside under an archive name when the front end starts a new
// one. The back end stores what the front end gives, redacted as the model
// got it; it reads only `id` and `empezada` (the archive's name) and caps
// the remembered messages.
//
// `actual.json` is always written whole through a temporary file renamed over
// it. An archive never replaces an older archive of the same name: the new
// one takes the next free name (`<empezada>-<id>-2.json`, …).

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/base/resultado.hpp"

namespace json {
class Objeto;
}

namespace agente::conversaciones {

struct Recuerdo {
    static constexpr std::string_view nombre_json = "Recuerdo";
    std::string de;
    std::string texto;
    std::optional<std::string> visible;  // left out when absent
    bool operator==(const Recuerdo&) const = default;
};
void leer_json(json::Objeto& o, Recuerdo& r);

struct Conversacion {
    static constexpr std::string_view nombre_json = "Conversacion";
    std::string id;
    std::uint64_t empezada = 0;
    std::uint64_t tokens = 0;
    std::vector<Recuerdo> recuerdos;
    bool operator==(const Conversacion&) const = default;
};
void leer_json(json::Objeto& o, Conversacion& c);

inline constexpr std::size_t MAXIMO_RECUERDOS = 2000;
inline constexpr std::string_view ACTUAL = "actual.json";

// The record as written: keys in declared order, `visible` left out when absent.
nlohmann::ordered_json a_json(const Conversacion& c);

// The JSON reader's reason why `valor` is not a Conversacion, or none.
std::optional<std::string> revisar(const nlohmann::json& valor);

// What the file keeps of a conversation is what the model got: the
// streamer's messages redacted as one conversation (lib::redactar_conversacion:
// a password named in one message and given in the next goes too), and the
// held secrets hidden in the others.
void redactar(Conversacion& c);

// `conversaciones` beside the backups folder; the text for the user when the
// data folder cannot be used.
lib::Resultado<std::filesystem::path> carpeta_conversaciones();

// The most `actual.json` may hold: the reader refuses more, so a save never
// writes more (the oldest messages go first).
inline constexpr std::size_t MAXIMO_BYTES = 16u << 20;

// The saved conversation of `carpeta`, or none when there is no `actual.json`.
// An object, or an array of the four fields in key order; unknown keys are
// skipped. A file that is there but cannot be read (a link, a FIFO, a folder,
// too large, refused by the system) or is damaged is an error, the Spanish
// reason of which the page shows ("está dañada", …): it is never taken for
// "nothing saved", or the next save would write over it. The file stays
// where it is.
lib::Resultado<std::optional<Conversacion>> leer_actual(const std::filesystem::path& carpeta);

// Saves `c` as `actual.json` with its newest 2000 messages, and fewer when
// that would pass MAXIMO_BYTES. The previous file stays as it was when the
// write fails.
lib::Resultado<void> guardar(const std::filesystem::path& carpeta, Conversacion c);

// "<empezada>-<id>" with the id's characters other than ASCII letters,
// digits and "-" removed.
std::string nombre_archivo(const Conversacion& c);

// Moves `actual.json` aside under its archive name (the next free one when it
// is taken). Nothing to do when there is none. One that cannot be read goes
// aside as it is, under "ilegible.json" (or the next free name), so that a
// new conversation can be saved without losing it.
lib::Resultado<void> archivar(const std::filesystem::path& carpeta);

inline constexpr std::string_view ILEGIBLE = "ilegible";

}  // namespace agente::conversaciones
