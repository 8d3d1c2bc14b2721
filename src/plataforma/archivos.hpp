#pragma once
// The file operations that sit below the program's own files: private
// folders, and the line append of the logs.

#include <filesystem>
#include <string_view>

#include "lib/base/resultado.hpp"

namespace plataforma {

// Creates `carpeta` and any missing parents. On Linux each folder made here is
// readable by the user alone (0700). True when the folder exists afterwards.
bool crear_carpetas(const std::filesystem::path& carpeta) noexcept;

// A folder the program keeps the user's data in (settings with stream keys,
// snapshots, logs) must be the user's alone. On Linux, when `carpeta` exists it
// must be a real folder (not a link), belong to the user who runs the program
// and have the rights 0700; otherwise it is refused with a text for the user
// that names it and says what to do. A missing folder passes. Windows: always
// passes (its folders are guarded by their access lists).
lib::Resultado<void> comprobar_carpeta_privada(const std::filesystem::path& carpeta);

// Makes `carpeta` when it is missing (0700, missing parents too), then checks
// it as comprobar_carpeta_privada does: a folder someone else made first, or
// made open, is refused, never used.
lib::Resultado<void> preparar_carpeta_privada(const std::filesystem::path& carpeta);

// Appends `bytes` to the file (created when missing, readable by the user
// alone on Linux) with ONE write on a handle opened for appending, so lines of
// two writers, in this process or another, never mix. A symbolic link in the
// final component is refused, and so is anything that is not a regular file.
// True when every byte was written. When only part of the line got out (a
// full disk), a lone LF is tried so that the next line still starts on a line
// of its own.
bool anexar(const std::filesystem::path& archivo, std::string_view bytes) noexcept;

}  // namespace plataforma
