#pragma once
// Model-written CSS read with a tokenizer and held to an allow-list of
// at-rules, properties and functions. Comments and strings are read as the
// browser reads them; an escape outside a string is refused (it can spell
// "url(" in a way no text search sees); every url() must point inside the
// page (url(#id)); a property or function that is not on the list is refused.

#include <string>
#include <string_view>
#include <vector>

namespace estudio::a_medida::hoja {

// Findings about a whole style sheet (clauses without the label, each once).
std::vector<std::string> revisar_hoja(std::string_view css);

// Findings about the declarations of a style attribute.
std::vector<std::string> revisar_declaraciones(std::string_view css);

// Findings about one value read as CSS: an SVG presentation attribute
// ("mask", "fill", "transform"…), which the browser reads as the property of
// the same name, so it answers to the same function list and url() rule.
std::vector<std::string> revisar_valor(std::string_view valor);

// Whether a CSS function (lower case name, without "(") is on the list.
bool funcion_permitida(std::string_view funcion);

// The names of the functions a CSS text calls, lower case, in text order
// (url() included), as the tokenizer above reads them.
std::vector<std::string> funciones(std::string_view css);

}  // namespace estudio::a_medida::hoja
