#pragma once
// The main window's placement mode and the small file that remembers it.
//
// `ventana.json` in the data folder holds the mode as one JSON string:
// `"ancha"` (7 bytes) or `"acoplada"` (10 bytes), nothing else. Anything that
// is not a valid mode reads as the wide mode, so a damaged file never stops the
// window from opening.

#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lib/base/resultado.hpp"

namespace lib {

enum class ModoVentana { Acoplada, Ancha };

// The JSON texts, for the shared JSON reader and writer.
constexpr std::array<std::pair<ModoVentana, std::string_view>, 2> variantes_json(ModoVentana) {
    return {{{ModoVentana::Acoplada, "acoplada"}, {ModoVentana::Ancha, "ancha"}}};
}

// "acoplada" / "ancha": exact and case-sensitive.
std::string_view texto_json(ModoVentana modo);
// "Acoplada" / "Ancha": the name used in messages.
std::string_view texto_visible(ModoVentana modo);

// Reads a mode from a JSON value, as the command argument `modo` is read: the
// string "acoplada" or "ancha", or an object whose only member is one of those
// names with the value null. On failure, the JSON reader's reason
// ("unknown variant `x`, expected `acoplada` or `ancha`", "invalid type: …,
// expected string or map").
Resultado<ModoVentana, std::string> modo_desde_json(const nlohmann::json& valor);

// For the command table's `validar`: the reason, or nothing when valid.
std::optional<std::string> validar_modo(const nlohmann::json& valor);

// The mode as stored in a file: the text trimmed of JSON white space must be one
// JSON value naming a mode. Missing, unreadable, not UTF-8 or anything else:
// `Ancha`. Never fails.
ModoVentana modo_desde_texto(std::string_view texto);

// `ventana.json` in the data folder (plataforma::preparar_datos: the data
// folder is made when missing and refused when it is not the user's alone,
// with a text that says so).
Resultado<std::filesystem::path> ruta_ventana();

ModoVentana leer_modo_ventana(const std::filesystem::path& ruta);

// Creates the folder and writes the mode's JSON string, replacing the file in
// one step. Answers the reason when the folder or the file cannot be written.
Resultado<void> guardar_modo_ventana(const std::filesystem::path& ruta, ModoVentana modo);

}  // namespace lib
