#pragma once
// A profile of OBS as OBS keeps it on disk: the basic.ini in the profile's
// folder under OBS's config folder (APPDATA, or HOME/.config, /obs-studio/
// basic/profiles/<folder>/). The last gate weighs a switch of profile on it
// when OBS runs on this PC: obs-websocket reads the parameters of the
// profile in use only, and a switch hands OBS the new one's canvas, frame
// rate and replay buffer all at once.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace obs::perfil_obs {

// An ini file's values as "Section/Key" → value, as OBS writes it (UTF-8,
// with or without a byte order mark, lines ended by LF or CRLF).
std::map<std::string, std::string> leer_ini(std::string_view texto);

// The text of the basic.ini whose [General] Name is `nombre`, among the
// profiles in OBS's config folder on this PC; nothing when none has it. The
// name is compared, never put into a path.
std::optional<std::string> basic_ini_de(const std::string& nombre);

}  // namespace obs::perfil_obs
