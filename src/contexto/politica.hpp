#pragma once
// The content-security policy of the front end: the page may load only its own
// embedded files and reach the back end through the bridge; anything else from
// the outside world comes through back-end commands.

#include <span>
#include <string>
#include <string_view>

namespace contexto {

// Placeholder origins of the maker's API and project hosts (".invalid" never resolves).
inline constexpr std::string_view ORIGEN_API = "https://api.david.invalid";
inline constexpr std::string_view HOST_PROYECTO = "project.david.invalid";

// The configured policy: ten directives joined by "; ".
std::string politica();

// The policy of one HTML page: script-src extended by the script hashes. With
// `para_meta`, the directives that a <meta> element cannot carry (frame-ancestors)
// are left out, since the engine ignores them there and complains on the console.
std::string politica_de_pagina(std::span<const std::string_view> hashes, bool para_meta);

// Puts <meta http-equiv="Content-Security-Policy" content="…"> as the first
// element of the page's head, before anything that could load or run.
std::string insertar_meta_politica(std::string_view html, std::string_view politica);

}  // namespace contexto
