#pragma once
// The two file operations that logs need: a private folder and a line append.

#include <filesystem>
#include <string_view>

namespace plataforma {

// Creates `carpeta` and any missing parents. On Linux each folder made here is
// readable by the user alone (0700). True when the folder exists afterwards.
bool crear_carpetas(const std::filesystem::path& carpeta) noexcept;

// Appends `bytes` to the file (created when missing, readable by the user
// alone on Linux) with ONE write on a handle opened for appending, so lines of
// two writers, in this process or another, never mix. A symbolic link in the
// final component is refused. True when every byte was written. When only
// part of the line got out (a full disk), a lone LF is tried so that the next
// line still starts on a line of its own.
bool anexar(const std::filesystem::path& archivo, std::string_view bytes) noexcept;

}  // namespace plataforma
