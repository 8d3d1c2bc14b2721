#pragma once
// The check of a Twitch channel name typed by the streamer.

#include <optional>
#include <string>
#include <string_view>

namespace obs::montaje {

// Trimmed, every leading '#' removed, lower case; then 3 to 25 characters of
// a-z, 0-9 and '_'. Anything else (a channel's web address included): nothing.
std::optional<std::string> canal_normalizado(std::string_view texto);

}  // namespace obs::montaje
