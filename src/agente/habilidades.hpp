#pragma once
// Skills: short documents that tell the agent how to do one kind of job well.
// The program carries twelve of its own, which every turn has whatever
// happens to the data folder; the streamer adds or replaces skills with
// Markdown files in the folder `habilidades` of the data folder. The files are
// read again only when the folder or one of its skill files changed (so a
// file dropped in counts from the next message on), on a worker thread, at
// most 64 of them and 64 KiB each. A turn picks at most two skills whose
// trigger words occur in the message or the streamer's previous one, and
// lists the rest by name.
//
// A document: any byte-order marks, then "---" and a line break, then
// "key: value" lines up to a line that starts with "---", then the guide
// text. Every failure is silent: a document that does not fit is left out.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "agente/plan/estado.hpp"

namespace agente {

struct Habilidad {
    std::string nombre;                        // folded, spaces as "-"; never empty
    std::string descripcion;                   // as written
    std::vector<std::string> activar;          // folded triggers of 3 characters or more
    std::string guia;                          // the body, trimmed, at most 12,000 characters
    std::optional<std::string> razonamiento;   // "low", "medium" or "high"
    bool potente = false;                      // asks for the stronger model
    bool disena = false;                       // a design job

    bool operator==(const Habilidad&) const = default;
};

inline constexpr std::size_t MAXIMO_GUIA = 12000;  // characters
// The most of one skill file that is read; a larger file is left out. A
// guide of 12,000 characters fits with room to spare.
inline constexpr std::size_t MAXIMO_ARCHIVO_HABILIDAD = 64u << 10;
// The skill files read, the first in path order; the rest are left out.
inline constexpr std::size_t MAXIMO_ARCHIVOS_HABILIDAD = 64;
// The folder entries looked at before choosing them: a folder of millions of
// files costs no more than one of a few thousand.
inline constexpr std::size_t MAXIMO_ENTRADAS_CARPETA = 4096;

// One document as a skill, or none when it is not one.
std::optional<Habilidad> leer_habilidad(std::string_view documento);

// The triggers of an `activar` value: split at ",", each piece trimmed and
// folded, pieces under 3 characters dropped, in order.
std::vector<std::string> disparadores(std::string_view valor);

// A skill name as skills are keyed: folded, every space turned into "-".
std::string clave_habilidad(std::string_view nombre);

// The twelve built-in skills, in their fixed order.
std::vector<Habilidad> habilidades_incluidas();

// The entries of `carpeta` whose name ends in ".md" in any case (not ".md"
// alone, not ".."), unsorted, among its first MAXIMO_ENTRADAS_CARPETA
// entries; none when the folder cannot be listed or is a link.
std::vector<std::filesystem::path> archivos_md(const std::filesystem::path& carpeta);
// The paths in ascending path order.
std::vector<std::filesystem::path> ordenar_rutas(std::vector<std::filesystem::path> rutas);

// `habilidades` beside the backups folder; none when the data folder cannot
// be used.
std::optional<std::filesystem::path> carpeta_habilidades();

// The skill list of a turn: the built-in skills, then each of the first
// MAXIMO_ARCHIVOS_HABILIDAD skill files of `carpeta` in path order, a file's
// skill first removing every skill of the same name. A file that cannot be
// read (a link, too large), is not UTF-8 or is not a skill is skipped; a
// folder that cannot be listed, or is a link, adds nothing.
std::vector<Habilidad> cargar_habilidades(const std::filesystem::path& carpeta);
// The same, read again only when the folder's entries or the chosen files'
// sizes and times changed since the last call for the same folder (any
// thread). None: the built-in skills alone.
std::vector<Habilidad> habilidades_vigentes(const std::optional<std::filesystem::path>& carpeta);
// The same with the folder beside the backups folder.
std::vector<Habilidad> cargar_habilidades();

// At most two skills of the list, in list order, that have a trigger inside
// the folded text (a plain substring: "mic" matches "micro").
std::vector<Habilidad> elegir_habilidades(const std::vector<Habilidad>& lista, std::string_view texto);

// The skills of a turn: those chosen on the new message, then, while fewer
// than two, those chosen on the newest earlier message of the streamer that
// does not start with "(", skipping the first chosen skill's name.
std::vector<Habilidad> habilidades_del_turno(const std::vector<Habilidad>& lista, std::string_view mensaje,
                                             const std::vector<Vuelta>& historial);

// The names of every skill of the list, in list order.
std::vector<std::string> nombres_habilidades(const std::vector<Habilidad>& lista);

// The skill `usar_habilidad` asks for: the name is keyed first; none when no
// skill has it.
const Habilidad* buscar_habilidad(const std::vector<Habilidad>& lista, std::string_view nombre);
// The answer when there is none: "No hay ninguna habilidad «{nombre}». Las
// que hay: {nombres}", with the keyed name and every name joined by ", ".
std::string sin_habilidad(const std::vector<Habilidad>& lista, std::string_view nombre);

}  // namespace agente
