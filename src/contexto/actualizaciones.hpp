#pragma once
// The program's own updates: where the feed lives on the maker's API host and
// the key its packages are signed with. One place: the application's settings
// carry them and the updater (src/shell_updater/) checks against them.

#include <string_view>

namespace contexto {

// The feed's path on the API host; the updater fills the three placeholders.
inline constexpr std::string_view RUTA_FEED_ACTUALIZACIONES = "/api/update/{{target}}/{{arch}}/{{current_version}}";

// The maker's update-signing public key: Base64 of the two-line Minisign
// public-key text. Its secret half never lives in this repository: releases
// are signed where they are built.
inline constexpr std::string_view CLAVE_PUBLICA_ACTUALIZACIONES =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNTYzMjk1OUFDRDJGODM0NApSV1JFZ3kvTm1wVXlWbjIydG9SYnlwbGlWY21NMStrZGtlMlpYMG93RGJIMVJ1Y2M2cUwyUjE0Ugo=";

}  // namespace contexto
