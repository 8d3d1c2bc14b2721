#pragma once
// Shortcut files (.lnk): the target a shortcut points at. Blocking.
//
// Windows asks the shell's link object (IShellLinkW + IPersistFile). Linux
// reads the file's own binary format (the link header, the target id list is
// skipped, the link info's local base path and common suffix, or the relative
// path string, taken from the shortcut's own folder), so real shortcut files
// copied from a Windows PC resolve the same way; a target that is not
// well-formed text counts as no target (8-bit strings are read in the Western
// code page, Windows-1252; the Unicode forms are preferred when present).

#include <filesystem>
#include <optional>
#include <string>

namespace plataforma {

struct Acceso {
    std::string destino;     // "C:\Users\Ana\AppData\Local\Discord\Update.exe"
    std::string argumentos;  // the command-line tail it passes ("--processStart Discord.exe"), as written
    bool operator==(const Acceso&) const = default;
};

// The shortcut's target as Windows writes it and the arguments it passes, or
// nothing when the file is no shortcut, cannot be read, or its target is
// empty. (Linux: the arguments are the string data's command-line arguments;
// a target read from the link info stands even when the string data after it
// is damaged, and then has no arguments.)
std::optional<Acceso> leer_acceso(const std::filesystem::path& acceso);
// Its target alone.
std::optional<std::string> destino_acceso(const std::filesystem::path& acceso);

// The bytes of a minimal shortcut file whose target is `destino` (a Windows
// path), passing `argumentos` when not empty: the tests write fixtures with
// it, and so could a future "create a shortcut" feature. Only link info with
// a local base path (and the arguments' string) is written.
std::string acceso_binario(const std::string& destino, const std::string& argumentos = "");

}  // namespace plataforma
