#pragma once
// Which built-in shell commands ("plugin:<module>|<command>") the front end may
// call: deny by default, exactly the keys granted to the window "main" for our
// own content. The program's own commands stand outside this table; the
// dispatcher decides on them.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "lib/base/resultado.hpp"

namespace contexto {

// The only window that holds the grant.
inline constexpr std::string_view VENTANA_PRINCIPAL = "main";

struct EntradaPermitida {
    std::vector<std::string> ventanas;   // glob patterns over window labels
    bool solo_local = true;              // our own served content only
};

// The allowed-command table: key → entries, in key order (100 keys).
const std::vector<std::pair<std::string, EntradaPermitida>>& comandos_permitidos();

// True for names of built-in commands ("plugin:" prefix).
bool es_integrado(std::string_view nombre);

// Admission of a built-in command from the window `etiqueta`; `local` says the
// calling page is our own content. Error: "Command <name> not allowed by ACL".
lib::Resultado<void> admitir_integrado(std::string_view nombre, std::string_view etiqueta, bool local);

// Glob with `*` (any run, "/" included) and `?` (one character).
bool coincide_glob(std::string_view patron, std::string_view texto);

// The opener's URL scope: "mailto:*", "tel:*", "http://*", "https://*".
const std::vector<std::string>& alcance_abridor();

// Checks an address before the opener hands it to the system. `con` names the
// program to open it with, which we never allow (it would run a program of the
// page's choosing). Error: "Not allowed to open url <url>" [+ " with <con>"].
lib::Resultado<void> admitir_url(std::string_view url, std::string_view con = {});

// The opener's scope for showing a file in its folder: only what lies inside
// one of the program's own folders (`propias`), after "..", links and the
// like are resolved, so the page cannot learn whether any other path on the
// disk exists. Gives the folder to open (the one holding the path).
// Errors: "Esa ruta queda fuera de las carpetas de david." for any path
// outside, whether it exists or not; "No existe la ruta <path>" inside.
lib::Resultado<std::filesystem::path> admitir_mostrar(std::string_view ruta,
                                                      const std::vector<std::filesystem::path>& propias);

}  // namespace contexto
