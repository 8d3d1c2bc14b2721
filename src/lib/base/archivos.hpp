#pragma once
// Every file the program writes or reads goes through here.
//
// - Files are the user's alone (0600) and folders made here too (0700): the
//   data folder holds stream keys in the inputs' settings.
// - Whole files are written to a temporary file in the same folder, flushed
//   to disk and then renamed over the target, so a crash leaves the old file
//   or the new one, never half of one. On Linux the folder is flushed after
//   the rename too: until then a power cut can take the new name back, and
//   the old content with it. A file that is replaced keeps its permissions.
// - Lines of .jsonl and .log files are appended with one write() on a handle
//   opened for appending, so lines of two writers never mix.
// - Files named after the time or a counter never replace an existing file:
//   the name gets -2, -3, … before its extension.
// - A file is read only when it is a regular file of its own name: a symbolic
//   link is not followed, a FIFO or a device never makes the reader wait, and
//   the size read has a cap.
//
// Errors are the operating system's text with its code, "No such file or
// directory (os error 2)", the same words on every path of this file.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "lib/base/resultado.hpp"

namespace lib {

// "<strerror> (os error N)".
std::string texto_error_os(int codigo);

// Creates a folder and its missing parents, each new one readable by the user
// alone (0700); folders that exist are left as they are.
Resultado<void> crear_carpetas(const std::filesystem::path& carpeta);

// Writes `bytes` as the whole content of `ruta` (0600, new or replaced),
// creating its missing parent folders first. The target is replaced only once
// the new content is on disk.
Resultado<void> escribir_archivo_atomico(const std::filesystem::path& ruta, std::string_view bytes);

// The most any reader takes in unless it says otherwise: far above the largest
// snapshot, far below what would exhaust memory.
inline constexpr std::size_t kTopeLectura = 64u << 20;

// The whole content of a regular file. Refused without reading: a symbolic
// link in the last component ("Too many levels of symbolic links (os error
// 40)"), a folder ("Is a directory (os error 21)"), anything else that is not
// a regular file, such as a FIFO or a device ("Invalid argument (os error
// 22)"; opening it does not wait for a writer), and a file of more than `tope`
// bytes ("File too large (os error 27)"), also one that grows while it is read.
Resultado<std::string> leer_archivo(const std::filesystem::path& ruta, std::size_t tope = kTopeLectura);

// The same reader with the system's error code (ENOENT, ELOOP, EISDIR, ...)
// in place of its text, for callers that tell a missing file apart.
Resultado<std::string, int> leer_archivo_codigo(const std::filesystem::path& ruta, std::size_t tope = kTopeLectura);

// The newest whole lines of a log: the whole file when it fits in `tope`
// bytes, else its last `tope` bytes from the first line that starts inside
// them (a line longer than that gives nothing). Refuses what leer_archivo
// refuses, but a large size.
Resultado<std::string> leer_final(const std::filesystem::path& ruta, std::size_t tope = kTopeLectura);

// The same reader for a file that must be the user's alone (a key): also
// refused, unread, when another user owns it or anyone else may read or
// write it (EACCES). On Windows the folder's rights decide that.
Resultado<std::string, int> leer_archivo_propio(const std::filesystem::path& ruta, std::size_t tope);

// Appends `linea` and a line break (give the line without its own) in one
// write, creating the file and its parent folders when missing. Like the
// reader, it refuses a link, and anything that is not a regular file.
Resultado<void> anexar_linea(const std::filesystem::path& ruta, std::string_view linea);

// Writes `bytes` as a new file `ruta` (0600) only while that name is free:
// the name is taken atomically, whole, with its content on disk (a hard link
// of a temporary file that fails when the name exists). True when written,
// false when the name was taken; nothing is left behind but the new file.
Resultado<bool> crear_archivo_exclusivo(const std::filesystem::path& ruta, std::string_view bytes);

// The name of the temporary file the writers here make beside `objetivo`:
// ".<target>.tmp-" and twelve hex digits (`sufijo`). Every writer of this
// file names its temporary files here, and only here.
std::string nombre_temporal(std::string_view objetivo, std::string_view sufijo);
// True for the names nombre_temporal makes.
bool es_temporal(std::string_view nombre);
// The target such a temporary file was made for ("plan-1.json" for
// ".plan-1.json.tmp-0123456789ab"); empty for any other name.
std::string_view objetivo_de_temporal(std::string_view nombre);

// Removes, in `carpeta` alone (not the folders below it, and links are not
// followed), every regular file named as es_temporal says: what a write
// killed half way left, whichever writer it was and whatever its target.
// Only for a folder that holds what this program writes, with nothing
// writing in it (at start-up). Gives how many went.
std::size_t quitar_temporales(const std::filesystem::path& carpeta);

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
