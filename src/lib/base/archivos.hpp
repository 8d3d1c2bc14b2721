#pragma once
// Every file the program writes goes through here.
//
// - Whole files are written to a temporary file in the same folder and then
//   renamed over the target, so a crash leaves the old file or the new one,
//   never half of one. A file that is replaced keeps its permissions.
// - Lines of .jsonl and .log files are appended with one write() on a handle
//   opened for appending, so lines of two writers never mix.
// - Files named after the time or a counter never replace an existing file:
//   the name gets -2, -3, … before its extension.
//
// Errors are the operating system's text with its code, "No such file or
// directory (os error 2)", the same words on every path of this file.

#include <filesystem>
#include <string>
#include <string_view>

#include "lib/base/resultado.hpp"

namespace lib {

// "<strerror> (os error N)".
std::string texto_error_os(int codigo);

enum class Permisos {
    Normales,     // a new file as the umask says; a replaced file keeps its own
    SoloUsuario,  // readable and writable by the user alone (0600), new or replaced
};

// Writes `bytes` as the whole content of `ruta`, creating its missing parent
// folders first. The target is replaced only once the new content is on disk.
Resultado<void> escribir_archivo_atomico(const std::filesystem::path& ruta, std::string_view bytes,
                                         Permisos permisos = Permisos::Normales);

// The whole content of a file.
Resultado<std::string> leer_archivo(const std::filesystem::path& ruta);

// Appends `linea` and a line break (give the line without its own) in one
// write, creating the file and its parent folders when missing.
Resultado<void> anexar_linea(const std::filesystem::path& ruta, std::string_view linea);

// carpeta/base.ext when that name is free, else base-2.ext, base-3.ext, …
// (`ext` with or without its dot). Only a guess when other writers race for
// the name; escribir_archivo_nuevo is the safe way to take it.
std::filesystem::path nombre_libre(const std::filesystem::path& carpeta, std::string_view base,
                                   std::string_view ext);

// Writes a new file under the first free name of nombre_libre's sequence and
// returns its path. The name is taken atomically (a hard link that fails when
// the name exists), so an existing file is never replaced, even by a racing
// writer.
Resultado<std::filesystem::path> escribir_archivo_nuevo(const std::filesystem::path& carpeta, std::string_view base,
                                                        std::string_view ext, std::string_view bytes);

}  // namespace lib
