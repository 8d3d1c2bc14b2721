#pragma once
// The JSON reader's messages, shared by the record reader and the command
// dispatcher's argument errors. They are English on purpose: they name JSON
// shapes, not things the streamer does.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace json {

// What was found, as the messages write it: "null", "boolean `true`",
// "integer `5`", "floating point `2.5`", "string \"x\"", "sequence", "map".
std::string describir(const nlohmann::json& valor);
std::string describir(const nlohmann::ordered_json& valor);

// A float as the messages show it: always with a decimal part ("5.0").
std::string flotante_en_mensaje(double x);

// A text quoted and escaped the way the messages show it.
std::string citar(std::string_view texto);

std::string error_tipo(std::string_view encontrado, std::string_view esperado);   // invalid type: …, expected …
std::string error_valor(std::string_view encontrado, std::string_view esperado);  // invalid value: …, expected …
std::string error_longitud(std::size_t largo, std::string_view esperado);          // invalid length …, expected …
std::string campo_faltante(std::string_view campo);                                // missing field `…`
std::string campo_duplicado(std::string_view campo);                               // duplicate field `…`
std::string variante_desconocida(std::string_view variante, const std::vector<std::string>& variantes);

}  // namespace json
