#pragma once
// The mark that tells the program's own undo files from planted or edited
// ones. Snapshots, plan journals and microphone chains are what an undo puts
// back into OBS, and they are plain JSON in the data folder: anything that
// can write there could hand an undo requests the streamer never made. So
// every such file david writes gets a tag beside it, `<file>.firma`, holding
// HMAC-SHA-256 over its name and bytes under a key of this user's alone; the
// files themselves keep their format.
//
// The key is 32 random bytes made once per user and kept in the protected
// secret store (`clave-firmas` in the data folder, the same "dpapi:" line as
// every other secret), so another account, or a copy of the folder on
// another machine, cannot make tags this user's program accepts.
//
// A file whose tag is missing or wrong is used only when the streamer names
// it: the caller passes the name the streamer confirmed, and it must be the
// file's own name exactly.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "lib/base/archivos.hpp"
#include "lib/base/resultado.hpp"

namespace obs::respaldo {

// `<file>.firma`, beside the file.
std::filesystem::path ruta_firma(const std::filesystem::path& archivo);
// `<file>.firma.nueva`: a file being written again gets its new tag under
// this name first, and the tag takes its own name once the file is written.
std::filesystem::path ruta_firma_pendiente(const std::filesystem::path& archivo);

// The tag of `bytes` as the file named `nombre` (the name without its
// folder), as stored in the tag file: "hmac-sha256 <64 hex digits>\n".
// Makes the key the first time.
lib::Resultado<std::string> firma_de(std::string_view nombre, std::string_view bytes);

// Tags the file `archivo` that now holds `bytes`.
lib::Resultado<void> firmar(const std::filesystem::path& archivo, std::string_view bytes);

// A file and its tag are two files, and a kill can come between any two
// writes: each writer orders them so that no kill leaves a file of ours that
// its tag does not vouch for.
//
// A new file, under the first name of lib::nombre_libre's sequence that is
// free for both the file and its tag: the tag takes the name first, then the
// file, each whole and atomically (lib::crear_archivo_exclusivo). A kill in
// between leaves a tag without its file, which ordenar_firmas removes.
lib::Resultado<std::filesystem::path> escribir_nuevo_firmado(const std::filesystem::path& carpeta,
                                                             std::string_view base, std::string_view ext,
                                                             std::string_view bytes);
// A file written again whole: its new tag first, as ruta_firma_pendiente, then
// the file, then the tag under its own name. Until then the reader accepts
// the file with either tag, so both the old pair and the new one read.
lib::Resultado<void> escribir_firmado(const std::filesystem::path& ruta, std::string_view bytes);

// A JSON object's text can carry its tag inside instead: a last key
// "firma" in the place of its closing "\n}", holding the tag of the text
// without it. One file is then one write, which no kill can part, and the
// text stays JSON for any reader that passes over a key it does not know.
// `texto` must be an object with at least one key, closed by "\n}" on a
// line of its own (as json::bonito writes it).
lib::Resultado<std::string> con_firma_dentro(std::string_view nombre, std::string_view texto);
// A new file with its tag inside, under the first name of lib::nombre_libre's
// sequence that is free for it and a tag beside it, taken whole and
// atomically (lib::crear_archivo_exclusivo).
lib::Resultado<std::filesystem::path> escribir_nuevo_firmado_dentro(const std::filesystem::path& carpeta,
                                                                    std::string_view base, std::string_view ext,
                                                                    std::string_view texto);
// A file written again whole with its tag inside: one write.
lib::Resultado<void> escribir_firmado_dentro(const std::filesystem::path& ruta, std::string_view texto);

// At start-up, with nothing writing: in `carpeta` alone, among the tags of
// the files `suyo` accepts by name (the names this program tags there), a
// pending tag that vouches for its file takes the tag's own name and any
// other goes, and a tag whose file is missing goes. Any other file, and a
// tag of any other name, stays. Gives how many went.
std::size_t ordenar_firmas(const std::filesystem::path& carpeta,
                           const std::function<bool(std::string_view archivo)>& suyo);

// Why a tagged read gave nothing: the reader's own error, or a file that is
// there but not the program's (`ajeno`), with the question for the streamer.
struct FalloFirmado {
    std::string texto;
    bool ajeno = false;
};

// The whole file (through lib::leer_archivo) when its tag, or its pending
// tag, is right for it, or when `confirmado` is the file's own name; a file
// whose tag is inside, without that tag, when it is right. A key that
// cannot be had is an error, not a file of another's.
lib::Resultado<std::string, FalloFirmado> leer_firmado(const std::filesystem::path& ruta,
                                                       const std::optional<std::string>& confirmado,
                                                       std::size_t tope = lib::kTopeLectura);

// The refusal for a file without a valid tag: names it and asks for the
// confirmation by name.
std::string aviso_ajeno(std::string_view nombre);

}  // namespace obs::respaldo
