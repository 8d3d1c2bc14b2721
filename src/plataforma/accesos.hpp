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

// The shortcut's target as Windows writes it ("C:\App\app.exe"), or nothing
// when the file is no shortcut, cannot be read, or its target is empty.
std::optional<std::string> destino_acceso(const std::filesystem::path& acceso);

// The bytes of a minimal shortcut file whose target is `destino` (a Windows
// path): the tests write fixtures with it, and so could a future "create a
// shortcut" feature. Only link info with a local base path is written.
std::string acceso_binario(const std::string& destino);

}  // namespace plataforma
