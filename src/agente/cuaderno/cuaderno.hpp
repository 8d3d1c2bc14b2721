#pragma once
// The notebook: short notes about the streamer that the agent keeps for next
// time with its `recordar` tool, in `cuaderno.json` of the backups folder,
// oldest first, at most 30, no two alike once folded. Every later turn puts
// them into the model's context; the streamer can list and wipe them.
//
// The file is always written whole through a temporary file renamed over it,
// so a crash leaves the old notebook or the new one. Additions are serialised
// by one lock held from the read to the write: two turns that add a note at
// the same moment keep both notes.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lib/base/resultado.hpp"

namespace agente::cuaderno {

struct Nota {
    std::uint64_t cuando = 0;  // Unix seconds
    std::string texto;
    bool operator==(const Nota&) const = default;
};

inline constexpr std::size_t MAXIMO_NOTAS = 30;
inline constexpr std::size_t MAXIMO_CARACTERES = 200;
inline constexpr std::string_view NOTA_VACIA = "la nota está vacía";
inline constexpr std::string_view ARCHIVO = "cuaderno.json";

// The notes of `carpeta`/cuaderno.json in file order. Never fails: a missing,
// unreadable or damaged file (one bad note included) reads as no notes.
std::vector<Nota> leer_cuaderno(const std::filesystem::path& carpeta);

// A note as it is kept: trimmed, without control characters (line breaks and
// tabs vanish), its first 200 characters.
std::string limpiar_nota(std::string_view texto);

// Adds one note at the end: a note that folds to the same text goes away, the
// oldest go while more than 30 remain. Fails with "la nota está vacía" (a
// cleaned text under 3 bytes; nothing is read or written) or the system's
// text when the file cannot be written.
lib::Resultado<void> apuntar(const std::filesystem::path& carpeta, std::string_view texto, std::uint64_t cuando);

// Deletes the notebook; a missing file or a failed deletion is ignored.
void olvidar(const std::filesystem::path& carpeta);

// The file's content: a JSON array, two spaces per level, keys "cuando" then "texto".
std::string escribir_cuaderno(const std::vector<Nota>& notas);

}  // namespace agente::cuaderno
