#pragma once
// Paths between UTF-8 text and the file system, and the user's folders.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plataforma {

#ifdef _WIN32
inline constexpr char SEPARADOR = '\\';
#else
inline constexpr char SEPARADOR = '/';
#endif

// True for the characters that separate path components on this system.
bool es_separador(char c);

// A path from UTF-8 text. On Windows a std::string would be read in the ANSI
// code page, so every path made from our text goes through here.
std::filesystem::path ruta(std::string_view utf8);

// The UTF-8 text of a path.
std::string texto(const std::filesystem::path& p);

// Appends `componente` to `base` with the system's separator, unless `base`
// is empty or already ends in a separator.
std::string unir(std::string base, std::string_view componente);

// The user's temporary folder (Linux: $TMPDIR when it is an absolute path,
// else /tmp; Windows: the temporary-path query). Never empty.
std::string carpeta_temporal();

// The user's home folder (Linux: $HOME when it is an absolute path, else the
// user database's; Windows: the profile known folder). nullopt when the
// system cannot tell.
std::optional<std::string> carpeta_personal();

#ifndef _WIN32

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share. nullopt without a home folder.
std::optional<std::string> carpeta_datos_usuario();

// The user's runtime folder: $XDG_RUNTIME_DIR when it is an absolute path
// (the session's own, usually /run/user/<uid>). nullopt when unset.
std::optional<std::string> carpeta_ejecucion_usuario();
#endif

// The user's roaming configuration folder (Linux: $XDG_CONFIG_HOME when it is
// an absolute path, else ~/.config; Windows: the roaming application-data
// known folder). nullopt when the system cannot tell.
std::optional<std::string> carpeta_configuracion();

}  // namespace plataforma
