#pragma once
// The action history: historial.jsonl in the backups folder, one compact
// line per change with the agent that owns the action in front of the
// receipt. Lines are only appended (one write each, so writers on several
// threads never mix their lines); the file is never rewritten.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/base/resultado.hpp"
#include "obs/acciones/recibo.hpp"

namespace obs::acciones::historial {

// The receipt with the agent that owns the action in front of it. An undo
// that put a whole snapshot back also names that snapshot in `deshace`, so
// the history can tell which changes it took back (its own `respaldo` is the
// snapshot of the present it wrote first); the key is left off every other
// line. An undo that put back the one setting a change touched, and nothing
// else, names that change's file in `deshaceSolo` instead: it took back that
// change alone.
struct EntradaHistorial : Recibo {
    static constexpr std::string_view nombre_json = "EntradaHistorial";
    std::string agente;
    std::optional<std::string> deshace;
    std::optional<std::string> deshaceSolo;
    template <class V, class R>
    static void campos(V& v, R& r) {
        v.requerido("agente", r.agente);
        Recibo::campos(v, r);
        v.nulo_o("deshace", r.deshace);
        v.nulo_o("deshaceSolo", r.deshaceSolo);
    }
    bool operator==(const EntradaHistorial&) const = default;
};

inline constexpr std::size_t MAXIMO_LEIDAS = 500;

// The catalogue row's agent, "base" for the program installer and the
// Windows plans (and their undo), else "david".
std::string agente_de(std::string_view accion);

// An undo's own line: "obs.restaurar", "sistema.restaurar" for the undo of a
// plan of Windows steps only (Windows' word, not OBS's), or
// "estudio.restaurar_disenos" for a design write's (its pages are files; OBS
// vouches only for the sources it read back).
inline constexpr std::string_view DESHACER_WINDOWS = "sistema.restaurar";
inline constexpr std::string_view DESHACER_DISENOS = "estudio.restaurar_disenos";
// The Diseños tab's own write (the chat's is the catalogue's estudio.crear_disenos).
inline constexpr std::string_view ESCRIBIR_DISENOS = "estudio.escribir_disenos";
inline bool es_deshacer(std::string_view accion) {
    return accion == "obs.restaurar" || accion == DESHACER_WINDOWS || accion == DESHACER_DISENOS;
}

std::filesystem::path archivo(const std::filesystem::path& carpeta);

// Appends the receipt's line; gives the entry written or the system's error.
// `deshace`: the snapshot an undo put back whole; `deshaceSolo`: the file of
// the change an undo took back alone.
lib::Resultado<EntradaHistorial> anotar(const std::filesystem::path& carpeta, const Recibo& recibo,
                                        std::optional<std::string> deshace = std::nullopt,
                                        std::optional<std::string> deshaceSolo = std::nullopt);
// Appends to the backups folder and gives the receipt back; a failed append
// is dropped, so an answer never depends on the history.
Recibo anotar_recibo(Recibo recibo);

// The line's object: the receipt's keys after `agente`, then `deshace` and
// `deshaceSolo` only on an undo that names one.
nlohmann::ordered_json entrada_en_json(const EntradaHistorial& entrada);
std::string entrada_a_json(const EntradaHistorial& entrada);
std::optional<EntradaHistorial> leer_entrada(std::string_view linea);

// Newest first (by position in the file), at most 500; unreadable lines are
// skipped, a missing or unreadable file is an empty history; of a file past
// the read cap, the lines of its last 64 MiB.
std::vector<EntradaHistorial> leer(const std::filesystem::path& carpeta);

// For each entry of a history (newest first, as leer gives it), the position
// of the undo that took its change back, or none. The undo knows which
// changes a restore takes back: it sets this at start-up; unset, no entry is
// marked.
using MarcarDeshechos = std::function<std::vector<std::optional<std::size_t>>(const std::vector<EntradaHistorial>&)>;
void fijar_marcar_deshechos(MarcarDeshechos marcar);

// What runs before the history is listed for the screen, on the backups
// folder: start-up sets it so that a plan the program never saw to its end
// has its line there (agente/plan/interrumpidos.hpp). Unset, nothing.
using AntesDeListar = std::function<void(const std::filesystem::path&)>;
void fijar_antes_de_listar(AntesDeListar antes);

// The two front-end answers. Each entry of listar's that an undo already took
// back carries "deshechoCon": {titulo, cuando} of that undo.
nlohmann::ordered_json listar(const std::filesystem::path& carpeta, const std::optional<std::string>& agente);
nlohmann::ordered_json ultimos(const std::filesystem::path& carpeta);

}  // namespace obs::acciones::historial
